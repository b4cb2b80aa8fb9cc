#pragma once

// The demo teacher's manual library as the service keeps it: folders and manuals
// ("user resources") in memory, with the list, create, move, rename and delete
// operations of the user-resource endpoint. Thread-safe; Reset restores the demo
// library.
//
// The demo manuals' files are the service's own (kFilePath under the file base): each
// is what a manual upload stores, the gzip of one record [u32 LE length with the 8-byte
// head][u32 LE 0][Base64 of the lesson command frames], the frames a board head (52 for
// Go, 67 for chess, named as the manual) and a few moves (46).

#include <json/json.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace service_double {

class ManualLibrary {
 public:
  ManualLibrary();

  // Where the demo manuals' files are served below: "/files/manual/<name>.gz".
  static constexpr const char* kFilePath = "/files/manual/";

  void Reset();
  // The service's own address ("https://127.0.0.1:<port>"), which the demo manuals'
  // resource URLs start with.
  void SetFileBase(const std::string& baseUrl);
  // The file of a demo manual by its name below kFilePath ("hoshi.gz"); false for any
  // other name.
  static bool ManualFile(const std::string& name, std::string* content);

  // One folder page, newest change first; nonEmptyOnly leaves out manuals without
  // content. data = {"chessTotal", "userResourceViews"}.
  Json::Value ListFolder(int64_t parentId, int limit, int64_t offset, bool nonEmptyOnly) const;
  // The whole library, folders carrying their contents.
  Json::Value ListAll() const;
  // The new id, or 0 with *error set.
  int64_t Create(const Json::Value& body, std::string* error);
  // False with *error when a body member is missing or names nothing.
  bool Move(const Json::Value& body, std::string* error);
  bool Rename(const Json::Value& body, std::string* error);
  bool Delete(const Json::Value& body, std::string* error);
  // The editor page's view of a manual: {"id", "title", "resType", "text"} (the text the
  // page saved last, "" before); null for a folder or an unknown id.
  Json::Value EditorView(int64_t id) const;
  // Keeps the page's text of a manual (a change of the manual); false with *error for a
  // folder, an unknown id or a text over its bound.
  bool SaveEditorText(int64_t id, const std::string& text, std::string* error);

 private:
  struct Resource {
    int64_t id = 0;
    int64_t parentId = 0;
    int32_t resType = 0;
    int64_t gmtUpdate = 0;
    std::string title;
    std::string resource;
    std::string ext;
    std::string editorText;  // what the editor page saved last
  };

  Json::Value ToJson(const Resource& r) const;
  Json::Value Children(int64_t parentId, int depth) const;
  int ChessTotal() const;
  int64_t Add(int64_t parentId, int32_t resType, const std::string& title,
              const std::string& resource, const std::string& ext);
  void EraseTree(int64_t id);
  bool IsFolder(int64_t id) const;
  bool IsInside(int64_t id, int64_t folder) const;

  mutable std::mutex mutex_;
  std::map<int64_t, Resource> resources_;
  int64_t nextId_ = 1;
  int64_t clock_ = 0;
  std::string fileBase_;
};

}  // namespace service_double
