#pragma once

// The student's client as a lesson test needs it: it reads the teacher's messages off the
// lesson's data channel, answers the command-version exchange (13) and the start (7 -> 12),
// keeps a mirror of the boards in the channel's order, plays its moves from a script (one
// answer per teacher move on the scripted board), sends strokes, heartbeats (57) every
// second on the replaceable clock, can drop off the channel and come back asking for the
// recovery data (55), rebuilding its boards from the two files the teacher's client
// uploads (56), loads the manual a 71 names (fetched with the fetcher: the file a manual
// upload stores, whose board becomes the current one, as the teacher's board log loads
// it), and ends the lesson (8).
//
// It speaks through the project's own frame codec and command records; how its messages
// travel is a StudentLink's business (an in-process wire, the signalling stand-in's peer).
// Every member may be called from any thread; messages are handled in the order they
// reach OnChannelMessage. Nothing it keeps grows without bound.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/weak_callback.h"
#include "command/chess_cmd_info_vector.h"
#include "command/lesson_command_frame.h"

namespace student {

// How the student's messages reach the lesson's data channel.
class StudentLink {
 public:
  virtual ~StudentLink() = default;
  // One message in the lesson's transport form; false when it was dropped.
  virtual bool Send(const std::string& message) = 0;
  // Hands a teacher's own message back to the teacher, for links whose channel does not
  // echo by itself (the signalling channel and the lesson socket do).
  virtual void EchoToTeacher(const std::string& /*message*/) {}
};

// A board move as both sides send it (46 teacher, 51 student): piece code (Go colour 0
// black / 1 white; chess side * 10 + kind), from and to cell; (-1, -1) is the bowl or
// basket.
struct Move {
  int piece = 0;
  int fromColumn = -1;
  int fromRow = -1;
  int toColumn = -1;
  int toRow = -1;
  CommandArgList Args() const;
};

// Ten moves each way on one board kind, teacher first, alternating.
struct GameScript {
  int kind = 0;
  std::vector<Move> teacher;
  std::vector<Move> student;
};
// The new chess board (67) in duel mode that ChessGame is played on: white to move first,
// teacher white, a fresh layout.
CommandArgList DuelBoardArgs();
// 19 lines; black (teacher) surrounds a white stone and takes it off the board.
GameScript GoGame();
// White (teacher) takes twice and promotes on h8; black (student) castles long and takes.
GameScript ChessGame();

class SimulatedStudent : public nbase::SupportWeakCallback {
 public:
  struct Options {
    int commandVersion = 14;
    int transportForm = kTransportBase64;
    int64_t userId = 0;         // written into the JSON transport form only
    bool echoTeacher = false;   // the link's channel does not echo by itself
    bool confirmStart = true;   // answers 7 with 12
    bool answerVersion = true;  // answers 13 with 13
    // The start (7) enters the current board's list, as the teacher's board log keeps it,
    // so that the two lists compare whole.
    bool logStart = false;
    // Whether a fellow student may send a command of this code (null: any). A student's
    // client takes the teacher's commands - the board's structure, stepping, the end -
    // only from the teacher, as the teacher's own client does.
    std::function<bool(int code)> studentMaySend;
  };
  // Downloads a recovery or manual file: the local path of the downloaded file, "" on
  // failure.
  using Fetcher = std::function<std::string(const std::string& url)>;

  // Bounds on what is kept of the teacher's traffic.
  static constexpr size_t kMaxKeptCommands = 200000;
  static constexpr size_t kMaxBoardEntries = 20000;

  SimulatedStudent(StudentLink* link, Options options);
  ~SimulatedStudent() override;

  // One message of the data channel from the teacher's side (or, `fromStudent`, from a
  // fellow student's, whose chat-room account `sender` is when the channel names him).
  // Ignored while dropped.
  void OnChannelMessage(const std::string& message, bool fromStudent = false,
                        const std::string& sender = std::string());

  // The moves answered, one per teacher move on `kind`, while any are left.
  void SetMoveScript(int kind, std::vector<Move> moves);
  // Sends one move now (51) and applies it to the mirror.
  bool PlayMove(const Move& move);
  // One student stroke: 25 at the first point, 26 between, 27 at the last.
  bool SendStroke(const std::vector<std::pair<float, float>>& points);
  // Any command, in its own message.
  bool SendCommand(int code, const CommandArgList& args);
  // Several commands in one message, as one send of a client batches them.
  bool SendCommands(const std::vector<std::pair<int, CommandArgList>>& commands);

  // Heartbeats (57 with side 1) every second on task thread `threadId` of the replaceable
  // clock, the first one at once.
  void StartHeartbeats(int threadId);
  void StopHeartbeats();
  bool HeartbeatsRunning() const;

  // Off the channel: nothing is sent or taken, heartbeats stop.
  void Drop();
  // Back on the channel: heartbeats again (on threadId), and 55 with `tag` asks the
  // teacher's client for the recovery data; its answers (56) are fetched with the fetcher.
  void Reconnect(int threadId, const std::string& tag);
  void SetFetcher(Fetcher fetcher);
  bool IsDropped() const;
  // The boards were rebuilt from both recovery files of the last Reconnect.
  bool RecoveryDone() const;
  std::string RecoveryError() const;

  // Sends the end command (8) with the confirmed course id.
  bool EndLesson();

  // ---- what the student saw ----
  std::vector<int> ReceivedCodes() const;  // every teacher command code, in order
  size_t CountReceived(int code) const;
  uint64_t CourseId() const;        // from the teacher's 7
  int64_t CourseBeginMs() const;    // from the teacher's 7
  int PeerVersion() const;          // the teacher's 13, -1 before
  bool EndedByTeacher() const;      // an 8 or 58 came
  size_t MalformedMessages() const;
  size_t MovesPlayed() const;       // own moves sent
  size_t MovesLeft(int kind) const;
  int CurrentKind() const;          // -1 before any 40
  // The mirror of a board replayed through the boards' own rules, sorted by cell.
  ChessInfoVector BoardPieces(int kind) const;
  // Its command list (40 or 67 and the moves), as the teacher's board log keeps it.
  ChessCmdInfoVector BoardCommands(int kind) const;
  // The page the teacher shows as the student's client follows it: (0, 0) the board (a
  // board command, 40, 52 or 67, goes back to it), (1, p) courseware page p (14), (2, p)
  // whiteboard page p (5), (3, p) picture page p (11). The teacher's strokes (ended by 3
  // or 45) drawn on a page so far.
  std::pair<int, int> ShownPage() const;
  size_t StrokesOn(int pageType, int page) const;
  // Manuals (71) loaded onto a board, and those that could not be (no file, not a
  // manual); a failed one leaves the boards as they were.
  size_t ManualsLoaded() const;
  size_t ManualFailures() const;

  // The seated game as the student's client follows it: the seat an account holds as the
  // room's 64 and 66 left the seats (the seat panel's numbering of the board: Go 0 top,
  // 1 bottom; chess 0 bottom, 1 top), 2 when it holds both, -1 when none; the last game
  // state (65: 3 started, 2 over, 0 paused, 1 continued), -1 before any.
  int SeatOf(const std::string& account) const;
  int GameState() const;
  // The side whose move the rules take next on a board kind: Go 0 black, 1 white; chess 0
  // white, 1 black. A move of the other side is refused by the rules of a duel and does not
  // change it. -1 before the board was opened.
  int NextSide(int kind) const;
  // The side a move belongs to, as NextSide counts.
  static int SideOfMove(int kind, const Move& move);

  // The replay of any board list sorted by cell, so that two sides compare equal.
  static ChessInfoVector ReplaySorted(int kind, const ChessCmdInfoVector& list);
  // A board as rows of cells from the top: Go "X" black, "O" white; chess "PRNBQK" white,
  // "prnbqk" black; "." empty.
  static std::string BoardText(int kind, const ChessInfoVector& pieces);

 private:
  void HandleCommandsLocked(const LessonCommandList& commands, bool fromStudent,
                            const std::string& sender, std::vector<std::string>* out);
  void ApplyToMirrorLocked(int code, const CommandArgList& args);
  void FollowSeatedGameLocked(int code, const CommandArgList& args);
  // A move (46, 51) of the side not to move while a seated game runs.
  bool OutOfTurnLocked(const CommandArgList& args) const;
  void FollowPagesLocked(int code, const CommandArgList& args);
  void OnRecoveryAnswerLocked(const CommandArgList& args);
  void LoadManualLocked(const CommandArgList& args);
  // The board list of a manual file and its kind (-1 when it holds no board).
  int ReadManualLocked(const std::string& url, ChessCmdInfoVector* list);
  void RebuildFromRecoveryLocked();
  std::string MessageOf(int code, const CommandArgList& args) const;
  bool SendMessages(const std::vector<std::string>& messages);
  void OnHeartbeatTick();

  StudentLink* const link_;
  const Options options_;

  mutable std::mutex mutex_;
  std::vector<int> receivedCodes_;
  uint64_t courseId_ = 0;
  int64_t courseBeginMs_ = 0;
  int peerVersion_ = -1;
  bool endedByTeacher_ = false;
  size_t malformed_ = 0;
  size_t movesPlayed_ = 0;
  bool dropped_ = false;
  std::map<int, std::vector<Move>> scripts_;  // moves left, by board kind
  std::map<int, ChessCmdInfoVector> boards_;
  int currentKind_ = -1;
  std::string seatHolders_[2];  // the account on each seat, by number; "" free
  int gameState_ = -1;
  std::map<int, int> nextSide_;  // board kind -> side to move
  // Board kinds whose board is a duel's (67 with mode 1): its rules take turns for the
  // board's life, through the game's start and end.
  std::map<int, bool> duelBoards_;

  // Recovery in progress: the tag asked for and the answers (url) so far.
  std::string recoveryTag_;
  std::vector<std::string> recoveryUrls_;
  std::pair<int, int> shownPage_{0, 0};
  std::map<std::pair<int, int>, size_t> strokesOnPage_;
  size_t manualsLoaded_ = 0;
  size_t manualFailures_ = 0;
  bool recoveryDone_ = false;
  std::string recoveryError_;
  Fetcher fetcher_;

  nbase::WeakCallbackFlag heartbeatFlag_;
  bool heartbeating_ = false;
};

}  // namespace student
