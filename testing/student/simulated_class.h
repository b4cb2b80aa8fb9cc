#pragma once

// A class of simulated students for the classroom's tests, its demo and its benchmark.
// Each student is, as a student's client is:
//   - a member of the class's chat room: it enters with its extension JSON (nickName,
//     portraitUrl, userId, ...), says chat lines and leaves, through the chat-room
//     stand-in loaded in this process (its test control, found by name);
//   - a member of the class's lesson socket at the service double
//     (wss://<socket host>/tablet/socket/channel/<room>/<userId>), in the JSON transport
//     form: it hears every message of the room in the socket's one order, its own
//     included, and keeps a board log of them (its own moves enter on their echo, as the
//     teacher's own commands enter the teacher's log);
//   - it raises and lowers its hand (62), plays a move when the test seats it (51), and
//     after leaving comes back and is brought up to date from the room's channel record
//     before it goes live again.
//
// The sockets live on a thread of the class's own, so a student hears the room while the
// test's thread waits. Every member may be called from any thread. Certificates: the
// double's CA is trusted, nothing else; nothing is followed anywhere else.

#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "command/chess_cmd_info_vector.h"
#include "testing/student/simulated_student.h"

class QWebSocket;

namespace student {

struct ClassMemberInfo {
  std::string account;   // the chat-room account
  int64_t userId = 0;    // the lesson socket's member id
  std::string nickName;  // UTF-8
};

class SimulatedClass;

// A student's lesson-socket connection: opened, used and closed on the class's thread. The
// socket's messages are JSON ({"type":0,"userId":"<id>","msg":<Base64 frames>}); the
// student speaks and hears the Base64 frames, as the teacher's window hands them over.
class SocketLink : public QObject, public StudentLink {
  Q_OBJECT

 public:
  SocketLink(SimulatedClass* owner, std::string url, int64_t userId);
  ~SocketLink() override;

  bool Send(const std::string& message) override;
  // A text on the socket as it stands: an envelope of the sender's own making, which the
  // student takes in from no one (its echo is not awaited).
  bool SendText(const std::string& text);
  // Hands every message heard to `student` (null: none), on the class's thread.
  void SetStudent(SimulatedStudent* student);
  // While deaf, messages are counted as heard and go no further: neither read nor handed
  // to the student (a benchmark's floor: the socket's relay without the client's work).
  void SetDeaf(bool deaf) { deaf_ = deaf; }

  void Open();
  void Close();
  bool Connected() const { return connected_; }
  uint64_t Heard() const { return heard_; }
  // Lesson messages the student has finished taking in.
  uint64_t Handled() const { return handled_; }
  // Own messages sent on this connection whose echo the student has not taken in yet (the
  // socket hands every member what it sends, the sender included). A deaf link's echoes
  // are not taken in.
  int OwnInFlight() const { return ownInFlight_; }

 signals:
  void SignalOpen();
  void SignalClose();
  void SignalSend(QString text);
  void SignalSendText(QString text);

 private:
  void DoOpen();
  void DoClose();

  SimulatedClass* const owner_;
  const std::string url_;
  const int64_t userId_;
  QWebSocket* socket_ = nullptr;  // made and deleted on the class's thread
  std::mutex studentMutex_;
  SimulatedStudent* student_ = nullptr;
  std::atomic<bool> connected_{false};
  std::atomic<uint64_t> heard_{0};
  std::atomic<uint64_t> handled_{0};
  std::atomic<bool> deaf_{false};
  std::atomic<int> ownInFlight_{0};
};

class ClassStudent {
 public:
  ClassStudent(SimulatedClass* owner, ClassMemberInfo info);
  ~ClassStudent();

  const ClassMemberInfo& Info() const { return info_; }
  // The student's extension JSON, as its client enters the chat room with it.
  std::string ExtJson() const;

  // Into the chat room (listed as a member and announced) and onto the lesson socket.
  bool Enter();
  // Out of both: the chat room announces the leave; the socket closes.
  bool Leave();
  // Back in: as Enter, then the channel record of the room is downloaded and replayed
  // onto a fresh client before the live messages are heard. False when the record could
  // not be had (the reason in `error`).
  bool Return(std::string* error);
  bool Connected() const;
  bool Present() const { return present_; }
  // Messages heard on the socket so far, its own included.
  uint64_t Heard() const { return link_->Heard(); }
  uint64_t Handled() const { return link_->Handled(); }
  // See SocketLink::SetDeaf.
  void SetDeaf(bool deaf) { link_->SetDeaf(deaf); }

  bool Say(const std::string& text);        // a chat line in the room
  bool RaiseHand(bool raised);              // 62
  bool PlayMove(const Move& move);          // 51, entering the log on its echo
  // The seat this student holds by what it heard (the board's seat panel numbering), 2
  // both, -1 none; and the side that seat plays on a board kind (Go: bottom black, top
  // white; chess: bottom white, top black), 2 both sides (he holds both seats), -1
  // unseated.
  int Seat() const;
  int SeatSide(int kind) const;
  // Whether his seats play `side` on a board kind.
  bool PlaysSide(int kind, int side) const;
  // A seated player obeying what it heard: plays `move` (51) only while the game runs, the
  // student holds a seat of the move's side (on both seats he plays both) and the rules let
  // that side move. Until its own last message came back it has not heard where its last
  // move left the game, so it waits for that echo. False, and nothing sent, otherwise.
  bool PlayInTurn(int kind, const Move& move);
  bool SendCommand(int code, const CommandArgList& args);
  // Several commands in one message.
  bool SendCommands(const std::vector<std::pair<int, CommandArgList>>& commands);
  // A text on the socket as it stands (see SocketLink::SendText).
  bool SendText(const std::string& text);
  // The socket's JSON envelope of a message of Base64 frames, with this student's id.
  std::string Envelope(const std::string& message) const;

  // What it heard, through its client.
  SimulatedStudent* Client() const;
  ChessCmdInfoVector BoardCommands(int kind) const;
  uint64_t CourseId() const;

 private:
  void NewClient();

  SimulatedClass* const owner_;
  const ClassMemberInfo info_;
  std::unique_ptr<SocketLink> link_;
  // Every client this student had: a message being handed over may still reach an old one.
  std::vector<std::unique_ptr<SimulatedStudent>> clients_;
  std::atomic<bool> present_{false};
};

class SimulatedClass {
 public:
  struct Options {
    int64_t roomId = 0;           // the chat room
    std::string dataChannelName;  // the lesson socket's room ("class_<course id>")
    std::string socketHost;       // "127.0.0.1:<port>"
    std::string caFile;           // the double's CA (PEM)
    std::string serviceUrl;       // the double's control surface ("https://127.0.0.1:<port>")
  };
  // At most this many students: the service's rooms are small.
  static constexpr int kMaxStudents = 200;

  explicit SimulatedClass(Options options);
  ~SimulatedClass();

  // Adds n students (accounts "stu<userId>", user ids from firstUserId, the given nick
  // names in turn, "学生<n>" past them). Not entered yet.
  void AddStudents(int n, int64_t firstUserId, const std::vector<std::string>& nickNames = {});
  size_t Size() const { return students_.size(); }
  ClassStudent* At(size_t index) const;
  ClassStudent* Find(const std::string& account) const;
  // Whether a lesson-socket member id is one of the class's students (added before any
  // entered: the list does not change while the sockets run).
  bool IsStudent(int64_t userId) const;

  // Enters every student; true when all could.
  bool EnterAll();
  // Every present student's socket is open.
  bool AllConnected() const;
  void LeaveAll();

  const Options& options() const { return options_; }
  QThread* SocketThread() { return &thread_; }
  std::string SocketUrl(int64_t userId) const;

  // The chain of a board list, as both sides compare it: lower-hex MD5 over each entry's
  // code and values in turn, from the empty text.
  static std::string BoardChain(const ChessCmdInfoVector& list);

  // The members of the class's room on the double's lesson socket ("<userId>" each).
  std::vector<std::string> SocketMembers() const;
  // Cuts the TCP connection of one member of the room at the double (no close frame).
  bool DropSocketMember(const std::string& userId) const;
  // Cuts it and keeps cutting its new connections as they come (a network that stays
  // down), until called again with false.
  bool BlockSocketMember(const std::string& userId, bool blocked) const;

  // Downloads a file a student's client is told of (https, the double's CA only) into
  // the class's own folder, removed with the class: its local path, "" on failure.
  std::string Download(const std::string& url) const;

  // A POST to the double's test control surface (path and query), e.g. shaping the rooms
  // entered next.
  bool ControlPost(const std::string& pathAndQuery) const;
  // The body of a GET of the control surface ("" when it failed).
  std::string ControlGet(const std::string& pathAndQuery) const;

  // The chat room's test control (false without the stand-in loaded).
  bool RoomAddMember(const std::string& memberJson) const;
  bool RoomInject(const std::string& messageJson) const;

 private:
  bool SocketControl(const char* action, const std::string& userId) const;

  const Options options_;
  QTemporaryDir downloads_;
  QThread thread_;
  std::vector<std::unique_ptr<ClassStudent>> students_;
};

}  // namespace student
