/*
 * Builds the JSON of outgoing chat messages, hands it to the SDK, and turns what the SDK reports
 * back into message records. A builder starts from MessageBase, adds the keys of its message type
 * and ends in Finish; the resulting text is what SendMsg takes. In the other direction the Parse
 * methods read the attachment of a received message, each accepting just the type number its
 * builder writes. Registered callbacks live in slots and are posted to the UI helper by the static
 * wrappers, except the notification filter, whose answer the SDK waits for. A recall request has
 * its own one-shot holder instead.
 */
#include "nim/nim_talk.h"

#include "nim/nim_global.h"

namespace nim {

// Adds the file keys to an object in which the caller has already put the keys of its own kind,
// then writes the whole as text. The caller's object is changed. Empty strings and a size of 0 or
// less are left out, so an image of 640 by 480 with nothing else known gives {"h":480,"w":640}.
std::string FileAttach::ToJsonStringWithExtra(Json::Value& object) const {
  if (!display_name_.empty()) object["name"] = display_name_;
  if (!file_extension_.empty()) object["ext"] = file_extension_;
  if (!md5_.empty()) object["md5"] = md5_;
  if (size_ > 0) object["size"] = static_cast<Json::Int64>(size_);
  if (!url_.empty()) object["url"] = url_;
  return JsonToCompactString(object);
}

std::string FileAttach::ToJsonString() const {
  Json::Value object;
  // Set here without a test, so a plain file has "name" even when it is empty, as in {"name":""}.
  // The image, audio and video forms leave an empty name out.
  object["name"] = display_name_;
  return ToJsonStringWithExtra(object);
}

std::string ImageAttach::ToJsonString() const {
  Json::Value object;
  object["w"] = width_;
  object["h"] = height_;
  return ToJsonStringWithExtra(object);
}

std::string AudioAttach::ToJsonString() const {
  Json::Value object;
  object["dur"] = duration_;
  return ToJsonStringWithExtra(object);
}

std::string VideoAttach::ToJsonString() const {
  Json::Value object;
  object["dur"] = duration_;
  object["w"] = width_;
  object["h"] = height_;
  return ToJsonStringWithExtra(object);
}

// A location has no file behind it, so it skips the file keys. NimTalk::ParseLocationAttach reads
// the same three keys back.
std::string LocationAttach::ToJsonString() const {
  Json::Value object;
  object["title"] = description_;
  object["lat"] = latitude_;
  object["lng"] = longitude_;
  return JsonToCompactString(object);
}

}  // namespace nim

namespace {

// Tags of the registration slots.
struct ReceiveSlot;
// Separate tags give each registration its own slot, even where two callback types have the same
// signature.
struct ReceiveMsgsSlot;
struct AckSlot;
struct RecallSlot;
struct FilterSlot;

// The keys every builder starts with.
Json::Value MessageBase(const std::string& receiver_id, nim::NIMSessionType session_type,
                        const std::string& client_msg_id, int msg_type) {
  // The receiver id is written twice, as "to_accid" and as "talk_id", and the two must stay equal
  // for a message built here.
  Json::Value v;
  v["to_accid"] = receiver_id;
  v["to_type"] = static_cast<int>(session_type);
  v["client_msg_id"] = client_msg_id;
  v["msg_type"] = msg_type;
  v["talk_id"] = receiver_id;
  return v;
}

// Last step of the builders. The settings are written after the message keys, so a setting with
// the same key as one already there would replace it. A time of 0 or less is left out: timetag 0
// gives no "time" key at all.
std::string Finish(Json::Value& v, const nim::MsgSettings& settings, int64_t timetag) {
  settings.ToJsonValue(v);
  if (timetag > 0) v["time"] = static_cast<Json::Int64>(timetag);
  return nim::JsonToCompactString(v);
}

// Shared by the image, audio, video and file builders, which differ in the type number and the
// attachment text. The attachment is stored as a string holding JSON, not as a nested object, and
// the client message id serves as the resource id too.
std::string FileMessage(const std::string& receiver_id, nim::NIMSessionType session_type,
                        const std::string& client_msg_id, int msg_type,
                        const std::string& attach, const std::string& file_path,
                        const nim::MsgSettings& settings, int64_t timetag) {
  Json::Value v = MessageBase(receiver_id, session_type, client_msg_id, msg_type);
  v["msg_attach"] = attach;
  v["local_res_path"] = file_path;
  v["res_id"] = client_msg_id;
  // Type 2 is the number CreateAudioMessage passes; the other file types get no such key.
  if (msg_type == 2) v["log_sub_status"] = 20;
  return Finish(v, settings, timetag);
}

// The attachment object of a message of the reader's type, or false.
bool AttachObject(const nim::IMMessage& msg, int type, Json::Value& object) {
  // The type is compared first, so the attachment of another kind of message is never parsed.
  return msg.type_ == type && nim::ParseJsonObject(msg.attach_, object);
}

// The attachment of a message of the reader's type as read with the message (or now, for
// one built by hand), its file keys copied into `file`; null when the message is of
// another type or its attachment is no object.
const nim::AttachFields* FileFields(const nim::IMMessage& msg, int type,
                                    nim::AttachFields& scratch, nim::FileAttach& file) {
  if (msg.type_ != type) return nullptr;
  // The result may refer to scratch or to data kept with the message, so the pointer returned
  // below is good only while both exist. That is why each caller declares scratch itself and
  // doesn't keep the pointer.
  const nim::AttachFields& f = nim::AttachFieldsOf(msg, scratch);
  // Nothing has been copied up to here, so on null the caller's record is as it was.
  if (!f.object) return nullptr;
  file.md5_ = f.md5;
  file.size_ = f.size;
  file.url_ = f.url;
  file.display_name_ = f.name;
  file.file_extension_ = f.ext;
  return &f;
}

// The parse result isn't tested; the callers hand on whatever list came out, together with their
// code.
std::list<nim::RecallMsgNotify> RecallList(const char* content) {
  std::list<nim::RecallMsgNotify> list;
  nim::ParseRecallMsgNotifyList(nim::PCharToString(content), list);
  return list;
}

}  // namespace

// The progress callback is passed by raw pointer and goes to the SDK as user_data without a copy.
// The caller keeps ownership and must leave it alive until no more progress can be reported.
// Without one, the SDK gets no progress function either. The outcome of the send arrives through
// the callback set with RegAckCb.
void NimTalk::SendMsg(const std::string& json_msg, const std::string&, FileUpPrgCallback* pcb) {
  auto send = NIM_CLIENT_EXPORT(nim_talk_send_msg);
  if (pcb)
    send.fn(json_msg.c_str(), nullptr, &NimTalk::SendMsgProgressCallbackWrapper, pcb);
  else
    send.fn(json_msg.c_str(), nullptr, nullptr, nullptr);
}

// The SDK is told which message to stop by its client id and type, so both must be those the
// message was sent with. True means that the stop function was found and called, not that the
// sending was stopped.
bool NimTalk::StopSendMsg(const std::string& client_msg_id, int msg_type,
                          const std::string& json_extension) {
  if (client_msg_id.empty()) return false;
  Json::Value v;
  v["client_msg_id"] = client_msg_id;
  v["msg_type"] = msg_type;
  auto stop = NIM_CLIENT_EXPORT(nim_talk_stop_send_msg);
  // The temporary string lives until the end of this full expression, so its c_str() stays valid
  // during the call.
  stop.fn(nim::JsonToCompactString(v).c_str(), json_extension.c_str());
  return stop.found;
}

void NimTalk::RecallMsg(const nim::IMMessage& msg, const std::string& notify,
                        const RecallMsgsCallback& cb, const std::string& json_extension) {
  auto recall = NIM_CLIENT_EXPORT(nim_talk_recall_msg);
  // Tested before NewHolder, because the holder is freed in RecallMsgCallbackWrapper: with no
  // function to call, that wrapper would never run and the holder would leak.
  if (!recall.found) return;
  recall.fn(msg.ToJsonString(false).c_str(), notify.c_str(), json_extension.c_str(),
            &NimTalk::RecallMsgCallbackWrapper, nim::NewHolder(cb));
}

void NimTalk::RegReceiveCb(const ReceiveMsgCallback& cb, const std::string& json_extension) {
  // The slot keeps the holder between messages. It is filled before the SDK learns of the wrapper,
  // so the first message already finds the callback.
  const void* holder = nim::Slot<ReceiveMsgCallback, ReceiveSlot>().Replace(cb, false);
  NIM_CLIENT_EXPORT(nim_talk_reg_receive_cb)
      .fn(json_extension.c_str(), &NimTalk::ReceiveCallbackWrapper, holder);
}

void NimTalk::RegReceiveMsgsCb(const ReceiveMsgsCallback& cb, const std::string& json_extension) {
  const void* holder = nim::Slot<ReceiveMsgsCallback, ReceiveMsgsSlot>().Replace(cb, false);
  NIM_CLIENT_EXPORT(nim_talk_reg_receive_msgs_cb)
      .fn(json_extension.c_str(), &NimTalk::ReceiveMsgsCallbackWrapper, holder);
}

void NimTalk::RegAckCb(const SendMsgAckCallback& cb, const std::string& json_extension) {
  const void* holder = nim::Slot<SendMsgAckCallback, AckSlot>().Replace(cb, false);
  NIM_CLIENT_EXPORT(nim_talk_reg_ack_cb)
      .fn(json_extension.c_str(), &NimTalk::AckCallbackWrapper, holder);
}

void NimTalk::RegRecallMsgCb(const RecallMsgsCallback& cb, const std::string& json_extension) {
  const void* holder = nim::Slot<RecallMsgsCallback, RecallSlot>().Replace(cb, false);
  NIM_CLIENT_EXPORT(nim_talk_reg_recall_msg_cb)
      .fn(json_extension.c_str(), &NimTalk::RecallMsgNotifyCallbackWrapper, holder);
}

// Unlike the other registrations, this one expects an answer: the filter is run inside the SDK's
// call, not posted, so it should return quickly and can't count on the thread the other callbacks
// run on.
void NimTalk::RegNotificationFilterCb(const TeamNotificationFilter& filter,
                                      const std::string& json_extension) {
  const void* holder = nim::Slot<TeamNotificationFilter, FilterSlot>().Replace(filter, false);
  NIM_CLIENT_EXPORT(nim_talk_reg_notification_filter_cb)
      .fn(json_extension.c_str(), &NimTalk::NotificationFilterCallbackWrapper, holder);
}

std::string NimTalk::CreateTextMessage(const std::string& receiver_id,
                                       nim::NIMSessionType session_type,
                                       const std::string& client_msg_id,
                                       const std::string& content,
                                       const nim::MsgSettings& msg_setting, int64_t timetag) {
  // Type 0 keeps its text in "msg_body" and has no attachment.
  Json::Value v = MessageBase(receiver_id, session_type, client_msg_id, 0);
  v["msg_body"] = content;
  v["roam_msg"] = 1;
  return Finish(v, msg_setting, timetag);
}

std::string NimTalk::CreateTipMessage(const std::string& receiver_id,
                                      nim::NIMSessionType session_type,
                                      const std::string& client_msg_id,
                                      const std::string& content,
                                      const nim::MsgSettings& msg_setting, int64_t timetag) {
  // Type 10 is built like a text message, but without the "roam_msg" key.
  Json::Value v = MessageBase(receiver_id, session_type, client_msg_id, 10);
  v["msg_body"] = content;
  return Finish(v, msg_setting, timetag);
}

std::string NimTalk::CreateImageMessage(const std::string& receiver_id,
                                        nim::NIMSessionType session_type,
                                        const std::string& client_msg_id,
                                        const nim::ImageAttach& image,
                                        const std::string& file_path,
                                        const nim::MsgSettings& msg_setting, int64_t timetag) {
  // Type 1 must match the number ParseImageAttach asks for; the same holds for 2, 3 and 6 in the
  // audio, video and file pairs.
  return FileMessage(receiver_id, session_type, client_msg_id, 1, image.ToJsonString(), file_path,
                     msg_setting, timetag);
}

std::string NimTalk::CreateFileMessage(const std::string& receiver_id,
                                       nim::NIMSessionType session_type,
                                       const std::string& client_msg_id,
                                       const nim::FileAttach& file, const std::string& file_path,
                                       const nim::MsgSettings& msg_setting, int64_t timetag) {
  return FileMessage(receiver_id, session_type, client_msg_id, 6, file.ToJsonString(), file_path,
                     msg_setting, timetag);
}

std::string NimTalk::CreateAudioMessage(const std::string& receiver_id,
                                        nim::NIMSessionType session_type,
                                        const std::string& client_msg_id,
                                        const nim::AudioAttach& audio,
                                        const std::string& file_path,
                                        const nim::MsgSettings& msg_setting, int64_t timetag) {
  return FileMessage(receiver_id, session_type, client_msg_id, 2, audio.ToJsonString(), file_path,
                     msg_setting, timetag);
}

std::string NimTalk::CreateVideoMessage(const std::string& receiver_id,
                                        nim::NIMSessionType session_type,
                                        const std::string& client_msg_id,
                                        const nim::VideoAttach& video,
                                        const std::string& file_path,
                                        const nim::MsgSettings& msg_setting, int64_t timetag) {
  return FileMessage(receiver_id, session_type, client_msg_id, 3, video.ToJsonString(), file_path,
                     msg_setting, timetag);
}

std::string NimTalk::CreateLocationMessage(const std::string& receiver_id,
                                           nim::NIMSessionType session_type,
                                           const std::string& client_msg_id,
                                           const nim::LocationAttach& location,
                                           const nim::MsgSettings& msg_setting, int64_t timetag) {
  // Type 4 doesn't go through FileMessage, since there is no local file or resource id to name.
  Json::Value v = MessageBase(receiver_id, session_type, client_msg_id, 4);
  v["msg_attach"] = location.ToJsonString();
  return Finish(v, msg_setting, timetag);
}

// Here the SDK itself builds the message from the JSON of an existing one. The settings travel as
// a separate JSON text, and timetag is passed on even when it is 0, where the other builders would
// drop it.
std::string NimTalk::CreateRetweetMsg(const std::string& src_msg_json,
                                      const std::string& client_msg_id,
                                      nim::NIMSessionType retweet_to_session_type,
                                      const std::string& retweet_to_session_id,
                                      const nim::MsgSettings& msg_setting, int64_t timetag) {
  Json::Value settings;
  msg_setting.ToJsonValue(settings);
  char* text = NIM_CLIENT_EXPORT(nim_talk_create_retweet_msg)
                   .fn(src_msg_json.c_str(), client_msg_id.c_str(),
                       static_cast<int>(retweet_to_session_type), retweet_to_session_id.c_str(),
                       nim::JsonToCompactString(settings).c_str(), timetag);
  // A null result becomes an empty string, so callers must test for empty before sending.
  if (!text) return std::string();
  std::string result(text);
  // The buffer belongs to the SDK and has to go back through its own release function, not through
  // free or delete. The text is copied first, because the buffer can't be read afterwards.
  NimGlobal::FreeBuf(text);
  return result;
}

// False, with the image unchanged, when the message isn't of type 1 or its attachment is no
// object. On true the file keys have been filled by FileFields and just the size in pixels is
// added here.
bool NimTalk::ParseImageAttach(const nim::IMMessage& msg, nim::ImageAttach& image) {
  nim::AttachFields scratch;
  const nim::AttachFields* f = FileFields(msg, 1, scratch, image);
  if (f) {
    image.width_ = f->width;
    image.height_ = f->height;
  }
  return f != nullptr;
}

// The record is a FileAttach with a duration added, so FileFields can fill the shared part
// directly.
bool NimTalk::ParseAudioAttach(const nim::IMMessage& msg, nim::AudioAttach& audio) {
  nim::AttachFields scratch;
  const nim::AttachFields* f = FileFields(msg, 2, scratch, audio);
  if (f) audio.duration_ = f->duration;
  return f != nullptr;
}

bool NimTalk::ParseVideoAttach(const nim::IMMessage& msg, nim::VideoAttach& video) {
  nim::AttachFields scratch;
  const nim::AttachFields* f = FileFields(msg, 3, scratch, video);
  if (f) {
    video.duration_ = f->duration;
    video.width_ = f->width;
    video.height_ = f->height;
  }
  return f != nullptr;
}

bool NimTalk::ParseFileAttach(const nim::IMMessage& msg, nim::FileAttach& file) {
  nim::AttachFields scratch;
  return FileFields(msg, 6, scratch, file) != nullptr;
}

// Parses the attachment text on each call, since the fields FileFields works from are used here
// for file kinds only. The location is changed only once the type and the object have been
// accepted.
bool NimTalk::ParseLocationAttach(const nim::IMMessage& msg, nim::LocationAttach& location) {
  Json::Value o;
  if (!AttachObject(msg, 4, o)) return false;
  location.description_ = nim::JsonString(nim::JsonMember(o, "title"));
  location.latitude_ = nim::JsonDouble(nim::JsonMember(o, "lat"));
  location.longitude_ = nim::JsonDouble(nim::JsonMember(o, "lng"));
  return true;
}

bool NimTalk::ParseIMMessage(const std::string& json, nim::IMMessage& msg) {
  return nim::ParseMessageJsonString(json, msg);
}

// ---- callbacks of the SDK ----

void NimTalk::SendMsgProgressCallbackWrapper(int64_t uploaded_size, int64_t total_size,
                                             const char*, const void* user_data) {
  // Reads the caller's own FileUpPrgCallback, given to SendMsg, and doesn't free it: progress can
  // be reported many times for one upload.
  if (!nim::HasFunction<FileUpPrgCallback>(user_data)) return;
  FileUpPrgCallback callback = *nim::HolderOf<FileUpPrgCallback>(user_data);
  nim::PostToUiHelper([callback, uploaded_size, total_size] { callback(uploaded_size, total_size); });
}

// The parse result isn't tested, so the callback runs for each report, whatever could be read from
// it. The holder stays with its slot.
void NimTalk::ReceiveCallbackWrapper(const char* content, const char*, const void* user_data) {
  if (!nim::HasFunction<ReceiveMsgCallback>(user_data)) return;
  nim::IMMessage msg;
  nim::ParseReceiveMessageJson(nim::PCharToString(content), msg);
  ReceiveMsgCallback callback = *nim::HolderOf<ReceiveMsgCallback>(user_data);
  nim::PostToUiHelper([callback, msg] { callback(msg); });
}

void NimTalk::ReceiveMsgsCallbackWrapper(const char* content, const char*, const void* user_data) {
  if (!nim::HasFunction<ReceiveMsgsCallback>(user_data)) return;
  std::list<nim::IMMessage> list;
  Json::Value array;
  // Content that is no JSON array skips the loop, and the callback then gets an empty list.
  if (nim::ParseJsonArray(nim::PCharToString(content), array))
    for (const Json::Value& item : array) {
      nim::IMMessage msg;
      nim::ParseReceiveMessage(item, msg);
      list.push_back(msg);
    }
  ReceiveMsgsCallback callback = *nim::HolderOf<ReceiveMsgsCallback>(user_data);
  nim::PostToUiHelper([callback, list] { callback(list); });
}

// The acknowledgement is posted whether or not it could be parsed, whereas the one for custom
// notifications in NimSysMsg is dropped when it can't be.
void NimTalk::AckCallbackWrapper(const char* result, const void* user_data) {
  if (!nim::HasFunction<SendMsgAckCallback>(user_data)) return;
  nim::SendMessageArc arc;
  nim::ParseSendMessageArc(nim::PCharToString(result), arc);
  SendMsgAckCallback callback = *nim::HolderOf<SendMsgAckCallback>(user_data);
  nim::PostToUiHelper([callback, arc] { callback(arc); });
}

// Answers a recall this client asked for, with a holder made for that one request.
// RecallMsgNotifyCallbackWrapper uses the same callback type but a holder owned by a slot, so the
// two wrappers must not be exchanged: this one frees what it is given.
void NimTalk::RecallMsgCallbackWrapper(int rescode, const char* content, const char*,
                                       const void* user_data) {
  if (!user_data) return;
  if (nim::HasFunction<RecallMsgsCallback>(user_data)) {
    const auto list = RecallList(content);
    RecallMsgsCallback callback = *nim::HolderOf<RecallMsgsCallback>(user_data);
    const auto code = static_cast<nim::NIMResCode>(rescode);
    nim::PostToUiHelper([callback, code, list] { callback(code, list); });
  }
  // Stands outside the test so that a holder with an empty function is freed too.
  nim::FreeHolder<RecallMsgsCallback>(user_data);
}

void NimTalk::RecallMsgNotifyCallbackWrapper(int, const char* content, const char*,
                                             const void* user_data) {
  if (!nim::HasFunction<RecallMsgsCallback>(user_data)) return;
  const auto list = RecallList(content);
  RecallMsgsCallback callback = *nim::HolderOf<RecallMsgsCallback>(user_data);
  // The SDK's code is ignored for a notification, and the callback always sees success. This lets
  // one RecallMsgsCallback serve both requests and notifications.
  nim::PostToUiHelper([callback, list] { callback(nim::kNIMResSuccess, list); });
}

bool NimTalk::NotificationFilterCallbackWrapper(const char* content, const char*,
                                                const void* user_data) {
  // With no filter set the answer is false, the same as a filter that returns false.
  if (!nim::HasFunction<TeamNotificationFilter>(user_data)) return false;
  nim::IMMessage msg;
  nim::ParseReceiveMessageJson(nim::PCharToString(content), msg);
  // Called in place through the holder, with no copy and no posting, because the SDK needs the
  // returned value now.
  return (*nim::HolderOf<TeamNotificationFilter>(user_data))(msg);
}
