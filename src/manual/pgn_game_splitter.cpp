// PGN reading: cuts a file into games at the "[Result" tag lines and replays each game's move
// text. The file is lexed by the PGN rules in one pass over fixed-size pieces, so a token is
// never split by a read and no line, comment or variation is ever held whole.
#include <cstdio>
#include <cstring>

#include "manual/chess_notation.h"
#include "manual/manual_file_reader.h"

namespace {

const wchar_t kGameUnreadable[] = L"文件内容无法解析";
// The record that stands for the games past the limit of one file.
const wchar_t kTooManyGames[] = L"棋谱超过2000局，其余未导入";

// Longer tokens are no moves; their tail is not kept.
constexpr size_t kMaxToken = 32;
// Enough of a tag line to tell "[Result", "[FEN" and "[SetUp "1"]" apart.
constexpr size_t kMaxTagPrefix = 64;

bool IsResultToken(const char* t, size_t n) {
  return (n == 1 && t[0] == '*') || (n == 3 && (!memcmp(t, "1-0", 3) || !memcmp(t, "0-1", 3))) ||
         (n == 7 && !memcmp(t, "1/2-1/2", 7));
}

bool AllDigits(const char* t, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

// Evaluation signs such as "+-", "=" or "∞" have no letter or digit and name no move.
bool HasAlphanumeric(const char* t, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char c = t[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  }
  return false;
}

bool StartsWith(const std::string& text, size_t from, const char* prefix) {
  return text.compare(from, strlen(prefix), prefix) == 0;
}

// The state of one file's games while it is read.
struct PgnGameState {
  int index = -1;
  bool failed = false;       // the game cannot be stored as it stands
  bool setupTag = false;     // [FEN] or [SetUp "1"] seen in the current tag block
  bool inTagBlock = false;
};

}  // namespace

void ChessManualFileReader::SplitPgnGames(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    FailFile(path, L"文件不存在");
    return;
  }

  ChessPosition position;
  if (trace_) position.SetTraceSink(trace_);
  PgnGameState game;
  std::map<int, bool> failedGames;

  auto finishGame = [&]() {
    if (game.index >= -1) failedGames[game.index] = game.failed;
  };
  auto pushGame = [&](int index) {
    bool passed = CheckGame(index);
    bool ok = passed && !failedGames[index];
    auto it = games_.find(index);
    ManualCommandList commands;
    if (it != games_.end()) {
      commands = std::move(it->second);  // the record holds the commands now
      games_.erase(it);
    }
    commands.shrink_to_fit();
    PushResult(ok, std::move(commands), ok ? std::wstring() : std::wstring(kGameUnreadable));
  };
  // Set once the file's games reach the limit: reading stops at the next game's start.
  bool full = false;
  auto startGame = [&]() {
    finishGame();
    if (game.index >= 0) pushGame(game.index);
    if (results_.size() >= static_cast<size_t>(kMaxPgnGames)) {
      full = true;
      return;
    }
    games_.erase(-1);
    ++game.index;
    game.failed = false;
    position.SetStartPosition();
    AddHeadCommand(3, game.index);
  };
  // Tags bind to the game that the block's "[Result" starts; seen once move text begins.
  auto endTagBlock = [&]() {
    if (!game.inTagBlock) return;
    game.inTagBlock = false;
    if (game.setupTag) game.failed = true;  // no command carries a start position
    game.setupTag = false;
  };
  auto handleTag = [&](const std::string& tag) {
    if (!game.inTagBlock) {
      game.inTagBlock = true;
      game.setupTag = false;
    }
    size_t p = 0;
    while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
    if (StartsWith(tag, p, "[Result")) {
      startGame();
    } else if (StartsWith(tag, p, "[FEN")) {
      game.setupTag = true;
    } else if (StartsWith(tag, p, "[SetUp")) {
      size_t q = tag.find('"', p);
      if (q != std::string::npos && q + 1 < tag.size() && tag[q + 1] != '0') game.setupTag = true;
    }
  };

  char token[kMaxToken + 1];
  size_t tokenLen = 0;
  bool tokenTooLong = false;
  auto handleToken = [&](const char* t, size_t n, bool tooLong) {
    if (tooLong) {
      endTagBlock();
      game.failed = true;
      return;
    }
    while (n > 0 && (t[n - 1] == '!' || t[n - 1] == '?')) --n;  // suffix annotations
    if (n == 0 || t[0] == '$' || AllDigits(t, n) || IsResultToken(t, n) ||
        !HasAlphanumeric(t, n)) {
      if (n > 0) endTagBlock();
      return;
    }
    endTagBlock();
    // "e.p." after an en passant capture is a remark, not a move.
    if (n == 1 && (t[0] == 'e' || t[0] == 'p')) return;
    if (game.failed) return;
    EngineMove move = position.ParseSanMove(std::string(t, n));
    if (move == kMoveNone) {
      game.failed = true;  // a skipped move would store a corrupted game
      return;
    }
    int32_t args[5];
    position.CommandOf(move, args);
    if (!position.MakeMove(move)) {
      game.failed = true;  // longer than a game may be
      return;
    }
    AddMoveCommand(args[0], args[1], args[2], args[3], args[4], game.index);
  };
  auto flushToken = [&]() {
    if (tokenLen > 0 || tokenTooLong) handleToken(token, tokenLen, tokenTooLong);
    tokenLen = 0;
    tokenTooLong = false;
  };

  enum class Mode { Text, Brace, LineComment, Escape, Tag };
  Mode mode = Mode::Text;
  int ravDepth = 0;
  bool lineStart = true;  // only blanks so far on this line
  bool column0 = true;
  std::string tag;

  static constexpr size_t kChunk = 1 << 16;
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  size_t got;
  bool firstChunk = true;
  while (!full && (got = std::fread(chunk.get(), 1, kChunk, file)) > 0) {
    size_t from = 0;
    // A UTF-8 byte-order mark is no part of the first tag line.
    if (firstChunk && got >= 3 && !memcmp(chunk.get(), "\xEF\xBB\xBF", 3)) from = 3;
    firstChunk = false;
    for (size_t i = from; i < got && !full; ++i) {
      const char c = chunk[i];
      if (c == '\r') continue;
      if (c == '\n') {
        if (mode == Mode::Tag) handleTag(tag);
        if (mode == Mode::Tag || mode == Mode::LineComment || mode == Mode::Escape)
          mode = Mode::Text;
        if (mode == Mode::Text) flushToken();
        lineStart = true;
        column0 = true;
        continue;
      }
      const bool atColumn0 = column0;
      column0 = false;
      switch (mode) {
        case Mode::LineComment:
        case Mode::Escape:
          continue;
        case Mode::Tag:
          if (tag.size() < kMaxTagPrefix) tag.push_back(c);
          continue;
        case Mode::Brace:
          if (c == '}') mode = Mode::Text;
          continue;
        case Mode::Text:
          break;
      }
      if (atColumn0 && c == '%') {
        mode = Mode::Escape;
        continue;
      }
      if (lineStart && c == '[') {
        // A tag pair cannot stand inside a variation: an unclosed one ends here.
        ravDepth = 0;
        mode = Mode::Tag;
        tag.assign(1, c);
        continue;
      }
      if (c != ' ' && c != '\t') lineStart = false;
      switch (c) {
        case ' ':
        case '\t':
        case '.':
        case '\v':
        case '\f':
          flushToken();
          break;
        case '{':
          flushToken();
          mode = Mode::Brace;
          break;
        case ';':
          flushToken();
          mode = Mode::LineComment;
          break;
        case '(':
          flushToken();
          ++ravDepth;
          break;
        case ')':
          flushToken();
          if (ravDepth > 0) --ravDepth;
          break;
        default:
          if (ravDepth > 0) break;  // variations are skipped, never played
          if (tokenLen < kMaxToken)
            token[tokenLen++] = c;
          else
            tokenTooLong = true;
          break;
      }
    }
  }
  if (!full && mode == Mode::Tag) handleTag(tag);
  if (!full && mode == Mode::Text) flushToken();
  endTagBlock();
  std::fclose(file);

  if (!callback_) return;
  if (full) {
    games_.clear();
    PushResult(false, ManualCommandList(), kTooManyGames);
    Report(path);
    return;
  }
  finishGame();
  // Move text before the first "[Result" is a game only when the file has no such line.
  pushGame(game.index);
  Report(path);
}
