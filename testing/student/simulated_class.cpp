/*
 * Plays a class of students against the teacher's client. Each student has a web socket for the
 * lesson, a simulated client that takes in what the socket hears, and chat-room messages injected
 * into the loaded chat-room library. Commands go from the client to its link, which wraps them in
 * JSON and posts them to the thread all sockets share; received messages travel the other way.
 * Entering lists and announces the student in the room and then opens the socket, while returning
 * needs an open socket and replays the downloaded channel record into a new client. The class owns
 * the thread, so its students must be destroyed before the thread stops.
 */
#include "testing/student/simulated_class.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebSocket>

#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>

#include <json/json.h>

#include "base/utf_util.h"
#include "classroom/model/channel_record.h"
#include "classroom/model/classroom_rules.h"
#include "base/string_util.h"
#include "command/whiteboard_record.h"
#include "testing/student/recovery_fetch.h"

namespace student {

namespace {

// A lesson message bigger than this is nobody's business here.
constexpr qint64 kMaxIncomingMessage = 4 * 1024 * 1024;
constexpr size_t kMaxRecordBytes = 64u * 1024 * 1024;
// A manual file is one board's commands: far below what the client downloads.
constexpr size_t kMaxManualBytes = 16u * 1024 * 1024;
constexpr uint32_t kNotifyEntered = 301;
constexpr uint32_t kNotifyLeft = 302;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// A lesson message of Base64 frames in the socket's JSON envelope.
std::string WrapMessage(const std::string& message, int64_t userId) {
  // The receiving handler in DoOpen expects this same form: `type` 0 for a lesson message, and
  // `userId` as text rather than as a number.
  Json::Value wrapped(Json::objectValue);
  wrapped["msg"] = message;
  wrapped["type"] = 0;
  wrapped["userId"] = std::to_string(userId);
  return Compact(wrapped);
}

// The chat-room stand-in's test control, when the library is loaded in this process.
template <typename Fn>
Fn RoomControl(const char* name) {
  // RTLD_NOLOAD finds the library only if it is already in the process, so asking for a control
  // never loads it. The dlclose below gives back just the reference taken here; the returned
  // function stays valid while whoever loaded the library keeps it loaded.
  void* library = dlopen("libnim_chatroom.so", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return nullptr;
  Fn fn = reinterpret_cast<Fn>(dlsym(library, name));
  dlclose(library);
  return fn;
}

size_t AppendBounded(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<std::string*>(out);
  constexpr size_t kMaxControlReply = 1024 * 1024;
  // Returning fewer bytes than were offered makes curl fail the transfer, so a reply over 1 MiB
  // counts as unanswered.
  if (body->size() + size * count > kMaxControlReply) return 0;
  body->append(data, size * count);
  return size * count;
}

// One request to the double's control surface: whether it was answered with 200, and the
// reply's body.
bool ControlRequest(const std::string& url, const std::string& caFile, bool post,
                    std::string* out) {
  std::string body;
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  // Empty post fields make this a POST without a body; the callers put their parameters into the
  // query.
  if (post) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBounded);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  long status = 0;
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // On failure `out` keeps its old content, and a caller that needs no body may pass null.
  if (rc != CURLE_OK || status != 200) return false;
  if (out) *out = std::move(body);
  return true;
}

}  // namespace

// ---- SocketLink ----

SocketLink::SocketLink(SimulatedClass* owner, std::string url, int64_t userId)
    : owner_(owner), url_(std::move(url)), userId_(userId) {
  // After the move, slots with this object as their context run on the class's thread whichever
  // thread emits the signal. That is what keeps `socket_` in the hands of one thread.
  moveToThread(owner_->SocketThread());
  connect(this, &SocketLink::SignalOpen, this, &SocketLink::DoOpen);
  connect(this, &SocketLink::SignalClose, this, &SocketLink::DoClose);
  connect(this, &SocketLink::SignalSendText, this, [this](QString text) {
    if (socket_ && connected_) socket_->sendTextMessage(text);
  });
  connect(this, &SocketLink::SignalSend, this, [this](QString text) {
    // The connection may have gone between the check in Send and this slot, so it is tested again
    // here.
    if (socket_ && connected_)
      socket_->sendTextMessage(text);
    else if (ownInFlight_ > 0)
      --ownInFlight_;  // never sent: no echo will come
  });
}

SocketLink::~SocketLink() {
  // The socket belongs to the class's thread: it is closed and deleted there, before this
  // object goes.
  auto drop = [this] {
    connected_ = false;
    delete socket_;
    socket_ = nullptr;
  };
  // A blocking queued call to the current thread would wait for itself, hence the direct call.
  // From any other thread, the call returns only when the socket is gone, so the lambda may use
  // this object.
  if (QThread::currentThread() == thread())
    drop();
  else
    QMetaObject::invokeMethod(this, drop, Qt::BlockingQueuedConnection);
}

bool SocketLink::Send(const std::string& message) {
  if (!connected_) return false;
  // Counted before the signal is posted, so the echo cannot arrive ahead of its count. The true
  // returned below means that the message was queued, not that it has left.
  ++ownInFlight_;
  emit SignalSend(QString::fromStdString(WrapMessage(message, userId_)));
  return true;
}

// Sends the text as it is, without the JSON envelope and without counting it as in flight, so
// PlayInTurn does not wait for it.
bool SocketLink::SendText(const std::string& text) {
  if (!connected_) return false;
  emit SignalSendText(QString::fromStdString(text));
  return true;
}

// The message handler holds this mutex while it delivers, so once SetStudent(nullptr) returns, no
// delivery to the old student is still running. Calling it from within such a delivery would
// deadlock, as the mutex is not recursive.
void SocketLink::SetStudent(SimulatedStudent* student) {
  std::lock_guard<std::mutex> lock(studentMutex_);
  student_ = student;
}

// From another thread, Open and Close only post the work. Connected() turns true later, when the
// handshake is done.
void SocketLink::Open() { emit SignalOpen(); }
void SocketLink::Close() { emit SignalClose(); }

void SocketLink::DoOpen() {
  if (socket_) {
    socket_->abort();
    socket_->deleteLater();
  }
  connected_ = false;
  // What the last connection sent comes back on it or never.
  ownInFlight_ = 0;
  // No parent: this object is deleted from the thread that made it, the socket only ever
  // on the class's thread.
  socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr);
  // A message may be split into several frames, so the whole message and the single frame each
  // need their limit.
  socket_->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
  socket_->setMaxAllowedIncomingFrameSize(kMaxIncomingMessage);
  // The double's own CA and nothing else.
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setCaCertificates(QSslCertificate::fromPath(
      QString::fromStdString(owner_->options().caFile), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString));
  socket_->setSslConfiguration(ssl);
  // The handlers compare this captured pointer with `socket_`, so a late `disconnected` from a
  // replaced socket does not mark the new connection as closed.
  QWebSocket* socket = socket_;
  connect(socket, &QWebSocket::connected, this, [this, socket] {
    if (socket == socket_) connected_ = true;
  });
  connect(socket, &QWebSocket::disconnected, this, [this, socket] {
    if (socket == socket_) connected_ = false;
  });
  connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
    // Counts every text message, even those dropped while `deaf_` is set; `handled_` counts only
    // the lesson messages that pass the checks below.
    ++heard_;
    if (deaf_) return;
    // Only lesson messages (type 0) carry frames; anything else is not the student's.
    const std::string json = text.toStdString();
    Json::Value message;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(json.data(), json.data() + json.size(), &message, &errors) ||
        !message.isObject() || !message["type"].isInt() || message["type"].asInt() != 0 ||
        !message["msg"].isString())
      return;
    // The socket names who sent each message; a student's commands are judged as such.
    int64_t sender = 0;
    // A sender that is missing, not numeric or not in the class is passed on without an account. A
    // student with id 42 is passed on as "stu42", the account AddStudents builds from the same id.
    const bool fromStudent = message["userId"].isString() &&
                             StringToInt64(message["userId"].asString(), &sender) &&
                             owner_->IsStudent(sender);
    std::lock_guard<std::mutex> lock(studentMutex_);
    if (student_)
      student_->OnChannelMessage(message["msg"].asString(), fromStudent,
                                 fromStudent ? "stu" + std::to_string(sender) : std::string());
    // Counted even when no student is attached, because Return uses this count to notice what was
    // said during its catch-up.
    ++handled_;
    // Its own echo, taken in: what the student sent is now in what it heard.
    if (sender == userId_ && ownInFlight_ > 0) --ownInFlight_;
  });
  socket_->open(QUrl(QString::fromStdString(url_)));
}

void SocketLink::DoClose() {
  connected_ = false;
  // A send still queued behind this slot finds the count at 0 and leaves it alone, which is why
  // the decrements test it first.
  ownInFlight_ = 0;
  if (!socket_) return;
  socket_->close();
  socket_->deleteLater();
  socket_ = nullptr;
}

// ---- ClassStudent ----

ClassStudent::ClassStudent(SimulatedClass* owner, ClassMemberInfo info)
    : owner_(owner), info_(std::move(info)) {
  // The link comes first, since every client is built on a pointer to it.
  link_ = std::make_unique<SocketLink>(owner_, owner_->SocketUrl(info_.userId), info_.userId);
  NewClient();
}

ClassStudent::~ClassStudent() {
  // Detaching first keeps the socket's thread from delivering to a client that is about to be
  // destroyed. Resetting the link then removes its socket.
  link_->SetStudent(nullptr);
  link_.reset();
}

// Appends a client rather than replacing the last one. Client() then returns the new one, while
// pointers to earlier clients stay valid as long as this student lives. The new client hears
// nothing until SetStudent is called with it.
void ClassStudent::NewClient() {
  SimulatedStudent::Options options;
  options.transportForm = kTransportBase64;  // the link wraps it in the socket's JSON
  // A class's students neither answer the command version nor confirm the start: the
  // teacher's client asks neither of them in a classroom, and each would hear its own
  // answer back from the socket.
  options.answerVersion = false;
  options.confirmStart = false;
  options.logStart = true;
  // What a student may send into the room, as the teacher's client judges it: a student's
  // moves are the board's rules' business (a seated game refuses one out of turn).
  options.studentMaySend = [](int code) {
    LessonCommand command;
    command.code = code;
    classroom_rules::StudentSender seated;
    // Seat 2 may play both sides, as SeatSide shows, so a move is not refused here merely for
    // belonging to the other side.
    seated.seat = 2;
    return classroom_rules::JudgeStudentCommand(seated, classroom_rules::BoardTurn(), command) !=
           classroom_rules::CommandVerdict::kTeacherOnly;
  };
  clients_.push_back(std::make_unique<SimulatedStudent>(link_.get(), options));
  // Manuals (71) come from where the teacher's client names them.
  const SimulatedClass* owner = owner_;
  clients_.back()->SetFetcher([owner](const std::string& url) { return owner->Download(url); });
}

SimulatedStudent* ClassStudent::Client() const { return clients_.back().get(); }

std::string ClassStudent::ExtJson() const {
  Json::Value ext(Json::objectValue);
  ext["nickName"] = info_.nickName;
  ext["portraitUrl"] = "";
  ext["isTeacher"] = false;
  ext["userId"] = static_cast<Json::Int64>(info_.userId);
  ext["identifier"] = 0;
  // Keeps the low 31 bits, so the value also fits a signed 32-bit integer: 2147483649 (0x80000001)
  // becomes 1.
  ext["agora_uid"] = static_cast<Json::UInt>(info_.userId & 0x7fffffff);
  return Compact(ext);
}

namespace {

Json::Value RoomMessage(int64_t roomId, const ClassMemberInfo& from, const std::string& ext,
                        int type, const std::string& attach) {
  // One counter serves all students, so message ids differ even for messages of the same
  // millisecond.
  static std::atomic<uint64_t> serial{0};
  Json::Value message(Json::objectValue);
  message["room_id"] = static_cast<Json::Int64>(roomId);
  message["from_id"] = from.account;
  message["from_nick"] = from.nickName;
  message["from_ext"] = ext;
  message["from_client_type"] = 1;
  message["time"] = static_cast<Json::Int64>(NowMs());
  message["msg_type"] = type;
  message["msg_attach"] = attach;
  message["client_msg_id"] = from.account + "-" + std::to_string(++serial);
  return message;
}

// The student is both target and operator, since it enters and leaves by its own act. The result
// is JSON as text, because RoomMessage stores the attachment as a string inside its own JSON.
std::string Notification(uint32_t id, const ClassMemberInfo& who) {
  Json::Value data(Json::objectValue);
  data["target"].append(who.account);
  data["tarNick"].append(who.nickName);
  data["operator"] = who.account;
  data["opeNick"] = who.nickName;
  Json::Value attach(Json::objectValue);
  attach["id"] = id;
  attach["data"] = data;
  return Compact(attach);
}

}  // namespace

// Every step is tried even if an earlier one fails, and the result speaks for the room alone.
// Whether the socket opened has to be asked later through Connected().
bool ClassStudent::Enter() {
  Json::Value member(Json::objectValue);
  member["account_id"] = info_.account;
  member["nick"] = info_.nickName;
  member["online_state"] = 1;
  member["type"] = 0;
  member["enter_timetag"] = static_cast<Json::Int64>(NowMs());
  member["ext"] = ExtJson();
  const bool listed = owner_->RoomAddMember(Compact(member));
  const bool announced = owner_->RoomInject(Compact(RoomMessage(
      owner_->options().roomId, info_, ExtJson(), 5, Notification(kNotifyEntered, info_))));
  // Attached before the socket opens, so the first lesson message already finds its client.
  link_->SetStudent(Client());
  link_->Open();
  present_ = true;
  return listed && announced;
}

bool ClassStudent::Leave() {
  present_ = false;
  // Detached before closing, so messages still arriving do not change the client. It remains the
  // current one and keeps answering for the board as it stood on leaving.
  link_->SetStudent(nullptr);
  link_->Close();
  return owner_->RoomInject(Compact(RoomMessage(owner_->options().roomId, info_, ExtJson(), 5,
                                                Notification(kNotifyLeft, info_))));
}

// Every failure leaves the new client as the current one. With a closed socket or a failed
// download it is empty and unattached; after a disturbance or a damaged record it has been
// replayed and attached all the same.
bool ClassStudent::Return(std::string* error) {
  // The socket is joined first, so that the record holds everything up to now; what the
  // room says meanwhile would be missing from the client, so the caller keeps the room
  // quiet until this returns (anything heard is reported).
  NewClient();
  // Only checks the connection and does not open it, so the caller must have opened the socket and
  // waited for it.
  if (!link_->Connected()) {
    if (error) *error = "the socket is not open";
    return false;
  }
  // Lesson messages only: the socket's greeting of this connection may come meanwhile and
  // says nothing of the lesson.
  const uint64_t handledBefore = link_->Handled();
  const SimulatedClass::Options& o = owner_->options();
  const std::string url =
      "https://" + o.socketHost + "/tablet/external/channel/" + o.dataChannelName + ".gz";
  const std::string path = FetchRecoveryFile(url, o.caFile, kMaxRecordBytes);
  if (path.empty()) {
    if (error) *error = "the channel record was not downloaded";
    return false;
  }
  bool whole = false;
  const std::string content = classroom_record::ReadChannelRecord(UTF8ToUTF16(path), &whole);
  // The content is in memory by now, so the downloaded file goes before any later return.
  QFile::remove(QString::fromStdString(path));
  std::vector<BoardRestoreFault> faults;
  const std::string stream = classroom_record::NormalizeChannelRecord(content, &faults);
  std::vector<WhiteboardRecord> records;
  SplitManualRecords(stream, false, &records);
  SimulatedStudent* client = Client();
  // The record is replayed before the link gets the client, so live messages cannot mix with the
  // older ones.
  for (const WhiteboardRecord& record : records) client->OnChannelMessage(record.payload);
  link_->SetStudent(client);
  present_ = true;
  // The handler raises the count while holding the mutex that SetStudent takes, so a message that
  // found no student attached is already counted here. One that came just after attaching may fail
  // the call as well, although the client took it in.
  if (link_->Handled() != handledBefore) {
    if (error) *error = "the room spoke during the catch-up";
    return false;
  }
  if (!whole || !faults.empty()) {
    if (error) *error = "the channel record was damaged";
    return false;
  }
  return true;
}

bool ClassStudent::Connected() const { return link_->Connected(); }

bool ClassStudent::Say(const std::string& text) {
  return owner_->RoomInject(
      Compact(RoomMessage(owner_->options().roomId, info_, ExtJson(), 0, text)));
}

bool ClassStudent::RaiseHand(bool raised) {
  return SendCommand(62, {CommandArg::Text(info_.account), CommandArg::Int(raised ? 1 : 0)});
}

bool ClassStudent::PlayMove(const Move& move) { return SendCommand(51, move.Args()); }

int ClassStudent::Seat() const { return Client()->SeatOf(info_.account); }

// Gives 2 for both sides, 0 or 1 for one side and -1 without a seat. For kind 3, seat 0 plays side
// 0 and seat 1 side 1; for other kinds it is the reverse, seat 1 playing side 0.
int ClassStudent::SeatSide(int kind) const {
  const int seat = Seat();
  if (seat == 2) return 2;
  if (seat != 0 && seat != 1) return -1;
  // The bottom seat plays the side that opens: Go numbers it 1, chess 0.
  const bool bottom = kind == 3 ? seat == 0 : seat == 1;
  return bottom ? 0 : 1;
}

bool ClassStudent::PlaysSide(int kind, int side) const {
  const int sides = SeatSide(kind);
  // The range test on `side` matters for a student without a seat: its -1 would otherwise match a
  // move whose side is -1.
  return (side == 0 || side == 1) && (sides == 2 || sides == side);
}

bool ClassStudent::PlayInTurn(int kind, const Move& move) {
  SimulatedStudent* client = Client();
  const int state = client->GameState();
  if (state != 3 && state != 1) return false;
  const int side = SimulatedStudent::SideOfMove(kind, move);
  if (!PlaysSide(kind, side)) return false;
  // Its last move is the turn's until the socket gave it back: a second move before that
  // would be out of turn.
  if (link_->OwnInFlight() > 0) return false;
  // The link lowers its count only after the client took in the echo, so with nothing in flight
  // NextSide already reckons with this student's last move.
  if (client->NextSide(kind) != side) return false;
  return PlayMove(move);
}

bool ClassStudent::SendCommand(int code, const CommandArgList& args) {
  return Client()->SendCommand(code, args);
}

bool ClassStudent::SendCommands(const std::vector<std::pair<int, CommandArgList>>& commands) {
  return Client()->SendCommands(commands);
}

bool ClassStudent::SendText(const std::string& text) { return link_->SendText(text); }

std::string ClassStudent::Envelope(const std::string& message) const {
  return WrapMessage(message, info_.userId);
}

ChessCmdInfoVector ClassStudent::BoardCommands(int kind) const {
  return Client()->BoardCommands(kind);
}

uint64_t ClassStudent::CourseId() const { return Client()->CourseId(); }

// ---- SimulatedClass ----

SimulatedClass::SimulatedClass(Options options) : options_(std::move(options)) {
  thread_.setObjectName("simulated class sockets");
  // Started before any student exists, since each link moves itself to this thread when it is
  // built.
  thread_.start();
}

SimulatedClass::~SimulatedClass() {
  // Each link's destructor waits for this thread to delete its socket. After quit() nothing would
  // run that request, and the wait would not end.
  students_.clear();
  thread_.quit();
  thread_.wait();
}

std::string SimulatedClass::SocketUrl(int64_t userId) const {
  return "wss://" + options_.socketHost + "/tablet/socket/channel/" + options_.dataChannelName +
         "/" + std::to_string(userId);
}

void SimulatedClass::AddStudents(int n, int64_t firstUserId,
                                 const std::vector<std::string>& nickNames) {
  // Stops silently at kMaxStudents. Ids count from `firstUserId` in each call, but nicknames go by
  // the place in the class: with two students already there, the first new one takes nickNames[2],
  // or "学生3" if the list is shorter.
  for (int i = 0; i < n && students_.size() < static_cast<size_t>(kMaxStudents); ++i) {
    ClassMemberInfo info;
    info.userId = firstUserId + i;
    info.account = "stu" + std::to_string(info.userId);
    const size_t index = students_.size();
    info.nickName = index < nickNames.size() ? nickNames[index]
                                             : "学生" + std::to_string(index + 1);
    students_.push_back(std::make_unique<ClassStudent>(this, info));
  }
}

ClassStudent* SimulatedClass::At(size_t index) const {
  return index < students_.size() ? students_[index].get() : nullptr;
}

ClassStudent* SimulatedClass::Find(const std::string& account) const {
  for (const auto& s : students_)
    if (s->Info().account == account) return s.get();
  return nullptr;
}

bool SimulatedClass::IsStudent(int64_t userId) const {
  for (const auto& s : students_)
    if (s->Info().userId == userId) return true;
  return false;
}

bool SimulatedClass::EnterAll() {
  bool all = true;
  // Enter() stands on the left of && so that one failure does not keep the remaining students from
  // entering.
  for (const auto& s : students_) all = s->Enter() && all;
  return all;
}

// Students who are not present are passed over, so a class nobody has entered gives true.
bool SimulatedClass::AllConnected() const {
  for (const auto& s : students_)
    if (s->Present() && !s->Connected()) return false;
  return true;
}

void SimulatedClass::LeaveAll() {
  for (const auto& s : students_)
    if (s->Present()) s->Leave();
}

// Condenses a board's commands into one string for comparison. Each step hashes the previous hex
// digest followed by the command's seven numbers, each with a comma, and its text, so a changed
// order changes the result as much as a changed value. An empty list gives an empty string.
std::string SimulatedClass::BoardChain(const ChessCmdInfoVector& list) {
  QByteArray chain;
  for (const ChessCmdInfo& c : list.cmds) {
    QByteArray field;
    for (int32_t v : {c.code, c.param1, c.param2, c.param3, c.param4, c.param5, c.param6})
      field += QByteArray::number(v) + ',';
    field += QByteArray::fromStdString(c.textParam);
    chain = QCryptographicHash::hash(chain + field, QCryptographicHash::Md5).toHex();
  }
  return chain.toStdString();
}

// The reply is an object with an array of member names for each channel. A failed request, an
// unreadable reply and an unknown channel all give the same empty list as a channel without
// members.
std::vector<std::string> SimulatedClass::SocketMembers() const {
  std::vector<std::string> members;
  std::string body;
  if (!ControlRequest(options_.serviceUrl + "/__test/socket", options_.caFile, false, &body))
    return members;
  Json::Value rooms;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(body.data(), body.data() + body.size(), &rooms, &errors) ||
      !rooms.isObject())
    return members;
  // For an unknown channel, this lookup adds a null entry to the local copy, which the array test
  // then turns away.
  const Json::Value& room = rooms[options_.dataChannelName];
  if (!room.isArray()) return members;
  for (const Json::Value& member : room)
    if (member.isString()) members.push_back(member.asString());
  return members;
}

bool SimulatedClass::SocketControl(const char* action, const std::string& userId) const {
  const std::string url = options_.serviceUrl + "/__test/socket?action=" + action + "&room=" +
                          options_.dataChannelName + "&user=" + userId;
  return ControlRequest(url, options_.caFile, true, nullptr);
}

bool SimulatedClass::DropSocketMember(const std::string& userId) const {
  return SocketControl("drop", userId);
}

bool SimulatedClass::BlockSocketMember(const std::string& userId, bool blocked) const {
  return SocketControl(blocked ? "block" : "unblock", userId);
}

std::string SimulatedClass::Download(const std::string& url) const {
  // Tested here because FetchRecoveryFile takes an empty folder name to mean the system's
  // temporary folder.
  if (!downloads_.isValid()) return std::string();
  return FetchRecoveryFile(url, options_.caFile, kMaxManualBytes, downloads_.path().toStdString());
}

bool SimulatedClass::ControlPost(const std::string& pathAndQuery) const {
  return ControlRequest(options_.serviceUrl + pathAndQuery, options_.caFile, true, nullptr);
}

// An empty string stands for a failed request as well as for an empty reply.
std::string SimulatedClass::ControlGet(const std::string& pathAndQuery) const {
  std::string body;
  return ControlRequest(options_.serviceUrl + pathAndQuery, options_.caFile, false, &body)
             ? body
             : std::string();
}

bool SimulatedClass::RoomAddMember(const std::string& memberJson) const {
  using AddMember = void (*)(int64_t, const char*);
  // dlsym checks no types, so the signature written here must match the library's export exactly.
  auto add = RoomControl<AddMember>("nim_chatroom_sim_add_member");
  if (!add) return false;
  // The export returns nothing, so true says only that it was found and called.
  add(options_.roomId, memberJson.c_str());
  return true;
}

bool SimulatedClass::RoomInject(const std::string& messageJson) const {
  using Inject = bool (*)(const char*, int64_t, int, int, const char*);
  auto inject = RoomControl<Inject>("nim_chatroom_sim_inject");
  // False when the library is not loaded; otherwise the library's own answer is passed on.
  return inject && inject("nim_chatroom_reg_receive_msg_cb", options_.roomId, 0, 0,
                          messageJson.c_str());
}

}  // namespace student
