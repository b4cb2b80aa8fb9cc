#pragma once

#include <QMetaType>
#include <QObject>
#include <atomic>
#include <deque>
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "channel/draw_op_info.h"
#include "command/chess_cmd_info_vector.h"
#include "command/chess_command_manager_restore.h"
#include "command/heard_places.h"
#include "command/held_shares.h"
#include "command/lesson_command_frame.h"
#include "command/whiteboard_record.h"
#include "common/lesson_records.h"
#include "common/log_budget.h"

class BaseDataChannel;
class CommandBoardLog;

// Whose connection a loss or a reconnection is about.
enum DisconnectUser : int32_t {
  kDisconnectSelf = 0,  // the teacher's own connection
  kDisconnectPeer = 1,  // the student
};

// One message of the lesson's data channel as it was heard: whether another member sent
// it (0 the own echo), that member's id as the message names it ("" none), the payload.
struct HeardLessonMessage {
  int fromPeer = 0;
  std::string sender;
  std::string payload;
  // Its place among the lesson messages of the channel record (-1 unknown).
  int64_t position = -1;
};

// Whether the member `sender` of the lesson may send `command`; a refused command is left
// out of the message before anything acts on it.
using PeerCommandGate =
    std::function<bool(const std::string& sender, const LessonCommand& command)>;

// What the command manager reaches beyond its folder. Start-up installs the real ones;
// tests install their own. An empty function means the service is absent: ids read as
// empty, reports and registrations are refused, uploads and fetches fail.
struct CommandManagerServices {
  std::function<int64_t()> userId;            // the signed-in teacher
  std::function<std::string()> agoraAccount;  // their signalling account
  std::function<int64_t()> nowMs;             // local ms since 1970
  std::function<void(std::string event, std::string propertiesJson)> reportEvent;
  // Uploads a local file under key; done(ok, url) on any thread.
  std::function<void(std::wstring key, std::wstring localPath,
                     std::function<void(bool ok, std::string url)> done)>
      uploadFile;
  // Fetches url into folder (ending with "/"); done(local path, "" on failure) on any thread.
  std::function<void(std::string url, std::wstring folder,
                     std::function<void(std::string localPath)> done)>
      fetchFile;
  // Registers an uploaded manual in the teacher's library; reply(code, message).
  std::function<void(std::string title, int64_t folderId, std::string url, std::string text,
                     std::function<void(int code, std::wstring message)> reply)>
      addLessonResource;
};

// The process-wide lesson command manager: every lesson command of a one-to-one or
// classroom lesson passes through it. Commands are queued as frames and sent in one
// message every 180 ms (task thread 3) through LessonChannelHolder's data channel;
// received messages are decoded, reconciled with the teacher's own pending board
// commands, dispatched into signals and the board log, and recorded for the whiteboard
// files, which a writer appends every 3 s (task thread 0) so that a crash loses at most
// the records since the last write and never leaves a torn record behind.
// Heartbeats, the loss watch and the reconnect countdown tick every second on task
// thread 0; every timer is a repeated task owned by a weak flag, so a stop is final. The
// watch counts the peer's silence on every channel and the own side's only on a channel
// that echoes the sender (the IM session does not), and counts nothing while the UI
// thread, which takes the heartbeats, is too busy to have taken them. Its signals and the
// countdown's are emitted on the UI thread.
// Lives on the UI thread; SendCommand may be called from any thread.
class CommandManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static CommandManager* GetInstance();

  void SetServices(CommandManagerServices services);
  // The board log (not owned); null leaves board commands unlogged.
  void SetBoardLog(CommandBoardLog* log);
  CommandBoardLog* GetBoardLog() const { return boardLog_; }

  // ---- frames (the free functions of lesson_command_frame.h) ----
  static void EncodeFrame(int code, const CommandArgList& args, std::string* out);
  // A message from the other side, within the bounds of ParsePeerMessage; false (logged
  // once) when it is refused.
  bool ParseCommandFrames(const std::string& message, LessonCommandList* out);
  static int ParseFrame(const std::string& frame, CommandArgList* args);
  static void ParseRecoveryFrames(const std::string& data, LessonCommandList* out);

  // ---- sending ----
  void SendCommand(int code, const CommandArgList& args, bool recordOnly = false);
  // Queues the frame without offering it to the board log's own-command queue.
  void SendUnloggedCommand(int code, const CommandArgList& args);
  void StartSend() { StartSendPump(); }
  void StartSendPump();
  void StartBoardSyncTimer();
  void StopTimers();
  void Reset();
  // One pump tick, as task thread 3 runs it.
  void OnSendPumpTick();
  void OnBoardSyncTick();

  // ---- what a cut may have lost ----
  // On a channel that hands the sender its own messages back, each message the pump hands
  // over is kept until its echo comes: a cut that is not noticed yet swallows what is sent
  // meanwhile. After a rebuild from the channel record the window calls this with what the
  // service recorded after the last message it heard before the cut (the record's payloads
  // from that position on, then those heard since the record was served), in the
  // service's order. One connection delivers in order, so what reached the service of the
  // kept messages handed to one connection is their longest front found in that order (a
  // later connection's come after it, past what an earlier one lost); the rest are sent again
  // (without the board log's own queue, so their echo rebuilds the board as a peer's
  // would), and the rest forgotten; those of the current connection (ForgetSentMarks) the
  // record lacks are on their way and stay kept for their echo. Returns how many were sent
  // again. Those the record has still count as on their way until the rebuild ends (RebuildTookTheRecord): the
  // room's state in the window takes them only then, from the replay or from their echoes
  // the sync held, and meanwhile his next click works on the room as it will stand.
  // The commands sent again go to *resentCommands, in the order sent, when it is given.
  size_t ResendUnrecorded(const std::vector<std::string>& recordedSinceCut,
                          LessonCommandList* resentCommands = nullptr);
  // The rebuild that weighed the kept messages ended: those it found in the record are the
  // room's now, not on their way.
  void RebuildTookTheRecord();
  // The commands of the own messages queued to go out, in the order they go (after
  // ResendUnrecorded, those the record lacks first).
  LessonCommandList QueuedCommands();
  // His own commands whose echo the boards have not taken yet, in the order sent: those a
  // manual's load holds, then those a rebuild found in the record before it ended, then
  // those sent and not echoed, then those queued. A message sent
  // before one whose echo came back is not among them: the room took it before that one or
  // never will, so it does not come after what the room has (the own commands watch takes
  // it as the room's, ahead of that echo).
  LessonCommandList OwnCommandsInFlight();
  size_t UnechoedCount();
  // What is kept at the most; past it the oldest message is forgotten (logged once).
  static constexpr size_t kMaxUnechoedMessages = 4096;
  // The own commands noted to act at their echoes (DrawAtTheirEchoes), at most.
  static constexpr size_t kMaxDrawnAtEchoes = 65536;
  static constexpr size_t kMaxUnechoedBytes = 8u << 20;

  // ---- receiving ----
  // sender: the other member's id as the channel names it (the classroom's socket does);
  // the gate, when one is set, judges every command of another member by it. position:
  // the message's heard index, where the channel keeps a record (-1 none); what the live
  // path made of it is noted by it (Heard()).
  void ParseReceivedData(int fromPeer, std::string message, std::string sender = std::string(),
                         int64_t position = -1);
  // The gate stays until it is replaced or cleared (the classroom window sets it for its
  // lifetime); Reset keeps it.
  void SetPeerCommandGate(PeerCommandGate gate) { peerGate_ = std::move(gate); }
  // Of a move the gate refused, the seat a rebuild's replay judges it from at its place
  // (kSeatedMoveCode), or -1 when it stays out. The live path judges a seated student's move
  // on the board as the window has it, which may not be the board the room's order gave
  // (the teacher's own new board or mode not heard back yet); the replay has the room's
  // order. Kept until replaced or cleared, as the gate.
  // kUnseatedMover: a student the window knows who sits nowhere as it judged him; the room
  // may have seated him before his move (the teacher's seat command not heard back yet), so
  // his refused move is judged again at its place by the seat he holds there.
  static constexpr int kUnseatedMover = 3;
  using RefusedMoveSeat = std::function<int(const std::string& sender, const LessonCommand& command)>;
  void SetRefusedMoveSeat(RefusedMoveSeat seatOf) { refusedMoveSeat_ = std::move(seatOf); }
  // Whose room a message takes in the hold of a live manual load, as the lesson's window
  // knows its sender (the classroom's member list); without one, the share of the id the
  // message names. Kept until replaced or cleared, as the gate.
  using HoldClaimOf = std::function<HoldClaim(const HeardLessonMessage& message)>;
  void SetHoldClaimOf(HoldClaimOf claimOf) { holdClaimOf_ = std::move(claimOf); }
  // The teacher's own commands as they go out (taken false) and as the room's order takes
  // them (taken true): at their echo, or where a held one of his takes its place among the
  // members' held messages; one whose echo was lost at the echo of one sent after it, just
  // ahead of that one's. Kept until replaced or cleared, as the gate.
  using OwnCommandsWatch = std::function<void(const LessonCommandList& commands, bool taken)>;
  void SetOwnCommandsWatch(OwnCommandsWatch watch) { ownCommandsWatch_ = std::move(watch); }
  // Runs before a board command of his other than a move goes out: a board click still
  // waiting to be told from a double click was made before it and must go first. Kept
  // until replaced or cleared, as the gate.
  using BeforeOwnBoardCommand = std::function<void()>;
  void SetBeforeOwnBoardCommand(BeforeOwnBoardCommand before) { beforeOwnBoardCommand_ = std::move(before); }
  // Own commands a rebuild sent again that act at their echo as his clicks acted (his
  // strokes and marks, which the echoes of his own messages do not draw, and his boards
  // that take them away): replaces those noted before. An echo of his dispatches those of
  // them it carries in their places (with any noted before them whose echo was lost, as the
  // room took them ahead of it), a board of them followed by kClearDrawingsCode, which
  // takes the drawings away (SignalChangeBoardTypeAndClearDraws). Cleared by Reset, and by
  // his next board that takes the drawings away (SendCommand), which the room takes after them.
  void DrawAtTheirEchoes(LessonCommandList commands);
  // Commands of other members the gate refused since the last Reset.
  size_t RefusedPeerCommands() const { return refusedPeerCommands_; }
  // What the live path made of the messages heard at known positions, where a rebuild from
  // the channel record must take the same (the record keeps no sender): every place heard,
  // whose it was, and what was taken of each member's message the gate refused in part or
  // whole, or the manager dropped (a full hold, a refused frame, a stopped receipt). Kept
  // until Reset, for the whole lesson: nothing refused is forgotten.
  const HeardPlaces& Heard() const { return heard_; }
  // A member's message heard at position that was left out unjudged (past a bound): a
  // rebuild leaves it out as well.
  void NoteLeftOut(int64_t position, const std::string& payload);
  // A member's message heard at position that a hold left out past its share, unjudged:
  // until something takes it, its sender is kept (no payload), and a rebuild takes the
  // record's copy at its place as the gate takes it from him.
  void NoteLeftOutOf(int64_t position, const std::string& payload, const std::string& sender);
  // The user id a sender names, as the gate reads it (0 none): what a note keeps of him.
  static int64_t SenderId(const std::string& sender);
  static std::string SenderOfId(int64_t id);
  // A member's message heard at position and held through a loss, which a rebuild took
  // from its place in the record as `taken` (its sender's gate judged it): a later
  // rebuild takes it alike.
  void NoteTakenAtRebuild(int64_t position, const std::string& payload, const std::string& taken);
  // The message heard at position, found at a rebuild to be the teacher's own: taken whole.
  void NoteOwnAtRebuild(int64_t position, const std::string& payload);
  // The payloads of the own messages handed to an echoing channel and not heard back yet,
  // oldest first (what ResendUnrecorded weighs).
  std::vector<std::string> UnechoedPayloads();
  // Whether payload is one of those own messages (a message heard under the teacher's id
  // is his own only then, or when it is one of his marks).
  bool IsUnechoed(const std::string& payload);
  // How many of those own messages have payload's bytes.
  int UnechoedCopies(const std::string& payload);
  // Those of them that may still reach the room after what it relayed so far: none sent
  // before a message whose echo came back.
  std::vector<std::string> UnechoedOnTheirWay();
  // The oldest own message handed to an echoing channel and not heard back yet ("" none).
  std::string OldestUnechoed();
  // Moves on whenever those own messages change (one handed over, heard back, taken for the
  // rebuild's resend, or all forgotten): what is read from them holds while it stays.
  uint64_t UnechoedChanges() const { return unechoedChanges_.load(); }
  // Sends one command heartbeat at once on a channel that echoes and returns the payload
  // its echo carries ("" when no such channel took it): what the room sent before it
  // comes back first. Each such mark, and each heartbeat StartHeartbeat sends on such a
  // channel, carries a token drawn at random for it alone, so that only the teacher's
  // window can make its bytes before the service relayed them.
  std::string SendHeartbeatMark();
  // Whether payload is one of the marks sent and not heard back yet (the most recent
  // kMaxSentMarks); a mark heard is taken, with every one sent before it.
  bool TakeSentMark(const std::string& payload);
  // A new connection begins: the marks sent before it are no longer taken, and what is
  // handed over from now on is this connection's (ResendUnrecorded). A mark whose
  // echo a cut swallowed may still reach the room, and anyone may send its bytes back
  // afterwards (or the service hand over the echo it had in flight): only a mark sent on a
  // connection tells where that connection lies in the channel's record.
  void ForgetSentMarks();
  // Whether payload is a mark sent on an earlier connection and never heard back there
  // (the most recent kMaxSentMarks forgotten so), taken once: the echo the service had in
  // flight as that connection died, handed over late. His own, yet no anchor of any
  // connection; a second copy of its bytes is someone else's.
  bool TakeEarlierMark(const std::string& payload);
  // The marks sent and never heard back (the most recent kMaxSentMarks of each kind: lost
  // with a later one heard, of an earlier connection, of this one not heard yet): where the
  // channel's record holds one, that place holds nothing the window heard.
  std::vector<std::string> MarksNotHeardBack();
  static constexpr size_t kMaxSentMarks = 256;
  // A heartbeat with a fresh token, as a mark is: the pump ends each classroom message to a
  // channel that echoes with one, so that a member who repeats the teacher's bytes never
  // makes a message the teacher's window takes for its own (its receivers read the first
  // argument only, and a record's replay passes heartbeats over).
  static std::string OwnTagFrame();
  void OnRealParseDataFromCommandList(const LessonCommandList& commands, bool replay);
  // Judges, at its place in a replay, a move the rebuild left to it (kUnjudgedDuelMoveCode,
  // kSeatedMoveCode): taken as the move (51) when judge(args, seat, sender) says so (seat
  // -1: no sender known), left out otherwise and always without a judge. A seated move the
  // gate wrote carries its sender's id as a last text argument (the judge gets the move's
  // own arguments and the id apart): the seat is where he sat as the window judged it, and
  // his seat where the room placed his move may differ (a seat change of the teacher's the
  // room took before it, whose echo had not come). Outside a replay such a command is
  // nobody's.
  using ReplayMoveJudge =
      std::function<bool(const CommandArgList& args, int seat, const std::string& sender)>;
  // The seated move (kSeatedMoveCode) of `sender`'s move (51) judged by the gate.
  static LessonCommand SeatedMoveOf(int seat, const CommandArgList& args, const std::string& sender);
  void SetReplayMoveJudge(ReplayMoveJudge judge) { replayMoveJudge_ = std::move(judge); }
  bool IsPeerVersionSupported(int code, int detail) const;
  int GetPeerExchangeVersion() const { return peerExchangeVersion; }
  void SetPeerExchangeVersion(int version) { peerExchangeVersion = version; }
  int GetHighestReplayedVersion() const { return highestReplayedVersion; }
  void SetLocalCommandVersion(int version) { localCommandVersion_ = version; }

  // ---- whiteboard files and recovery ----
  void SetWBDataFiles(std::wstring teacherFile, std::wstring studentFile);
  void StartWBFileWriter();
  void FlushWBDataToFiles();
  bool WriteWBFile(const std::wstring& name, const std::string& data);
  std::string ReadWBFile(const std::wstring& name);
  void RecordReceivedMessage(int side, const std::string& message);
  void RecordOwnFrame(int side, const std::string& frame);
  void ResetWBDataFiles(std::string teacherData, std::string studentData);
  static bool SplitManualRecords(const std::string& data, bool flag,
                                 std::vector<WhiteboardRecord>* out);
  void ProvideRecoveryData(std::string tag);
  void UploadRecoveryFiles(const std::string& tag);
  void UploadRecoveryFile(const std::string& data, const std::string& side, const std::string& tag);
  void SetRecordStartMs(int64_t ms) { recordStartMs = ms; }
  int64_t GetRecordStartMs() const { return recordStartMs; }

  // ---- manuals ----
  // A lesson window's save of a board: its outcome, and only a save's, comes back as
  // SignalBoardChessUploadToManual. Folder ids are the library's 64-bit ids, kept whole
  // from the save dialog on.
  void UploadBoardCommands(bool currentBoard, int32_t boardNumber, std::wstring name,
                           int64_t folderId);
  // Reports an upload that did not reach the creation request (code, message); may run
  // on any thread. Success goes on as the creation request (addLessonResource).
  using UploadFailed = std::function<void(int code, std::wstring message)>;
  // The creation request's answer (code, message), for a caller that waits for it; the
  // library hears of it on its own.
  using UploadCreated = std::function<void(int code, std::wstring message)>;
  // Folder ids are the library's 64-bit ids.
  void UploadCommandList(int64_t folderId, std::string text, const LessonCommandList& commands,
                         std::wstring name, UploadFailed failed = nullptr,
                         UploadCreated created = nullptr);
  // False (and nothing appended) when the frames do not fit one record.
  static bool PackRecord(const std::string& frames, std::string* output);
  void UploadBoardFile(const std::string& content, std::wstring name, int64_t folderId,
                       std::string text, UploadFailed failed = nullptr,
                       UploadCreated created = nullptr);
  void FetchLessonManual(std::string url, std::string name);
  void AppendManualCommands(const std::string& payload, ChessCmdInfoVector* list);
  void FinishManualLoad(const std::string& url, const ChessCmdInfoVector& list,
                        const std::string& name);
  // Starts a rebuild's batch of manuals: every manual that commands load and the board
  // log does not keep, each URL once however often it was loaded, the latest loads first.
  // DownloadBatchManuals asks for them all at once, side by side, under one bound of
  // kRebuildManualSeconds on the replaceable clock for the whole batch: what has not come
  // by then is given up (its late answer dropped). The batch ends once, when every
  // download answered or its time is spent (SignalBatchDownloadChessManualSuccess).
  // skipLastMissed: what the last batch could not fetch is not asked for again (a sync
  // right after the one whose batch waited for it out).
  void CollectManualCommands(const LessonCommandList& commands, bool skipLastMissed = false);
  bool HasPendingManuals() const { return !manualUrlQueue.empty(); }
  // Downloads of the last batch that failed: no file, a file without a board, or no
  // answer in time.
  size_t MissedBatchManuals() const { return missedBatchManuals_; }
  // The manuals asked for whose answer the live load or the batch still waits for, by
  // URL (a download superseded, ended by a rebuild or given up at its bound is not).
  std::vector<std::string> ManualDownloadsUnderWay() const;
  static constexpr int kRebuildManualSeconds = 20;
  void DownloadBatchManuals();
  // A rebuild takes the boards over from a live manual load: its download is given up
  // (the rebuild's batch fetches the manual again where the record loads it), and each
  // message it held is judged now, once, with its sender (what the gate refuses noted at
  // its place), and left to the rebuild, which replays it at its place in the record; a
  // held message the record has no place for goes on as it came. False when no load ran.
  bool EndLiveManualLoad();
  void SetSkipManualFetch(bool skip) { skipManualFetch = skip; }
  bool IsHoldingIncoming() const { return holdIncoming; }
  size_t HeldMessageCount() const { return heldMessages.size(); }
  // Whether a manual's live hold left out a member's message (its sender kept) since this was
  // last asked: the channel record has it, and only a rebuild takes it.
  bool TakeLeftOutOfTheLoadsHold() {
    const bool leftOut = loadLeftOut_;
    loadLeftOut_ = false;
    return leftOut;
  }
  size_t HeldMessageBytes() const { return heldShares_.Bytes(); }

  // What the manager keeps on account of the other side at the most: messages held while
  // a manual loads, and records waiting for the whiteboard files. Past these a message or
  // a record is left out (and logged once), never kept.
  static constexpr size_t kMaxHeldMessageBytes = 8u << 20;
  static constexpr size_t kMaxHeldMessages = 4096;
  static constexpr size_t kMaxPendingRecordBytes = 16u << 20;
  // The share of the logs the lines caused by one side's messages may fill.
  static constexpr size_t kPeerLogCharsPerMinute = 32 * 1024;

  // ---- heartbeat and reconnect ----
  void StartHeartbeat();
  void StartHeartbeatCheck();
  void StopHeartbeat() { StopHeartbeatCheck(); }
  void StopHeartbeatCheck();
  void StartReconnectCountdown();
  void StopReconnectCountdown();
  bool OnChannelReceive(const std::string& message);
  void MarkOwnSideLost() { ownLost = true; }
  void MockHeartStop();
  void MockHeartStart();
  void OnHeartbeatTick();
  void OnHeartbeatCheckTick();
  void OnReconnectCountdownTick();

  // Test views of the state.
  std::string GetPendingSend();
  std::string GetRecordData(int side);
  int GetReconnectSeconds() const { return reconnectSeconds; }
  bool IsLost(DisconnectUser side) const { return side == kDisconnectSelf ? ownLost : peerLost; }
  int GetRecoveryResponseCount() const { return recoveryResponseCount; }

  // Set by the lesson windows when they initialise.
  std::atomic<int32_t> lessonKind{0};
  std::atomic<int32_t> transportForm{kTransportBase64};

 signals:
  // An echo of the teacher's own new board or game command (its start, pause, going on or
  // end) entered the board log, with the rest of its message.
  void SignalOwnGameEchoed();
  void OnNotifyChangeBoardType(int, int);
  void OnNotifyCreateNewBoard(int);
  void OnNotifyStuMoveQiZi(ChessCmdInfo);
  void OnNotifyStuRecvCourseStart(uint64_t);
  void sendStuDrawCommand(std::list<DrawOpInfo>);
  void sendTeaDrawCommand(std::list<DrawOpInfo>);
  void sendStuChangePage(int, int);
  void sendStuUploadImage(std::string);
  void sendTeaChangePage(int, int);
  void sendEndCourse(uint64_t);
  void OnNotifyStuChangeBoardType();
  void SignalStuChangeBalance();
  void SignalStuDisconnectedWithServer(uint64_t);
  void SignalResponseRecoveryData(std::string, std::string);
  void SignalBoardChessUploadToManual(int, std::wstring);
  void SignalUserDisconnect(DisconnectUser);
  void SignalUserReconnectSuccess(DisconnectUser);
  void SignalReconnectTimeout();
  void SignalUpdateReconnectCountdown(int);
  void SignalReconnectSendDataSucc();
  void SignalReconnectStartSendData();
  void SignalExchangePeerVersion(int);
  void SignalStuHandsUpSpeak(std::string, int);
  void SignalTeaAddCancelStuChess(std::string, int, int, std::string, std::string);
  void SignalTeaStartPauseStuChess(int);
  void SignalTeaAllowForbidStuSpeak(std::string, int);
  void SignalTeaExchangeStuChess();
  void SignalPeerAppStatusChange(int);
  void SignalGetTeaChessManual(std::string, std::string, std::string);
  void SignalInitTeaChessManual(int);
  // A live load of his own manual began to hold the room's messages for its file; its end
  // is SignalInitTeaChessManual.
  void SignalLiveManualLoadBegan();
  void SignalBatchGetTeaChessManual(std::string, std::string);
  void SignalBatchDownloadChessManualSuccess();
  void SignalTeaUpdateMarkIcon(int, int, int);
  void SignalChangeBoardTypeAndClearDraws(int);
  void SignalResetTeaDrawPenColor(std::list<DrawOpInfo>);
  void OnNotifyTeaStartCourse(uint64_t, time_t);

 public slots:
  void SlotAgoraMessageChannelReceive(std::string channel, std::string account, uint32_t uid,
                                      std::string message);
  void SlotResponseRecoveryData(std::string url, std::string tag);
  void SlotGetTeaChessManual(std::string url, std::string localPath, std::string name);
  void SlotBatchGetTeaChessManual(std::string url, std::string localPath);

 private:
  CommandManager();
  ~CommandManager() override;

  int64_t NowMs() const;
  int64_t UserId() const;
  std::wstring LessonFolder() const;
  void SendNow(const std::string& text);
  // Sends a fresh mark on channel and keeps it; its payload ("" when the channel refused).
  std::string SendMark(BaseDataChannel* channel);
  // Cancels flag, then runs tick every periodUs on the task thread until flag is cancelled.
  void StartRepeating(nbase::WeakCallbackFlag& flag, int thread, int64_t periodUs,
                      void (CommandManager::*tick)());
  void ProcessReceivedData(const HeardLessonMessage& message);
  // A heard message decoded: the one-to-one lesson's heartbeat watch, the hold, or the
  // dispatch (ProcessReceivedCommands).
  void TakeReceivedCommands(HeardLessonMessage heard, LessonCommandList commands);
  void ProcessReceivedCommands(const HeardLessonMessage& message, LessonCommandList commands);
  // Leaves out what the gate refuses of another member's commands (one log line a
  // message); true when a rebuild must not take them as the record holds them: it refused
  // any, or a move of a student the room knows is among them. *forRebuild: what a rebuild
  // takes of them, in order (the kept ones, and a move of a seated student or of one seated
  // nowhere, kept or refused, left to the replay under its seat's code).
  bool GatePeerCommands(const std::string& sender, LessonCommandList* commands,
                        LessonCommandList* forRebuild);
  // Fetches url as manual download number `download`: its answer comes once to
  // OnManualDownloadAnswer on the UI thread.
  void FetchManualFile(uint64_t download, const std::string& url, const std::string& name);
  // Runs timeUp (a weak callback of the manager) kRebuildManualSeconds from now on the
  // replaceable clock, unless timer is cancelled first; cancels what timer ran before.
  void ArmManualTimer(nbase::WeakCallbackFlag& timer, std::function<void()> timeUp);
  // Hands the answer of a manual download to the load or the batch that asked for it; one
  // asked for by nobody any more (given up, superseded, of an earlier batch) is dropped.
  void OnManualDownloadAnswer(uint64_t download, const std::string& url, const std::string& name,
                              const std::string& localPath, bool timedOut);
  // The batch's time is spent: what has not come counts as failed and the batch ends.
  void OnBatchTimeUp(uint64_t serial);
  void EndBatch();
  // Leaves out what the gate refuses of a member's message and notes at its place what
  // a rebuild takes of it; true when that is not the message as it came.
  bool JudgeMemberMessage(const HeardLessonMessage& message, LessonCommandList* commands);
  // Lets the held messages go, in order; a held 71 that starts another download holds the
  // rest again.
  void ReleaseHeldMessages();
  // The heartbeat and board-sync part of receipt; true when the message was a heartbeat.
  bool OnChannelCommands(const LessonCommandList& commands);
  LogBudget* PeerLogBudget(int fromPeer);
  std::vector<HeardLessonMessage> TakeHeldMessages();
  void DispatchOne(const LessonCommand& command, bool replay, std::list<DrawOpInfo>* stu,
                   std::list<DrawOpInfo>* tea);
  void AppendRecord(int side, const std::string& payload);
  // Runs emitter (a signal's emission) on the UI thread: at once there, queued from others.
  void EmitOnUiThread(std::function<void()> emitter);
  bool LoadManualFile(const std::string& localPath, ChessCmdInfoVector* list);

  CommandManagerServices services_;
  CommandBoardLog* boardLog_ = nullptr;
  int localCommandVersion_ = 14;

  std::atomic<int64_t> recordStartMs{0};
  std::mutex sendLock;
  std::mutex pendingLock;
  std::recursive_mutex recordLock;
  std::string pendingSend;
  std::wstring teacherRecordFile, studentRecordFile;
  std::string teacherRecordData, studentRecordData;
  nbase::WeakCallbackFlag sendPumpTimer;
  nbase::WeakCallbackFlag recordWriterTimer;
  nbase::WeakCallbackFlag heartbeatTimer;
  nbase::WeakCallbackFlag reconnectTimer;
  std::atomic<int32_t> ownMissCount{0}, peerMissCount{0}, reconnectSeconds{0};
  std::atomic<bool> ownLost{false}, peerLost{false};
  // A probe the watch posted to the UI thread has not run yet; the busy state was logged.
  std::atomic<bool> uiProbePending{false}, uiBusyNoted{false};
  std::atomic<int32_t> recoveryResponseCount{0};
  std::atomic<bool> receiveStopped{false};
  nbase::WeakCallbackFlag boardSyncTimer;
  bool holdIncoming = false;
  // Held messages keep whether they came from the peer, so a released echo stays an echo,
  // and who sent them, so the gate judges them when they are let go.
  std::vector<HeardLessonMessage> heldMessages;
  // The rest of a message whose command began a manual's live load: it waits for the
  // manual's board ahead of the held messages, as the room has them. Its message's place in
  // the record (-1 none) and whether it was the teacher's own echo.
  struct HeldRest {
    LessonCommandList commands;
    int64_t position = -1;
    bool own = false;
  };
  HeldRest heldRest_;
  // The message ProcessReceivedCommands hands on, while it does.
  int64_t dispatchPosition_ = -1;
  bool dispatchOwn_ = false;
  // An echo of his own new board or game command entered the log since the window was last
  // told. Told once what the echo carried is all in the log (a new board held behind a
  // manual's load enters it only with the rest of its message), so that the window reads
  // the board's mode, its game and its turn as they stand after the whole message.
  bool ownGameLogged_ = false;
  void TellOwnGameLogged();
  // Dispatches a held rest, if any.
  void DispatchHeldRest();
  // Own messages handed to an echoing channel and not heard back yet, oldest first, as
  // their Base64 payloads (what the channel record keeps of a message), each with the
  // connection it was handed to (what reached the room of one connection's is its front,
  // while a later connection's may reach it past what an earlier one lost); guarded by
  // pendingLock.
  struct Unechoed {
    std::string payload;
    uint64_t connection = 0;
    // A message sent after it came back: it is kept for the rebuild's resend alone.
    bool passed = false;
  };
  std::deque<Unechoed> unechoed_;
  // Those of them a rebuild found in the record (none passed), oldest first, until it ends;
  // guarded by pendingLock and bounded as they are.
  std::deque<std::string> recordedOnTheirWay_;
  size_t recordedOnTheirWayBytes_ = 0;
  std::atomic<uint64_t> unechoedChanges_{0};
  uint64_t sendConnection_ = 0;
  size_t unechoedBytes_ = 0;
  bool unechoedOverflowLogged_ = false;
  void KeepUnechoedLocked(const std::string& frames);
  // Forgets the kept message whose echo payload is (with forget); returns those kept before
  // it that count as on their way no more from now on (their echo lost), oldest first.
  std::vector<std::string> ForgetEchoed(const std::string& payload, bool forget = true);
  // The commands of kept payloads, in order.
  LessonCommandList KeptCommands(const std::vector<std::string>& payloads);
  // The marks sent and not heard back yet, oldest first.
  std::mutex marksLock_;
  std::deque<std::string> sentMarks_;
  std::deque<std::string> earlierMarks_;
  std::deque<std::string> lostMarks_;
  PeerCommandGate peerGate_;
  RefusedMoveSeat refusedMoveSeat_;
  HoldClaimOf holdClaimOf_;
  OwnCommandsWatch ownCommandsWatch_;
  BeforeOwnBoardCommand beforeOwnBoardCommand_;
  // What an echo of his dispatches (`dispatched`, in the order of `echoed`, the echo's
  // commands), with those of the noted commands (DrawAtTheirEchoes) it carries in their
  // places.
  LessonCommandList WithDrawingsAtEcho(const LessonCommandList& echoed, const LessonCommandList& dispatched);
  std::deque<LessonCommand> drawAtEchoes_;
  HoldClaim ClaimOf(const HeardLessonMessage& message) const;
  ReplayMoveJudge replayMoveJudge_;
  size_t refusedPeerCommands_ = 0;
  HeardPlaces heard_;
  HeldShares heldShares_{kMaxHeldMessages, kMaxHeldMessageBytes};
  bool heldOverflowLogged_ = false;
  bool loadLeftOut_ = false;
  bool recordOverflowLogged_[2] = {false, false};
  std::unique_ptr<LogBudget> peerLogBudgets_[2];
  int32_t peerExchangeVersion = 0;
  int32_t highestReplayedVersion = 0;
  bool skipManualFetch = false;
  std::list<std::string> manualUrlQueue;
  // Every manual download has its own number, never used again: only the load or the
  // batch that holds a download's number takes its answer.
  uint64_t manualDownloads_ = 0;
  // The live load's download (0 none), its URL and its time.
  uint64_t liveManualDownload_ = 0;
  std::string liveManualUrl_;
  nbase::WeakCallbackFlag liveManualTimer_;
  // The rebuild's batch of manuals: its downloads under way (number to URL), whether it
  // runs, its number (a time-up of an earlier batch ends nothing), how many failed, and
  // its one time bound.
  std::map<uint64_t, std::string> batchDownloads_;
  bool batchRunning_ = false;
  uint64_t batchSerial_ = 0;
  size_t missedBatchManuals_ = 0;
  // The manuals the last batch asked for that did not come.
  std::set<std::string> lastBatchMissed_;
  nbase::WeakCallbackFlag manualBatchTimer_;
};

// Registers the records of CommandManager's queued signals.
void RegisterCommandManagerMetaTypes();

Q_DECLARE_METATYPE(DisconnectUser)
