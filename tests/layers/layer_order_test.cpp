// Every folder under src/ stands in one order, lowest first; a source file includes
// headers of its own folder and of folders below it only. A lower folder that must reach
// a higher one takes a hook that the higher one installs at start-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders on one line share a level and may not include each other.
const std::vector<std::vector<std::string>> kLevels = {
    {"base", "engine"},
    {"common"},
    {"nim", "agora"},
    {"api"},
    {"log_upload"},
    {"ui"},
    {"login"},
    // The feature folders.
    {"channel"},
    {"command"},
    {"game"},
    {"manual"},
    {"records"},
    {"courseware"},
    {"setting"},
    {"lesson"},
    {"call"},
    {"im"},
    // A subfolder with a place of its own stands above its folder.
    {"im/ui"},
    {"classroom"},
    {"homepage"},
    {"account"},
    {"my_student"},
    // The creation wizard and the class-course API stand below the management pages.
    {"class_course/create"},
    {"class_course"},
    {"app"},
};

std::map<std::string, int> LevelOfFolder() {
  std::map<std::string, int> level;
  for (size_t i = 0; i < kLevels.size(); ++i)
    for (const std::string& folder : kLevels[i]) level[folder] = static_cast<int>(i);
  return level;
}

// The first folder of a quoted include ("lesson/forms/x.h" gives "lesson"), or "" for
// an include without one (generated form headers, the folder's own files).
std::string IncludedFolder(const std::string& line) {
  const std::string prefix = "#include \"";
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) return {};
  start += prefix.size();
  const size_t slash = line.find('/', start);
  const size_t quote = line.find('"', start);
  if (slash == std::string::npos || quote == std::string::npos || slash > quote) return {};
  return line.substr(start, slash - start);
}

// The folder a path inside src/ belongs to: its first component, or its first two when
// that subfolder has a place of its own ("im/ui/x.h" gives "im/ui").
std::string FolderOfPath(const std::string& path, const std::map<std::string, int>& level) {
  const size_t first = path.find('/');
  if (first == std::string::npos) return path;
  const size_t second = path.find('/', first + 1);
  if (second != std::string::npos && level.count(path.substr(0, second)))
    return path.substr(0, second);
  return path.substr(0, first);
}

// The folder of a quoted include line's path, as FolderOfPath, or "".
std::string IncludedFolderKey(const std::string& line, const std::map<std::string, int>& level) {
  if (IncludedFolder(line).empty()) return {};
  const size_t start = line.find('"') + 1;
  return FolderOfPath(line.substr(start, line.find('"', start) - start), level);
}

TEST(LayerOrderTest, SubfoldersWithAPlaceOfTheirOwnAreTheirOwnFolder) {
  const std::map<std::string, int> level = LevelOfFolder();
  EXPECT_EQ(FolderOfPath("im/ui/chat.h", level), "im/ui");
  EXPECT_EQ(FolderOfPath("im/user_cache.h", level), "im");
  EXPECT_EQ(FolderOfPath("lesson/forms/x.h", level), "lesson");
  EXPECT_EQ(IncludedFolderKey("#include \"im/ui/chat.h\"", level), "im/ui");
  EXPECT_EQ(IncludedFolderKey("#include <QWidget>", level), "");
}

TEST(LayerOrderTest, IncludedFolderIsTheFirstPathComponent) {
  const struct {
    const char* line;
    const char* folder;
  } cases[] = {
      {"#include \"lesson/forms/return_button_form.h\"", "lesson"},
      {"  #include \"game/board_notation.h\"  // notation", "game"},
      {"#include \"ui_o2owbitemform.h\"", ""},
      {"#include <QWidget>", ""},
      {"// #include \"app/x.h\"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(IncludedFolder(c.line), c.folder) << c.line;
}

TEST(LayerOrderTest, EveryFolderHasItsPlace) {
  const std::map<std::string, int> level = LevelOfFolder();
  for (const fs::directory_entry& entry : fs::directory_iterator(KMV_SOURCE_DIR "/src")) {
    if (!entry.is_directory()) continue;
    const std::string folder = entry.path().filename().string();
    EXPECT_EQ(level.count(folder), 1u) << "src/" << folder << " has no place in the order";
  }
}

TEST(LayerOrderTest, NoFolderIncludesAHigherOneOrItsPeer) {
  const std::map<std::string, int> level = LevelOfFolder();
  const fs::path root = KMV_SOURCE_DIR "/src";
  int files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string own = FolderOfPath(fs::relative(entry.path(), root).string(), level);
    const auto own_level = level.find(own);
    if (own_level == level.end()) continue;  // reported by EveryFolderHasItsPlace
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      const std::string folder = IncludedFolderKey(line, level);
      if (folder.empty() || folder == own) continue;
      const auto found = level.find(folder);
      if (found == level.end()) continue;  // sdk/, generated or third-party paths
      EXPECT_LT(found->second, own_level->second)
          << fs::relative(entry.path(), root).string() << ":" << number << " includes "
          << folder << "/, which is not below " << own << "/";
    }
  }
  EXPECT_GT(files, 500);
}

}  // namespace
