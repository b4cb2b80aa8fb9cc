#pragma once

// The student's client as a call test needs it: it calls the teacher, over Agora
// signalling (an invitation into a channel from the student's mobile account) or over an
// IM real-time session, cancels its own call, and answers the teacher's calls as told:
// accept, refuse, the busy answer, or silence (the teacher's time-out then ends it).
//
// Everything runs against the stand-ins in this process: the signalling stand-in's peer
// accounts (agora_sig_sim) and the IM stand-in's simulated real-time peer (nim_sim_rts_*,
// resolved in the loaded libnim.so). What the teacher's client did reaches the student
// through Poll, which reads the peers' inboxes and the IM stand-in's log of the client's
// session operations; StartPolling does that on a task thread every period (on the
// replaceable clock). Any thread may call any member; one Poll runs at a time.
//
// The IM stand-in hands its log of the client's operations to one reader: one
// StudentCaller per process reads it.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "base/weak_callback.h"

namespace student {

// What the student's client writes into its invitation for the teacher: the members of
// the invitation description that the teacher's client reads.
struct CallCard {
  int64_t studentId = 0;
  std::string studentName;
  std::string headUrl;
  std::string nimAccount;
  std::string gradeName;
  std::string teacherName;
  std::string rank;
  double price = 0;
  double balance = 0;
  uint64_t imId = 0;
  int subjectId = 0;
  int chessBoardType = 0;
  int inviteMethod = 1;  // 1 Agora signalling, 0 IM real-time session
  int dataService = 1;
  int audioService = 1;
};
// The description as the student's client sends it (compact JSON, numbers of the
// teacher's side as text, the service numbers as integers).
std::string InvitationText(const CallCard& card);

// The busy answer both sides send to a call they cannot take.
extern const char kBusyAnswer[];
// True for a JSON object whose "code" is the integer 1; anything else is not busy.
bool IsBusyAnswer(const std::string& text);

// How the student answers the teacher's calls.
enum class Reply { kAccept, kRefuse, kBusy, kSilent };

// Where a call stands, as the student sees it.
enum class CallState {
  kNone,      // no call yet
  kRinging,   // sent (own call) or received (the teacher's), no answer yet
  kAccepted,  // the callee took it
  kRefused,   // the callee refused it
  kBusy,      // the callee answered busy
  kEnded,     // ended before an answer, or hung up afterwards
};
const char* CallStateName(CallState state);

class StudentCaller {
 public:
  struct Accounts {
    std::string agora = "student_mobile";  // the mobile client's signalling account
    std::string agoraPc;                   // the PC client's signalling account, "" for none
    std::string nim = "student_nim";       // the IM account
    uint32_t uid = 0;                      // signalling uid of the mobile account (0: any)
  };

  // Bound on the kept text of the teacher's invitation.
  static constexpr size_t kMaxInvitationBytes = 64 * 1024;
  static constexpr int kRtsChannelType = 5;

  explicit StudentCaller(Accounts accounts);
  ~StudentCaller();
  StudentCaller(const StudentCaller&) = delete;
  StudentCaller& operator=(const StudentCaller&) = delete;

  // Puts the signalling accounts online, as a logged-in student client is; what reached
  // them before is not answered. The mobile account's uid.
  uint32_t GoOnline();

  // Calls the teacher into `channel` with `invitation` as the extra text. False when the
  // stand-in refused (the teacher's client is not logged in, the peer is not online).
  bool CallOverSignalling(const std::string& channel, const std::string& invitation);
  // Calls the teacher over a real-time session whose start carries `invitation` as its
  // custom text. False when the IM stand-in is not loaded.
  bool CallOverIm(const std::string& invitation);
  // Ends the student's own call: the invitation end over signalling, the hang-up over IM.
  bool Cancel();

  // How the teacher's calls are answered from now on (kSilent at first).
  void SetReply(Reply reply);

  // Takes what the teacher's client did since the last call; how many events concerned
  // the student.
  size_t Poll();
  void StartPolling(int threadId, int64_t periodUs);
  void StopPolling();

  CallState OwnCall() const;
  CallState TeacherCall() const;
  bool TeacherCallOverIm() const;
  // The signalling channel or IM session of the teacher's last call.
  std::string TeacherCallTarget() const;
  // The invitation description of the teacher's last call (at most kMaxInvitationBytes).
  std::string TeacherInvitation() const;
  // The signalling channel or IM session of the student's own call.
  std::string OwnCallTarget() const;
  size_t TeacherCalls() const;

 private:
  size_t PollSignallingLocked();
  size_t PollImLocked();
  void OnTeacherCallLocked(bool overIm, const std::string& answeringAccount,
                           const std::string& target, const std::string& invitation);

  const Accounts accounts_;
  mutable std::mutex mutex_;
  Reply reply_ = Reply::kSilent;

  bool ownOverIm_ = false;
  std::string ownTarget_;
  CallState own_ = CallState::kNone;

  bool teacherOverIm_ = false;
  std::string teacherTarget_;
  std::string teacherInvitation_;
  CallState teacher_ = CallState::kNone;
  size_t teacherCalls_ = 0;

  std::map<std::string, size_t> consumed_;  // inbox entries read, by signalling account
  int64_t nextChannelId_ = 7001;
  nbase::WeakCallbackFlag pollFlag_;
};

}  // namespace student
