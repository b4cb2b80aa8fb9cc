#pragma once

// What the import dialog knows of each game of the imported files, and what the
// failed-files list shows of the games that did not reach the library.

#include <map>
#include <string>
#include <vector>

struct ImportGameRecord {
  std::wstring name;    // the game's title in the library
  bool ok = false;      // true once its upload reported it stored
  std::wstring reason;  // why it failed; may be empty
};

// File key (the base name) -> the file's games in reading order. Keys sort by their
// UTF-16 code units.
struct Utf16KeyLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};
using ImportRecordMap = std::map<std::wstring, std::vector<ImportGameRecord>, Utf16KeyLess>;

struct FailedGameEntry {
  std::wstring reason;
  std::wstring name;
  bool inSeveralGameFile = false;
};
using FailedEntryMap = std::map<std::wstring, std::vector<FailedGameEntry>, Utf16KeyLess>;

// The failed games of every file, files with none left out.
FailedEntryMap CollectFailedGames(const ImportRecordMap& records);
