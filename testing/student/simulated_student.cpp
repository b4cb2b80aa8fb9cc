#include "testing/student/simulated_student.h"

#include <algorithm>
#include <tuple>

#include "base/q_thread_manager.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "command/chess_command_manager.h"
#include "command/whiteboard_record.h"
#include "common/gzip_file.h"
#include "common/json_util.h"

namespace student {

namespace {

constexpr int kStudentSide = 1;  // the side a heartbeat speaks for
constexpr int64_t kHeartbeatPeriodUs = 1000000;

Move M(int piece, int fc, int fr, int tc, int tr) { return Move{piece, fc, fr, tc, tr}; }
Move FromBowl(int colour, int column, int row) { return Move{colour, -1, -1, column, row}; }

const CommandArg* ArgAt(const CommandArgList& args, size_t index, int type) {
  return index < args.size() && args[index].type == type ? &args[index] : nullptr;
}

bool SortByCell(const ChessInfo& a, const ChessInfo& b) {
  return std::tie(a.y, a.x, a.kind) < std::tie(b.y, b.x, b.kind);
}

// A board's information (67: kind, name, board mode, information JSON) as the board log
// enters it; false when it is malformed.
bool BoardInfoEntry(const CommandArgList& args, ChessCmdInfo* entry) {
  const CommandArg* kind = ArgAt(args, 0, 0);
  const CommandArg* name = ArgAt(args, 1, 3);
  const CommandArg* duel = ArgAt(args, 2, 0);
  const CommandArg* json = ArgAt(args, 3, 3);
  Json::Value info;
  if (!kind || !name || !duel || !json || !json_util::ParseJson(json->text, info) ||
      !info.isObject())
    return false;
  entry->code = 67;
  entry->param1 = kind->intValue;
  entry->textParam = name->text;
  entry->param2 = duel->intValue;
  entry->param3 = json_util::GetInt(info, "role");
  entry->param4 = kind->intValue >= 3 ? json_util::GetInt(info, "order") : 0;
  entry->param5 = json_util::GetInt(info, "layout");
  entry->param6 = json_util::GetInt(info, "layoutIndex");
  return true;
}

// A move (46, 51) as the board log enters it; false without its five values.
bool MoveEntry(int code, const CommandArgList& args, ChessCmdInfo* entry) {
  int32_t* fields[5] = {&entry->param2, &entry->param3, &entry->param4, &entry->param5,
                        &entry->param6};
  for (size_t i = 0; i < 5; ++i) {
    const CommandArg* arg = ArgAt(args, i, 0);
    if (!arg) return false;
    *fields[i] = arg->intValue;
  }
  entry->code = code;
  return true;
}

Move MoveOf(const ChessCmdInfo& entry) {
  return Move{entry.param2, entry.param3, entry.param4, entry.param5, entry.param6};
}

}  // namespace

CommandArgList Move::Args() const {
  return {CommandArg::Int(piece), CommandArg::Int(fromColumn), CommandArg::Int(fromRow),
          CommandArg::Int(toColumn), CommandArg::Int(toRow)};
}

CommandArgList DuelBoardArgs() {
  // The board information keys in the order the teacher's client writes them.
  return {CommandArg::Int(3), CommandArg::Text("对局"), CommandArg::Int(1),
          CommandArg::Text("{\"blackName\":\"学生\",\"blackUrl\":\"\",\"layout\":0,"
                           "\"layoutIndex\":-1,\"order\":1,\"role\":1,\"whiteName\":\"老师\","
                           "\"whiteUrl\":\"\"}")};
}

GameScript GoGame() {
  GameScript game;
  game.kind = 2;
  // Black surrounds the white stone of (9, 9) with its moves 5 to 8 and lifts it with its
  // ninth: a stone taken to the bowl.
  game.teacher = {FromBowl(0, 3, 3),  FromBowl(0, 15, 3), FromBowl(0, 3, 15), FromBowl(0, 15, 15),
                  FromBowl(0, 9, 8),  FromBowl(0, 8, 9),  FromBowl(0, 10, 9), FromBowl(0, 9, 10),
                  M(1, 9, 9, -1, -1), FromBowl(0, 16, 16)};
  game.student = {FromBowl(1, 9, 9),   FromBowl(1, 4, 4),  FromBowl(1, 14, 4), FromBowl(1, 4, 14),
                  FromBowl(1, 14, 14), FromBowl(1, 10, 10), FromBowl(1, 8, 8), FromBowl(1, 10, 8),
                  FromBowl(1, 8, 10),  FromBowl(1, 5, 5)};
  return game;
}

GameScript ChessGame() {
  // Column 0 is the a-file, row 0 rank 8; white pieces 0..5 and black 10..15 (pawn, rook,
  // knight, bishop, queen, king). 1. h4 d5 2. h5 Bf5 3. h6 Nc6 4. hxg7 Qd7 5. gxh8=Q O-O-O
  // 6. Nf3 e5 7. d3 e4 8. Nc3 exf3 9. exf3 Bb4 10. Qxg8 Kb8. A promotion is sent as the
  // new piece on the pawn's squares, castling as the king onto its own rook.
  GameScript game;
  game.kind = 3;
  game.teacher = {M(0, 7, 6, 7, 4), M(0, 7, 4, 7, 3), M(0, 7, 3, 7, 2), M(0, 7, 2, 6, 1),
                  M(4, 6, 1, 7, 0), M(2, 6, 7, 5, 5), M(0, 3, 6, 3, 5), M(2, 1, 7, 2, 5),
                  M(0, 4, 6, 5, 5), M(4, 7, 0, 6, 0)};
  game.student = {M(10, 3, 1, 3, 3), M(13, 2, 0, 5, 3), M(12, 1, 0, 2, 2), M(14, 3, 0, 3, 1),
                  M(15, 4, 0, 0, 0), M(10, 4, 1, 4, 3), M(10, 4, 3, 4, 4), M(10, 4, 4, 5, 5),
                  M(13, 5, 0, 1, 4), M(15, 2, 0, 1, 0)};
  return game;
}

SimulatedStudent::SimulatedStudent(StudentLink* link, Options options)
    : link_(link), options_(options) {}

SimulatedStudent::~SimulatedStudent() { heartbeatFlag_.Cancel(); }

std::string SimulatedStudent::MessageOf(int code, const CommandArgList& args) const {
  std::string frame;
  EncodeFrame(code, args, &frame);
  return EncodeMessage(frame, options_.transportForm, options_.userId);
}

bool SimulatedStudent::SendMessages(const std::vector<std::string>& messages) {
  bool all = true;
  for (const std::string& message : messages) all = link_->Send(message) && all;
  return all;
}

void SimulatedStudent::OnChannelMessage(const std::string& message, bool fromStudent,
                                        const std::string& sender) {
  // The channel hands every member what is sent, the sender included, whether or not
  // the student is listening.
  if (options_.echoTeacher) link_->EchoToTeacher(message);
  LessonCommandList commands;
  std::vector<std::string> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dropped_) return;
    if (!ParseCommandFrames(message, options_.transportForm, &commands)) {
      ++malformed_;
      return;
    }
    // A teacher's heartbeat (57 with side 0) is the channel's business, not the lesson's.
    bool heartbeatOnly = !commands.empty();
    for (const LessonCommand& c : commands) heartbeatOnly = heartbeatOnly && c.code == kHeartbeatCode;
    if (heartbeatOnly) return;
    HandleCommandsLocked(commands, fromStudent, sender, &out);
  }
  SendMessages(out);
}

void SimulatedStudent::HandleCommandsLocked(const LessonCommandList& commands, bool fromStudent,
                                            const std::string& sender,
                                            std::vector<std::string>* out) {
  for (const LessonCommand& command : commands) {
    const int code = command.code;
    const CommandArgList& args = command.args;
    if (receivedCodes_.size() < kMaxKeptCommands) receivedCodes_.push_back(code);
    // A fellow student's command that only the teacher sends changes nothing.
    if (fromStudent && options_.studentMaySend && !options_.studentMaySend(code)) continue;
    // A fellow student's move counts from a seat he was heard to take, as the teacher's
    // client takes it (a word given to a student on no seat is not followed here).
    if (fromStudent && code == 51 && !sender.empty()) {
      if (seatHolders_[0] != sender && seatHolders_[1] != sender) continue;
    }
    // A running seated game takes a move only of the side to move: the rules refuse the
    // other side's, and a board log keeps only what its board took.
    if ((code == 46 || code == 51) && OutOfTurnLocked(args)) continue;
    FollowSeatedGameLocked(code, args);
    FollowPagesLocked(code, args);
    switch (code) {
      case 13:
        if (const CommandArg* version = ArgAt(args, 0, 0)) {
          peerVersion_ = version->intValue;
          if (options_.answerVersion)
            out->push_back(MessageOf(13, {CommandArg::Int(options_.commandVersion)}));
        }
        break;
      case 7: {
        const CommandArg* id = ArgAt(args, 0, 3);
        const CommandArg* begin = ArgAt(args, 1, 3);
        uint64_t courseId = 0;
        if (!id || !StringToUint64(id->text, &courseId) || courseId == 0) break;
        courseId_ = courseId;
        int64_t beginMs = 0;
        if (begin && StringToInt64(begin->text, &beginMs)) courseBeginMs_ = beginMs;
        if (options_.logStart && begin) {
          auto board = boards_.find(currentKind_);
          if (board != boards_.end() && board->second.cmds.size() < kMaxBoardEntries) {
            ChessCmdInfo entry;
            entry.code = 7;
            entry.param1 = static_cast<int32_t>(static_cast<uint32_t>(courseId));
            entry.textParam = begin->text;
            board->second.cmds.push_back(entry);
          }
        }
        if (options_.confirmStart) out->push_back(MessageOf(12, {CommandArg::Text(id->text)}));
        break;
      }
      case 8:
      case 58:
        endedByTeacher_ = true;
        break;
      case 56:
        OnRecoveryAnswerLocked(args);
        break;
      case 71:
        LoadManualLocked(args);
        break;
      case 46: {
        ApplyToMirrorLocked(code, args);
        auto script = scripts_.find(currentKind_);
        if (script != scripts_.end() && !script->second.empty()) {
          const Move next = script->second.front();
          script->second.erase(script->second.begin());
          ApplyToMirrorLocked(51, next.Args());
          FollowSeatedGameLocked(51, next.Args());
          ++movesPlayed_;
          out->push_back(MessageOf(51, next.Args()));
        }
        break;
      }
      default:
        ApplyToMirrorLocked(code, args);
        break;
    }
  }
}

// The board log's own bookkeeping for the commands the student's games use: 40 opens (or
// returns to) a board kind; 67 starts a board of its kind with its rule mode and first
// side, fresh (layout 0) or with the current board's moves (layout 1); 46 and 51 append a
// move to the current board; 65 notes a seated game's state on it.
void SimulatedStudent::ApplyToMirrorLocked(int code, const CommandArgList& args) {
  if (code == 67) {
    ChessCmdInfo entry;
    if (!BoardInfoEntry(args, &entry)) return;
    const int layout = entry.param5;
    auto current = boards_.find(currentKind_);
    if (current == boards_.end() || (layout != 0 && layout != 1)) return;
    if (!ChessCommandManager::IsBoardKind(entry.param1)) return;
    ChessCmdInfoVector board;
    board.cmds.push_back(entry);
    if (layout == 1) {
      // The moves after the current board's last opening.
      size_t start = 0;
      for (size_t i = current->second.cmds.size(); i-- > 0;) {
        const int c = current->second.cmds[i].code;
        if (c == 52 || c == 67) {
          start = i + 1;
          break;
        }
      }
      for (size_t i = start; i < current->second.cmds.size(); ++i)
        if (current->second.cmds[i].code == 46 || current->second.cmds[i].code == 51)
          board.cmds.push_back(current->second.cmds[i]);
    }
    currentKind_ = entry.param1;
    boards_[currentKind_] = std::move(board);
    return;
  }
  if (code == 40) {
    const CommandArg* kind = ArgAt(args, 0, 0);
    // As the teacher's board log: a kind that is no board changes nothing.
    if (!kind || !ChessCommandManager::IsBoardKind(kind->intValue)) return;
    if (!boards_.count(kind->intValue)) {
      ChessCmdInfo entry;
      entry.code = 40;
      entry.param1 = kind->intValue;
      boards_[kind->intValue].cmds.push_back(entry);
    }
    currentKind_ = kind->intValue;
    return;
  }
  if (code == 65) {
    const CommandArg* state = ArgAt(args, 0, 0);
    auto board = boards_.find(currentKind_);
    if (!state || board == boards_.end() || board->second.cmds.size() >= kMaxBoardEntries) return;
    ChessCmdInfo entry;
    entry.code = 65;
    entry.param1 = state->intValue;
    board->second.cmds.push_back(entry);
    return;
  }
  if (code != 46 && code != 51) return;
  auto board = boards_.find(currentKind_);
  ChessCmdInfo entry;
  if (board == boards_.end() || board->second.cmds.size() >= kMaxBoardEntries ||
      !MoveEntry(code, args, &entry))
    return;
  board->second.cmds.push_back(entry);
}

// A manual the teacher loads (71 with the file's URL) becomes the current board of its
// kind, whole, in place of what that kind held; the side to move follows its moves.
void SimulatedStudent::LoadManualLocked(const CommandArgList& args) {
  const CommandArg* url = ArgAt(args, 0, 3);
  ChessCmdInfoVector manual;
  const int kind = url ? ReadManualLocked(url->text, &manual) : -1;
  if (!ChessCommandManager::IsBoardKind(kind)) {
    ++manualFailures_;
    return;
  }
  int side = 0;  // Go: black opens; chess: white unless the head says otherwise
  if (kind == 3 && manual.cmds.front().code == 67) side = manual.cmds.front().param4 == 1 ? 0 : 1;
  for (const ChessCmdInfo& entry : manual.cmds)
    if ((entry.code == 46 || entry.code == 51) && SideOfMove(kind, MoveOf(entry)) == side)
      side = 1 - side;
  nextSide_[kind] = side;
  duelBoards_[kind] = false;
  boards_[kind] = std::move(manual);
  currentKind_ = kind;
  ++manualsLoaded_;
}

// The file a manual upload stores: gzip of records, each the Base64 of command frames; the
// board commands enter the list as the board log enters them (40, 52 and 67 open it, then
// moves, clears and automatic capture), and the first opening names its kind.
int SimulatedStudent::ReadManualLocked(const std::string& url, ChessCmdInfoVector* list) {
  const std::string path = fetcher_ && !url.empty() ? fetcher_(url) : std::string();
  bool ok = false;
  const std::string data = path.empty() ? std::string() : ReadGzipFile(UTF8ToUTF16(path), &ok);
  if (!ok) return -1;
  std::vector<WhiteboardRecord> records;
  SplitManualRecords(data, true, &records);
  int kind = -1;
  for (const WhiteboardRecord& record : records) {
    LessonCommandList commands;
    if (!ParseCommandFrames(record.payload, kTransportBase64, &commands)) continue;
    for (const LessonCommand& command : commands) {
      if (list->cmds.size() >= kMaxBoardEntries) return -1;
      ChessCmdInfo entry;
      entry.code = command.code;
      const CommandArgList& args = command.args;
      switch (command.code) {
        case 40:
        case 52:
        case 74: {
          const CommandArg* value = ArgAt(args, 0, 0);
          const CommandArg* name = ArgAt(args, 1, 3);
          if (!value || (command.code == 52 && !name)) continue;
          if (command.code == 74) {
            entry.cmdValue = value->intValue != 0 ? 1 : 0;
          } else {
            entry.param1 = value->intValue;
            if (name) entry.textParam = name->text;
          }
          break;
        }
        case 46:
        case 51:
          if (!MoveEntry(command.code, args, &entry)) continue;
          break;
        case 59:
          break;
        case 67:
          if (!BoardInfoEntry(args, &entry)) continue;
          break;
        default:
          continue;
      }
      if (kind < 0 && (entry.code == 40 || entry.code == 52 || entry.code == 67))
        kind = entry.param1;
      list->cmds.push_back(std::move(entry));
    }
  }
  return kind >= 0 && kind <= 3 ? kind : -1;
}

// What a seated player's client keeps of the game: who holds each seat (64 seats or frees
// one, 66 swaps the two), the game state (65) and, per board, the side the rules let move
// next (a duel's rules refuse the other side's move, so it does not count). The seats are
// the room's: one account may hold both, a taken seat's earlier holder has lost it, and a
// leave of a seat its account does not hold changes nothing.
void SimulatedStudent::FollowSeatedGameLocked(int code, const CommandArgList& args) {
  if (code == 64) {
    const CommandArg* account = ArgAt(args, 0, 3);
    const CommandArg* took = ArgAt(args, 1, 0);
    const CommandArg* seat = ArgAt(args, 2, 0);
    if (!account || !took || !seat || seat->intValue < 0 || seat->intValue > 1) return;
    std::string& holder = seatHolders_[seat->intValue];
    if (took->intValue != 0)
      holder = account->text;
    else if (holder == account->text)
      holder.clear();
    return;
  }
  if (code == 66) {
    std::swap(seatHolders_[0], seatHolders_[1]);
    return;
  }
  if (code == 65) {
    if (const CommandArg* state = ArgAt(args, 0, 0)) gameState_ = state->intValue;
    return;
  }
  if (code == 67 || code == 40) {
    const CommandArg* kind = ArgAt(args, 0, 0);
    if (!kind || kind->intValue < 0 || kind->intValue > 3) return;
    int first = 0;  // Go: black opens
    if (code == 67 && kind->intValue == 3) {
      Json::Value info;
      const CommandArg* json = ArgAt(args, 3, 3);
      // Chess: "order" 1 lets white open.
      if (json && json_util::ParseJson(json->text, info) && info.isObject())
        first = json_util::GetInt(info, "order") == 1 ? 0 : 1;
    }
    if (code == 67 || !nextSide_.count(kind->intValue)) nextSide_[kind->intValue] = first;
    if (code == 67) {
      const CommandArg* mode = ArgAt(args, 2, 0);
      duelBoards_[kind->intValue] = mode && mode->intValue == 1;
    }
    return;
  }
  if (code != 46 && code != 51) return;
  auto next = nextSide_.find(currentKind_);
  Move move;
  int* fields[5] = {&move.piece, &move.fromColumn, &move.fromRow, &move.toColumn, &move.toRow};
  for (size_t i = 0; i < 5; ++i) {
    const CommandArg* arg = ArgAt(args, i, 0);
    if (!arg) return;
    *fields[i] = arg->intValue;
  }
  if (next != nextSide_.end() && SideOfMove(currentKind_, move) == next->second)
    next->second = 1 - next->second;
}

bool SimulatedStudent::OutOfTurnLocked(const CommandArgList& args) const {
  auto duel = duelBoards_.find(currentKind_);
  if (duel == duelBoards_.end() || !duel->second) return false;
  auto next = nextSide_.find(currentKind_);
  const CommandArg* piece = ArgAt(args, 0, 0);
  if (next == nextSide_.end() || !piece) return false;
  Move move;
  move.piece = piece->intValue;
  return SideOfMove(currentKind_, move) != next->second;
}

// Where the teacher's strokes are drawn: on the page the teacher's last page change named,
// or on the board once a board command came.
void SimulatedStudent::FollowPagesLocked(int code, const CommandArgList& args) {
  // Pages the student keeps strokes of: a teacher naming ever new pages is bounded.
  constexpr size_t kMaxPagesKept = 1000;
  switch (code) {
    case 14:
    case 5:
    case 11:
      if (const CommandArg* page = ArgAt(args, 0, 0))
        shownPage_ = {code == 14 ? 1 : code == 5 ? 2 : 3, page->intValue};
      break;
    case 40:
    case 52:
    case 67:
      shownPage_ = {0, 0};
      break;
    case 3:
    case 45:
      if (strokesOnPage_.count(shownPage_) || strokesOnPage_.size() < kMaxPagesKept)
        ++strokesOnPage_[shownPage_];
      break;
    default:
      break;
  }
}

std::pair<int, int> SimulatedStudent::ShownPage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shownPage_;
}

size_t SimulatedStudent::StrokesOn(int pageType, int page) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = strokesOnPage_.find({pageType, page});
  return it == strokesOnPage_.end() ? 0 : it->second;
}

int SimulatedStudent::SideOfMove(int kind, const Move& move) {
  if (kind == 3) return move.piece / 10 == 0 ? 0 : 1;
  return move.piece == 1 ? 1 : 0;
}

int SimulatedStudent::SeatOf(const std::string& account) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool top = !account.empty() && seatHolders_[0] == account;
  const bool bottom = !account.empty() && seatHolders_[1] == account;
  return top && bottom ? 2 : top ? 0 : bottom ? 1 : -1;
}

int SimulatedStudent::GameState() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return gameState_;
}

int SimulatedStudent::NextSide(int kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = nextSide_.find(kind);
  return it == nextSide_.end() ? -1 : it->second;
}

void SimulatedStudent::SetMoveScript(int kind, std::vector<Move> moves) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_[kind] = std::move(moves);
}

bool SimulatedStudent::PlayMove(const Move& move) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dropped_) return false;
    ApplyToMirrorLocked(51, move.Args());
    FollowSeatedGameLocked(51, move.Args());
    ++movesPlayed_;
  }
  return link_->Send(MessageOf(51, move.Args()));
}

bool SimulatedStudent::SendStroke(const std::vector<std::pair<float, float>>& points) {
  if (points.empty() || IsDropped()) return false;
  std::string frames;
  for (size_t i = 0; i < points.size(); ++i) {
    const int code = i == 0 ? 25 : i + 1 == points.size() ? 27 : 26;
    EncodeFrame(code, {CommandArg::Float(points[i].first), CommandArg::Float(points[i].second)},
                &frames);
  }
  return link_->Send(EncodeMessage(frames, options_.transportForm, options_.userId));
}

bool SimulatedStudent::SendCommand(int code, const CommandArgList& args) {
  return SendCommands({{code, args}});
}

bool SimulatedStudent::SendCommands(const std::vector<std::pair<int, CommandArgList>>& commands) {
  if (IsDropped()) return false;
  std::string frames;
  for (const auto& command : commands) EncodeFrame(command.first, command.second, &frames);
  return link_->Send(EncodeMessage(frames, options_.transportForm, options_.userId));
}

void SimulatedStudent::StartHeartbeats(int threadId) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    heartbeating_ = true;
  }
  heartbeatFlag_.Cancel();
  OnHeartbeatTick();
  std::function<void()> tick = [this] { OnHeartbeatTick(); };
  PostRepeatedTask(threadId, heartbeatFlag_.ToWeakCallback(tick),
                   nbase::TimeDelta(kHeartbeatPeriodUs));
}

void SimulatedStudent::StopHeartbeats() {
  heartbeatFlag_.Cancel();
  std::lock_guard<std::mutex> lock(mutex_);
  heartbeating_ = false;
}

bool SimulatedStudent::HeartbeatsRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heartbeating_;
}

void SimulatedStudent::OnHeartbeatTick() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dropped_ || !heartbeating_) return;
  }
  link_->Send(MessageOf(kHeartbeatCode, {CommandArg::Int(kStudentSide)}));
}

void SimulatedStudent::Drop() {
  StopHeartbeats();
  std::lock_guard<std::mutex> lock(mutex_);
  dropped_ = true;
}

void SimulatedStudent::Reconnect(int threadId, const std::string& tag) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped_ = false;
    recoveryTag_ = tag;
    recoveryUrls_.clear();
    recoveryDone_ = false;
    recoveryError_.clear();
  }
  StartHeartbeats(threadId);
  link_->Send(MessageOf(55, {CommandArg::Text(tag)}));
}

void SimulatedStudent::SetFetcher(Fetcher fetcher) {
  std::lock_guard<std::mutex> lock(mutex_);
  fetcher_ = std::move(fetcher);
}

bool SimulatedStudent::IsDropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

bool SimulatedStudent::RecoveryDone() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recoveryDone_;
}

std::string SimulatedStudent::RecoveryError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recoveryError_;
}

// 56 carries (url, tag), once for the teacher's file and once for the student's.
void SimulatedStudent::OnRecoveryAnswerLocked(const CommandArgList& args) {
  const CommandArg* url = ArgAt(args, 0, 3);
  const CommandArg* tag = ArgAt(args, 1, 3);
  if (!url || !tag || recoveryTag_.empty() || tag->text != recoveryTag_ || recoveryDone_) return;
  if (recoveryUrls_.size() >= 2) return;
  recoveryUrls_.push_back(url->text);
  if (recoveryUrls_.size() == 2) RebuildFromRecoveryLocked();
}

// Both files hold whole records of received messages, stamped in ms since the recording
// began; merged by that stamp (the teacher's first on a tie) they give the channel's
// order, which the mirror is rebuilt from.
void SimulatedStudent::RebuildFromRecoveryLocked() {
  if (!fetcher_) {
    recoveryError_ = "no fetcher for the recovery files";
    return;
  }
  struct Stamped {
    int64_t offset;
    int side;
    size_t index;
    LessonCommandList commands;
  };
  std::vector<Stamped> all;
  for (const std::string& url : recoveryUrls_) {
    const int side = url.find("_stu") != std::string::npos ? 1 : 0;
    const std::string path = fetcher_(url);
    bool ok = false;
    const std::string data = path.empty() ? std::string() : ReadGzipFile(UTF8ToUTF16(path), &ok);
    if (!ok) {
      recoveryError_ = "cannot read the recovery file of " + url;
      return;
    }
    std::vector<WhiteboardRecord> records;
    SplitManualRecords(data, false, &records);
    for (const WhiteboardRecord& record : records) {
      Stamped stamped{record.timeOffset, side, all.size(), {}};
      if (!ParseRecoveryFrames(record.payload, &stamped.commands)) continue;
      all.push_back(std::move(stamped));
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const Stamped& a, const Stamped& b) {
    return std::tie(a.offset, a.side) < std::tie(b.offset, b.side);
  });
  boards_.clear();
  currentKind_ = -1;
  for (const Stamped& stamped : all)
    for (const LessonCommand& command : stamped.commands)
      ApplyToMirrorLocked(command.code, command.args);
  recoveryDone_ = true;
}

bool SimulatedStudent::EndLesson() {
  uint64_t courseId;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dropped_) return false;
    courseId = courseId_;
  }
  return link_->Send(MessageOf(8, {CommandArg::Text(std::to_string(courseId))}));
}

std::vector<int> SimulatedStudent::ReceivedCodes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return receivedCodes_;
}

size_t SimulatedStudent::CountReceived(int code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count(receivedCodes_.begin(), receivedCodes_.end(), code));
}

uint64_t SimulatedStudent::CourseId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return courseId_;
}

int64_t SimulatedStudent::CourseBeginMs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return courseBeginMs_;
}

int SimulatedStudent::PeerVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peerVersion_;
}

bool SimulatedStudent::EndedByTeacher() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return endedByTeacher_;
}

size_t SimulatedStudent::MalformedMessages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return malformed_;
}

size_t SimulatedStudent::MovesPlayed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return movesPlayed_;
}

size_t SimulatedStudent::MovesLeft(int kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto script = scripts_.find(kind);
  return script == scripts_.end() ? 0 : script->second.size();
}

int SimulatedStudent::CurrentKind() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return currentKind_;
}

ChessCmdInfoVector SimulatedStudent::BoardCommands(int kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto board = boards_.find(kind);
  return board == boards_.end() ? ChessCmdInfoVector() : board->second;
}

size_t SimulatedStudent::ManualsLoaded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return manualsLoaded_;
}

size_t SimulatedStudent::ManualFailures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return manualFailures_;
}

ChessInfoVector SimulatedStudent::BoardPieces(int kind) const {
  return ReplaySorted(kind, BoardCommands(kind));
}

ChessInfoVector SimulatedStudent::ReplaySorted(int kind, const ChessCmdInfoVector& list) {
  ChessInfoVector pieces;
  if (kind == 3) ChessCommandManager::ReplayChessCommands(list, &pieces);
  else ChessCommandManager::ReplayGoCommands(list, &pieces);
  std::sort(pieces.begin(), pieces.end(), SortByCell);
  return pieces;
}

std::string SimulatedStudent::BoardText(int kind, const ChessInfoVector& pieces) {
  const int size = kind == 3 ? 8 : kind == 0 ? 9 : kind == 1 ? 13 : 19;
  std::vector<std::string> grid(size, std::string(size, '.'));
  for (const ChessInfo& piece : pieces) {
    if (piece.x < 0 || piece.y < 0 || piece.x >= size || piece.y >= size) continue;
    char mark = '?';
    if (kind != 3 && (piece.kind == 0 || piece.kind == 1)) mark = piece.kind == 0 ? 'X' : 'O';
    // White upper case, black lower case.
    if (kind == 3 && piece.kind >= 0 && piece.kind / 10 <= 1 && piece.kind % 10 <= 5)
      mark = "PRNBQKprnbqk"[(piece.kind / 10) * 6 + piece.kind % 10];
    grid[piece.y][piece.x] = mark;
  }
  std::string text;
  for (const std::string& row : grid) text += row + "\n";
  return text;
}

}  // namespace student
