#include "manual/ui/import_game_record.h"

#include "base/utf_util.h"

bool Utf16KeyLess::operator()(const std::wstring& a, const std::wstring& b) const {
  // Wide characters are 32-bit here: compare the UTF-16 forms, so that a character above
  // U+FFFF (a surrogate pair, 0xD800..) sorts before U+E000..U+FFFF as it does in UTF-16.
  return WideToUTF16Units(a) < WideToUTF16Units(b);
}

FailedEntryMap CollectFailedGames(const ImportRecordMap& records) {
  FailedEntryMap failed;
  for (const auto& file : records) {
    const bool several = file.second.size() > 1;
    for (const ImportGameRecord& game : file.second)
      if (!game.ok) failed[file.first].push_back({game.reason, game.name, several});
  }
  return failed;
}
