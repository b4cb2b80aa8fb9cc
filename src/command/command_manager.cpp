// The command manager's object, send pump, board synchronisation and receive path.
#include "command/command_manager.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "base/base_thread_manager.h"
#include "base/encoding_util.h"
#include "base/string_util.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "channel/channel_meta_types.h"
#include "channel/class_manager.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_board_log.h"
#include "common/app_data_folder.h"
#include "common/log.h"
#include "common/meta_types.h"

namespace {

constexpr int64_t kSendPumpPeriodUs = 180000;
constexpr int64_t kBoardSyncPeriodUs = 5000000;
constexpr int kBoardSyncCode = 60;

}  // namespace

void RegisterCommandManagerMetaTypes() {
  RegisterMetaTypes();
  RegisterChannelMetaTypes();
  RegisterCommandMetaTypes();
  qRegisterMetaType<DisconnectUser>("DisconnectUser");
  qRegisterMetaType<ChessCmdInfo>("ChessCmdInfo");
  qRegisterMetaType<std::list<DrawOpInfo>>("std::list<DrawOpInfo>");
  qRegisterMetaType<std::wstring>("std::wstring");
}

CommandManager* CommandManager::GetInstance() {
  static CommandManager instance;
  return &instance;
}

CommandManager::CommandManager() {
  RegisterCommandManagerMetaTypes();
  for (int side = 0; side < 2; ++side) {
    peerLogBudgets_[side] = std::make_unique<LogBudget>(
        side == 0 ? L"the own side's echoed messages" : L"the other side's messages",
        kPeerLogCharsPerMinute, [this] { return NowMs(); });
  }
  connect(this, &CommandManager::SignalResponseRecoveryData, this,
          &CommandManager::SlotResponseRecoveryData);
  connect(this, &CommandManager::SignalGetTeaChessManual, this,
          &CommandManager::SlotGetTeaChessManual);
  connect(this, &CommandManager::SignalBatchGetTeaChessManual, this,
          &CommandManager::SlotBatchGetTeaChessManual);
  connect(ClassManager::GetInstance(), &ClassManager::SignalAgoraMessageChannelReceive, this,
          &CommandManager::SlotAgoraMessageChannelReceive);
}

CommandManager::~CommandManager() {
  sendPumpTimer.Cancel();
  recordWriterTimer.Cancel();
  heartbeatTimer.Cancel();
  reconnectTimer.Cancel();
  boardSyncTimer.Cancel();
}

void CommandManager::SetServices(CommandManagerServices services) {
  services_ = std::move(services);
}

void CommandManager::SetBoardLog(CommandBoardLog* log) { boardLog_ = log; }

int64_t CommandManager::NowMs() const {
  if (services_.nowMs) return services_.nowMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t CommandManager::UserId() const { return services_.userId ? services_.userId() : 0; }

std::wstring CommandManager::LessonFolder() const { return GetLessonTempFolder(); }

// ---- frames ----

void CommandManager::EncodeFrame(int code, const CommandArgList& args, std::string* out) {
  ::EncodeFrame(code, args, out);
}

bool CommandManager::ParseCommandFrames(const std::string& message, LessonCommandList* out) {
  std::string error;
  if (!ParsePeerMessage(message, transportForm, out, &error)) {
    LOG_WAR(L"CommandManager::ParseCommandFrames dropped a message: {0}") << error;
    return false;
  }
  return true;
}

int CommandManager::ParseFrame(const std::string& frame, CommandArgList* args) {
  return ::ParseFrame(frame, args);
}

void CommandManager::ParseRecoveryFrames(const std::string& data, LessonCommandList* out) {
  std::string error;
  if (!::ParseRecoveryFrames(data, out, &error)) {
    LOG_WAR(L"CommandManager::ParseRecoveryFrames dropped a record: {0}") << error;
  }
}

bool CommandManager::SplitManualRecords(const std::string& data, bool flag,
                                        std::vector<WhiteboardRecord>* out) {
  std::vector<RecordSplitFault> faults;
  const bool clean = ::SplitManualRecords(data, flag, out, &faults);
  for (const RecordSplitFault& fault : faults) {
    LOG_WAR(L"CommandManager::SplitManualRecords at byte {0}: {1}")
        << static_cast<int64_t>(fault.offset) << fault.reason;
  }
  return clean;
}

// ---- sending ----

void CommandManager::SendCommand(int code, const CommandArgList& args, bool recordOnly) {
  if (recordOnly) {
    std::string frame;
    ::EncodeFrame(code, args, &frame);
    RecordOwnFrame(0, frame);
    return;
  }
  // A move is the board's own: the board sends its waiting click ahead of it itself (and
  // ahead of its clear, which it has done when the clear goes out).
  if (beforeOwnBoardCommand_ && ChessCommandManager::IsBoardCommand(code) && code != 46 && code != 51)
    beforeOwnBoardCommand_();
  if (boardLog_) boardLog_->QueueOwnCommand(code, args);
  if (ownCommandsWatch_) ownCommandsWatch_({{code, args}}, false);
  // What a rebuild sent again goes out ahead of every click after it, so the room takes this
  // board after those drawings: his click took them off his board, and their echoes, which
  // may come after it, draw them (or take his later ones away) no more.
  if (TakesTheDrawingsAway(code)) drawAtEchoes_.clear();
  SendUnloggedCommand(code, args);
}

void CommandManager::SendUnloggedCommand(int code, const CommandArgList& args) {
  std::lock_guard<std::mutex> send(sendLock);
  std::string frame;
  ::EncodeFrame(code, args, &frame);
  std::lock_guard<std::mutex> pending(pendingLock);
  pendingSend.append(frame);
}

void CommandManager::StartRepeating(nbase::WeakCallbackFlag& flag, int thread, int64_t periodUs,
                                    void (CommandManager::*tick)()) {
  flag.Cancel();
  std::function<void()> run = [this, tick] { (this->*tick)(); };
  PostRepeatedTask(thread, flag.ToWeakCallback(run), nbase::TimeDelta(periodUs));
}

void CommandManager::StartSendPump() {
  StartRepeating(sendPumpTimer, kThreadUiHelper, kSendPumpPeriodUs,
                 &CommandManager::OnSendPumpTick);
}

void CommandManager::OnSendPumpTick() {
  std::lock_guard<std::mutex> send(sendLock);
  std::shared_ptr<BaseDataChannel> channel = LessonChannelHolder::GetInstance()->GetDataChannel();
  if (!channel) return;  // the frames wait for a tick that finds a channel
  std::string frames;
  {
    std::lock_guard<std::mutex> pending(pendingLock);
    if (pendingSend.empty()) return;
    frames.swap(pendingSend);
  }
  // In a one-to-one lesson a message that holds a heartbeat is taken as the heartbeat
  // alone, so only the classroom's messages carry the tag.
  if (lessonKind != 0 && channel->EchoesOwnMessages()) frames += OwnTagFrame();
  // Handed over once: channels never queue. On a channel that echoes, the message is kept
  // until it comes back, sent or not: a cut not noticed yet takes it either way.
  const std::string message = EncodeMessage(frames, transportForm, UserId());
  if (channel->EchoesOwnMessages()) {
    std::lock_guard<std::mutex> pending(pendingLock);
    KeepUnechoedLocked(frames);
  }
  if (!channel->SendData(channel->GetChannelName(), message)) return;
  // A channel that never returns the sender's own messages gets its echo here, once the
  // message has left: the board log takes the teacher's own commands and the whiteboard
  // records the teacher's side as the echo of any other channel would give them.
  if (!channel->EchoesOwnMessages())
    ToWeakCallback([this, message] { ParseReceivedData(0, message); })();
}

void CommandManager::KeepUnechoedLocked(const std::string& frames) {
  std::string payload = EncodeMessage(frames, transportForm == kTransportRaw ? kTransportRaw
                                                                             : kTransportBase64,
                                      0);
  while (!unechoed_.empty() && (unechoed_.size() >= kMaxUnechoedMessages ||
                                unechoedBytes_ + payload.size() > kMaxUnechoedBytes)) {
    if (!unechoedOverflowLogged_) {
      unechoedOverflowLogged_ = true;
      LOG_WAR(L"CommandManager: {0} sent messages wait for their echo; the oldest are forgotten")
          << static_cast<int64_t>(unechoed_.size());
    }
    unechoedBytes_ -= unechoed_.front().payload.size();
    unechoed_.pop_front();
  }
  unechoedBytes_ += payload.size();
  unechoed_.push_back({std::move(payload), sendConnection_});
  ++unechoedChanges_;
}

std::vector<std::string> CommandManager::ForgetEchoed(const std::string& payload, bool forget) {
  std::lock_guard<std::mutex> pending(pendingLock);
  std::vector<std::string> passed;
  // The channel returns messages in the order they were sent: the echo is the oldest kept
  // one, unless an earlier one was lost on the way.
  for (auto it = unechoed_.begin(); it != unechoed_.end(); ++it) {
    if (it->payload != payload) continue;
    // What was sent before it and is still kept is not on its way any more: the room took it
    // before this one (its echo lost) or never will (a rebuild sends it again). Until a
    // rebuild reads the record, the room's order has it before this one.
    for (auto earlier = unechoed_.begin(); earlier != it; ++earlier) {
      if (!earlier->passed) passed.push_back(earlier->payload);
      earlier->passed = true;
    }
    if (!forget) return passed;
    unechoedBytes_ -= it->payload.size();
    unechoed_.erase(it);
    ++unechoedChanges_;
    return passed;
  }
  return passed;
}

size_t CommandManager::UnechoedCount() {
  std::lock_guard<std::mutex> pending(pendingLock);
  return unechoed_.size();
}

std::vector<std::string> CommandManager::UnechoedPayloads() {
  std::lock_guard<std::mutex> pending(pendingLock);
  std::vector<std::string> payloads;
  payloads.reserve(unechoed_.size());
  for (const Unechoed& kept : unechoed_) payloads.push_back(kept.payload);
  return payloads;
}

std::vector<std::string> CommandManager::UnechoedOnTheirWay() {
  std::lock_guard<std::mutex> pending(pendingLock);
  std::vector<std::string> payloads;
  for (const Unechoed& kept : unechoed_)
    if (!kept.passed) payloads.push_back(kept.payload);
  return payloads;
}

std::string CommandManager::OldestUnechoed() {
  std::lock_guard<std::mutex> pending(pendingLock);
  return unechoed_.empty() ? std::string() : unechoed_.front().payload;
}

bool CommandManager::IsUnechoed(const std::string& payload) { return UnechoedCopies(payload) > 0; }

int CommandManager::UnechoedCopies(const std::string& payload) {
  std::lock_guard<std::mutex> pending(pendingLock);
  return static_cast<int>(std::count_if(unechoed_.begin(), unechoed_.end(),
                                        [&](const Unechoed& kept) { return kept.payload == payload; }));
}

size_t CommandManager::ResendUnrecorded(const std::vector<std::string>& recordedSinceCut,
                                        LessonCommandList* resentCommands) {
  std::deque<Unechoed> kept;
  uint64_t current = 0;
  {
    std::lock_guard<std::mutex> pending(pendingLock);
    kept.swap(unechoed_);
    unechoedBytes_ = 0;
    ++unechoedChanges_;
    current = sendConnection_;
  }
  if (kept.empty()) return 0;
  // Matched in order, each recorded message once: a message sent again with the same bytes
  // (a speaking right given twice, a stone retaken on its point) is recorded only where
  // the service has it a second time. One connection delivers in order, so what reached
  // the service of what was handed to it is its longest front (taken greedily); a later
  // connection's messages come after it, and may have reached the room past what an
  // earlier one lost.
  std::vector<bool> reached(kept.size(), false);
  size_t next = 0;  // the first recorded message not matched yet
  for (size_t i = 0; i < kept.size();) {
    size_t end = i;
    while (end < kept.size() && kept[end].connection == kept[i].connection) ++end;
    for (size_t at = next; i < end && at < recordedSinceCut.size(); ++at) {
      if (recordedSinceCut[at] != kept[i].payload) continue;
      reached[i++] = true;
      next = at + 1;
    }
    i = end;
  }
  // What the connection this sync began on carried and the record lacks had not reached the
  // service when the record was taken: that connection still stands, so it is on its way
  // (or its echo lost), not lost, and sent again it would be in the room twice. It waits
  // for its echo as before; should the connection die or its echo never come, the next
  // sync weighs it against its own record. One that passed is the room's already: a later
  // one's echo came on the same connection.
  std::vector<bool> onItsWay(kept.size(), false);
  for (size_t i = 0; i < kept.size(); ++i)
    if (!reached[i] && kept[i].connection == current) {
      onItsWay[i] = !kept[i].passed;
      reached[i] = kept[i].passed;
    }
  {
    std::lock_guard<std::mutex> pending(pendingLock);
    std::deque<Unechoed> sentSince;
    sentSince.swap(unechoed_);
    unechoedBytes_ = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
      if (!onItsWay[i]) continue;
      unechoedBytes_ += kept[i].payload.size();
      unechoed_.push_back(kept[i]);
    }
    for (Unechoed& later : sentSince) {
      unechoedBytes_ += later.payload.size();
      unechoed_.push_back(std::move(later));
    }
    for (size_t i = 0; i < kept.size(); ++i) {
      // One that passed is the room's already (taken at a later echo).
      if (!reached[i] || kept[i].passed) continue;
      recordedOnTheirWayBytes_ += kept[i].payload.size();
      recordedOnTheirWay_.push_back(std::move(kept[i].payload));
    }
    // A rebuild a loss interrupts keeps them for the next one: bounded as the kept ones.
    while (recordedOnTheirWay_.size() > kMaxUnechoedMessages ||
           recordedOnTheirWayBytes_ > kMaxUnechoedBytes) {
      recordedOnTheirWayBytes_ -= recordedOnTheirWay_.front().size();
      recordedOnTheirWay_.pop_front();
    }
  }
  std::string frames;
  size_t resent = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (reached[i] || onItsWay[i]) continue;
    std::string bytes;
    if (transportForm == kTransportRaw) {
      bytes = kept[i].payload;
    } else if (!Base64Decode(kept[i].payload, &bytes)) {
      continue;
    }
    frames += bytes;
    ++resent;
  }
  if (resent == 0) return 0;
  if (resentCommands && !ParseFrameBytes(frames, resentCommands)) resentCommands->clear();
  LOG_WAR(L"CommandManager: {0} sent messages are not in the channel record; sending them again")
      << static_cast<int64_t>(resent);
  std::lock_guard<std::mutex> send(sendLock);
  std::lock_guard<std::mutex> pending(pendingLock);
  // Ahead of what was queued since: the room hears the lesson in the order it was taught.
  pendingSend.insert(0, frames);
  return resent;
}

void CommandManager::DrawAtTheirEchoes(LessonCommandList commands) {
  drawAtEchoes_.assign(std::make_move_iterator(commands.begin()), std::make_move_iterator(commands.end()));
  // Bounded as the messages kept for their echo.
  while (drawAtEchoes_.size() > kMaxDrawnAtEchoes) drawAtEchoes_.pop_front();
}

LessonCommandList CommandManager::WithDrawingsAtEcho(const LessonCommandList& echoed,
                                                     const LessonCommandList& dispatched) {
  LessonCommandList out;
  size_t next = 0;  // the next of `dispatched`, which keeps the echo's order
  for (const LessonCommand& command : echoed) {
    const bool dispatchedHere = next < dispatched.size() && dispatched[next] == command;
    auto match = std::find_if(drawAtEchoes_.begin(), drawAtEchoes_.end(),
                              [&](const LessonCommand& noted) { return noted == command; });
    if (match == drawAtEchoes_.end()) {
      if (dispatchedHere) out.push_back(dispatched[next++]);
      continue;
    }
    // (with those noted before it, whose echo was lost: the room took them ahead of it)
    for (auto it = drawAtEchoes_.begin(); it != std::next(match); ++it) {
      const bool board = boardLog_ && boardLog_->IsBoardCommand(it->code);
      if (it == match && dispatchedHere) out.push_back(dispatched[next++]);
      else if (!board) out.push_back(*it);
      if (board) out.push_back(LessonCommand{kClearDrawingsCode, {}});
    }
    drawAtEchoes_.erase(drawAtEchoes_.begin(), std::next(match));
  }
  while (next < dispatched.size()) out.push_back(dispatched[next++]);
  return out;
}

void CommandManager::RebuildTookTheRecord() {
  std::lock_guard<std::mutex> pending(pendingLock);
  recordedOnTheirWay_.clear();
  recordedOnTheirWayBytes_ = 0;
}

void CommandManager::StartBoardSyncTimer() {
  StartRepeating(boardSyncTimer, kThreadApi, kBoardSyncPeriodUs, &CommandManager::OnBoardSyncTick);
}

void CommandManager::SendNow(const std::string& text) {
  std::shared_ptr<BaseDataChannel> channel = LessonChannelHolder::GetInstance()->GetDataChannel();
  if (channel) channel->SendData(channel->GetChannelName(), text);
}

void CommandManager::OnBoardSyncTick() {
  std::string frame;
  ::EncodeFrame(kBoardSyncCode, {}, &frame);
  SendNow(EncodeMessage(frame, kTransportBase64, 0));
}

void CommandManager::StopTimers() {
  sendPumpTimer.Cancel();
  recordWriterTimer.Cancel();
  boardSyncTimer.Cancel();
}

void CommandManager::Reset() {
  skipManualFetch = false;
  drawAtEchoes_.clear();
  manualUrlQueue.clear();
  highestReplayedVersion = 0;
  peerExchangeVersion = 0;
  receiveStopped = false;
  recordStartMs = 0;
  lessonKind = 0;
  transportForm = kTransportBase64;
  {
    std::lock_guard<std::mutex> send(sendLock);
    std::lock_guard<std::mutex> pending(pendingLock);
    pendingSend.clear();
  }
  {
    std::lock_guard<std::recursive_mutex> record(recordLock);
    teacherRecordFile.clear();
    studentRecordFile.clear();
    teacherRecordData.clear();
    studentRecordData.clear();
  }
  ownLost = false;
  peerLost = false;
  ownMissCount = 0;
  peerMissCount = 0;
  reconnectTimer.Cancel();
  holdIncoming = false;
  heldMessages.clear();
  heldRest_ = HeldRest();
  {
    std::lock_guard<std::mutex> pending(pendingLock);
    unechoed_.clear();
    unechoedBytes_ = 0;
    ++unechoedChanges_;
    unechoedOverflowLogged_ = false;
    recordedOnTheirWay_.clear();
    recordedOnTheirWayBytes_ = 0;
  }
  {
    std::lock_guard<std::mutex> lock(marksLock_);
    sentMarks_.clear();
    earlierMarks_.clear();
    lostMarks_.clear();
  }
  refusedPeerCommands_ = 0;
  heard_.Clear();
  liveManualDownload_ = 0;
  liveManualTimer_.Cancel();
  batchDownloads_.clear();
  batchRunning_ = false;
  ++batchSerial_;
  missedBatchManuals_ = 0;
  lastBatchMissed_.clear();
  manualBatchTimer_.Cancel();
  heldShares_.Clear();
  heldOverflowLogged_ = false;
  loadLeftOut_ = false;
  recordOverflowLogged_[0] = recordOverflowLogged_[1] = false;
  for (auto& budget : peerLogBudgets_) budget->Reset();
}

LessonCommandList CommandManager::QueuedCommands() {
  std::string frames;
  {
    std::lock_guard<std::mutex> pending(pendingLock);
    frames = pendingSend;
  }
  LessonCommandList commands;
  if (!ParseFrameBytes(frames, &commands)) commands.clear();
  return commands;
}

LessonCommandList CommandManager::OwnCommandsInFlight() {
  LessonCommandList own;
  auto append = [&own](const LessonCommandList& commands) {
    own.insert(own.end(), commands.begin(), commands.end());
  };
  if (heldRest_.own) append(heldRest_.commands);
  for (const HeardLessonMessage& held : heldMessages) {
    LessonCommandList commands;
    if (held.fromPeer == 0 && ParseCommandFrames(held.payload, &commands)) append(commands);
  }
  std::vector<std::string> recorded;
  {
    std::lock_guard<std::mutex> pending(pendingLock);
    recorded.assign(recordedOnTheirWay_.begin(), recordedOnTheirWay_.end());
  }
  append(KeptCommands(recorded));
  append(KeptCommands(UnechoedOnTheirWay()));
  append(QueuedCommands());
  return own;
}

LessonCommandList CommandManager::KeptCommands(const std::vector<std::string>& payloads) {
  // Kept in the form KeepUnechoedLocked gives them.
  const int kept = transportForm == kTransportRaw ? kTransportRaw : kTransportBase64;
  LessonCommandList all;
  for (const std::string& payload : payloads) {
    LessonCommandList commands;
    std::string error;
    if (ParsePeerMessage(payload, kept, &commands, &error)) all.insert(all.end(), commands.begin(), commands.end());
  }
  return all;
}

std::string CommandManager::GetPendingSend() {
  std::lock_guard<std::mutex> pending(pendingLock);
  return pendingSend;
}

// ---- receiving ----

void CommandManager::SlotAgoraMessageChannelReceive(std::string, std::string account, uint32_t,
                                                    std::string message) {
  ClassManager::GetInstance()->TakeInbound(message.size());
  const std::string own = services_.agoraAccount ? services_.agoraAccount() : std::string();
  ParseReceivedData(account != own ? 1 : 0, std::move(message));
}

LogBudget* CommandManager::PeerLogBudget(int fromPeer) {
  return peerLogBudgets_[fromPeer == 0 ? 0 : 1].get();
}

void CommandManager::ParseReceivedData(int fromPeer, std::string message, std::string sender,
                                       int64_t position) {
  // Whatever the other side sends, the lines it causes fill no more than its share.
  LogBudgetScope budget(PeerLogBudget(fromPeer));
  heard_.NoteHeard(position, message, fromPeer == 0);
  // A member's message the live path drops unjudged is left out of a rebuild as well.
  auto dropped = [this, fromPeer, position] {
    if (fromPeer != 0) heard_.NoteTaken(position, std::string());
  };
  if (message.empty()) return;
  if (receiveStopped) {
    dropped();
    return;
  }
  if (fromPeer == 0) {
    // His messages sent before this one whose echo was lost are taken where the room's
    // order has them, ahead of this one, as their echoes would have been: what the window
    // shows of the room (the members' states, the board, the duel's game) counts them
    // there, not among those on their way (which they are no longer), nor nowhere.
    // (this one still on its way meanwhile: what reads the room's state while they are
    // taken finds it there, not nowhere)
    for (const std::string& payload : ForgetEchoed(message, false)) {
      LessonCommandList passed = KeptCommands({payload});
      if (!passed.empty()) TakeReceivedCommands({0, sender, payload, -1}, std::move(passed));
    }
    ForgetEchoed(message);
  }
  LessonCommandList commands;
  // Decoded once: the heartbeat watch, the hold and the dispatch share the list.
  if (!ParseCommandFrames(message, &commands)) {
    dropped();
    return;
  }
  TakeReceivedCommands({fromPeer, std::move(sender), std::move(message), position}, std::move(commands));
}

void CommandManager::TakeReceivedCommands(HeardLessonMessage heard, LessonCommandList commands) {
  const int fromPeer = heard.fromPeer;
  const int64_t position = heard.position;
  auto dropped = [this, fromPeer, position] {
    if (fromPeer != 0) heard_.NoteTaken(position, std::string());
  };
  const std::string& sender = heard.sender;
  const std::string& message = heard.payload;
  // In a one-to-one lesson every data path feeds the heartbeat watch, so a lesson over
  // the IM session or the own server is not declared lost while the peer is there.
  if (lessonKind == 0 && OnChannelCommands(commands)) return;
  if (holdIncoming) {
    const HoldClaim claim = ClaimOf({fromPeer, sender, message, position});
    if (!heldShares_.Admit(claim, message.size())) {
      if (!heldOverflowLogged_ && !claim.heartbeatsOnly) {
        heldOverflowLogged_ = true;
        LOG_WAR(L"CommandManager: {0} messages ({1} bytes) wait for a manual; more of {2} are "
                L"left out")
            << static_cast<int64_t>(heldMessages.size())
            << static_cast<int64_t>(heldShares_.Bytes()) << BoundedExcerpt(sender, 24);
      }
      // Its sender is kept: a rebuild takes the record's copy as the gate takes it from him.
      if (fromPeer != 0 && !claim.nothingToTake && position >= 0) {
        heard_.NoteLeftOutSender(position, SenderId(sender));
        loadLeftOut_ = true;
      }
      dropped();
      return;
    }
    heldMessages.push_back(std::move(heard));
    return;
  }
  ProcessReceivedCommands(heard, std::move(commands));
}

HoldClaim CommandManager::ClaimOf(const HeardLessonMessage& message) const {
  if (holdClaimOf_) return holdClaimOf_(message);
  HoldClaim claim;
  claim.share = message.sender;
  return claim;
}

void CommandManager::NoteLeftOut(int64_t position, const std::string& payload) {
  heard_.NoteHeard(position, payload, false);
  heard_.NoteTaken(position, std::string());
}

void CommandManager::NoteLeftOutOf(int64_t position, const std::string& payload,
                                   const std::string& sender) {
  NoteLeftOut(position, payload);
  heard_.NoteLeftOutSender(position, SenderId(sender));
}

int64_t CommandManager::SenderId(const std::string& sender) {
  int64_t id = 0;
  return !sender.empty() && StringToInt64(sender, &id) ? id : 0;
}

std::string CommandManager::SenderOfId(int64_t id) {
  return id == 0 ? std::string() : std::to_string(id);
}

void CommandManager::NoteTakenAtRebuild(int64_t position, const std::string& payload,
                                        const std::string& taken) {
  heard_.NoteHeard(position, payload, false);
  if (taken != payload) heard_.NoteTaken(position, taken);
}

void CommandManager::NoteOwnAtRebuild(int64_t position, const std::string& payload) {
  heard_.NoteHeard(position, payload, true);
}

void CommandManager::TellOwnGameLogged() {
  if (!ownGameLogged_) return;
  ownGameLogged_ = false;
  emit SignalOwnGameEchoed();
}

void CommandManager::ProcessReceivedData(const HeardLessonMessage& message) {
  LogBudgetScope budget(PeerLogBudget(message.fromPeer));
  LessonCommandList commands;
  if (!ParseCommandFrames(message.payload, &commands)) return;
  ProcessReceivedCommands(message, std::move(commands));
}

bool CommandManager::GatePeerCommands(const std::string& sender, LessonCommandList* commands,
                                      LessonCommandList* forRebuild) {
  std::string refused;
  size_t count = 0;
  bool seatedMove = false;
  forRebuild->clear();
  auto kept = commands->begin();
  for (auto it = commands->begin(); it != commands->end(); ++it) {
    // A seated student's move is judged on the board as this window has it now, which may
    // not yet hold the teacher's own change of it (a duel's start whose echo is on its way
    // or lost): a rebuild judges it again at its place in the room's order, taken or not;
    // so is a move of a student given the word, at no seat (his word there, and the board:
    // a copy of it the board refused live stays out).
    const int seat = it->code == 51 && refusedMoveSeat_ ? refusedMoveSeat_(sender, *it) : -1;
    const bool seated = seat >= 0 && seat <= 2;
    seatedMove = seatedMove || seated || seat == kUnseatedMover;
    if (peerGate_(sender, *it)) {
      forRebuild->push_back(seated || seat == kUnseatedMover ? SeatedMoveOf(seated ? seat : -1, it->args, sender) : *it);
      if (kept != it) *kept = std::move(*it);
      ++kept;
      continue;
    }
    if (seated || seat == kUnseatedMover)
      forRebuild->push_back(SeatedMoveOf(seated ? seat : -1, it->args, sender));
    ++count;
    if (refused.size() < 64) refused += (refused.empty() ? "" : ",") + std::to_string(it->code);
  }
  if (count == 0) return seatedMove;
  commands->erase(kept, commands->end());
  refusedPeerCommands_ += count;
  // One line a message, its sender and codes cut short; the other side's log budget holds.
  LOG_WAR(L"CommandManager: {0} commands of member {1} refused, codes {2}")
      << static_cast<int64_t>(count) << BoundedExcerpt(sender, 24) << refused;
  return true;
}

LessonCommand CommandManager::SeatedMoveOf(int seat, const CommandArgList& args,
                                          const std::string& sender) {
  LessonCommand move{kSeatedMoveCode(seat), args};
  if (!sender.empty()) move.args.push_back(CommandArg::Text(sender));
  return move;
}

bool CommandManager::JudgeMemberMessage(const HeardLessonMessage& message,
                                        LessonCommandList* commands) {
  LessonCommandList forRebuild;
  if (!peerGate_ || !GatePeerCommands(message.sender, commands, &forRebuild)) return false;
  if (message.position >= 0) {
    // A rebuild takes of this message what was taken now, not what the record keeps.
    std::string frames;
    for (const LessonCommand& command : forRebuild) ::EncodeFrame(command.code, command.args, &frames);
    heard_.NoteTaken(message.position,
                     frames.empty() ? std::string() : EncodeMessage(frames, kTransportBase64, 0));
  }
  return true;
}

void CommandManager::ProcessReceivedCommands(const HeardLessonMessage& heard,
                                             LessonCommandList commands) {
  const int fromPeer = heard.fromPeer;
  const std::string& message = heard.payload;
  if (fromPeer != 0) JudgeMemberMessage(heard, &commands);
  // His own commands are taken (the watch) once the board log took their echo: what reads
  // the room's state meanwhile would find them neither on their way nor in the log (the
  // game's buttons shown from that, a paused duel going on shown paused).
  LessonCommandList ownTaken;
  if (fromPeer == 0 && (ownCommandsWatch_ || !drawAtEchoes_.empty())) ownTaken = commands;
  bool resetBoardAfter = false;
  if (boardLog_) {
    // An own echo the queue does not account for (its queue was cleared by a conflict, and
    // the teacher has acted since) is still the room's order: it enters the log, and the
    // board, as it comes, never dropped.
    bool takeOwnEcho = boardLog_->IsCommandQueueEmpty();
    if (!takeOwnEcho) {
      if (boardLog_->ReconcileReceivedCommands(commands, fromPeer == 0)) {
        boardLog_->ResetBoardFromLog();
        boardLog_->ClearCommandQueue();
        takeOwnEcho = true;
      }
      if (fromPeer == 0 && !takeOwnEcho) commands.clear();
    }
    if (fromPeer == 0 && takeOwnEcho) {
      LessonCommandList board;
      for (LessonCommand& command : commands) {
        if (!boardLog_->IsBoardCommand(command.code)) continue;
        // A clear or a new board reaches the board only through the log: the board shows
        // the log as it was before this echo.
        resetBoardAfter = resetBoardAfter || (command.code != 46 && command.code != 51);
        board.push_back(std::move(command));
      }
      commands.swap(board);
    }
  } else if (fromPeer == 0) {
    commands.clear();  // without a board log an echo carries nothing to act on
  }
  if (fromPeer == 0 && ownCommandsWatch_) ownCommandsWatch_(ownTaken, true);
  // What a rebuild sent again of his drawings acts at its echo, in its place among what the
  // echo dispatches (behind a manual's load it carries, the rest of it waits for the
  // manual's board with it).
  if (fromPeer == 0 && !drawAtEchoes_.empty()) commands = WithDrawingsAtEcho(ownTaken, commands);
  if (!commands.empty()) {
    dispatchPosition_ = heard.position;
    dispatchOwn_ = fromPeer == 0;
    OnRealParseDataFromCommandList(commands, false);
    dispatchPosition_ = -1;
    dispatchOwn_ = false;
  }
  if (resetBoardAfter) boardLog_->ResetBoardFromLog();
  TellOwnGameLogged();
  RecordReceivedMessage(lessonKind == 0 ? fromPeer : 0, message);
}
