/*
 * Keeps a tree of folders and manuals in memory, seeded with a demo library, and lists and edits
 * it for the service; it also builds the demo manuals' files. The tree exists only through
 * parentId: 0 is the root, and resType 0 marks a folder. The public calls that touch this state
 * lock mutex_ themselves, while helpers such as Add, ToJson, Children, IsInside and EraseTree
 * count on the caller holding it. Additions and edits stamp gmtUpdate from clock_, a counter that
 * puts the latest change first in listings. Refused edits leave the library as it was and put a
 * message in *error.
 */
#include "manual_library.h"

#include <QByteArray>

#include <algorithm>
#include <array>

#include "lesson_socket.h"

namespace service_double {

namespace {
// Bounds of what one request may ask for or store.
constexpr int kMaxLimit = 100;
// Checked in Create only, before the new entry is added.
constexpr size_t kMaxResources = 100000;
// Bytes, not characters: a Chinese character usually takes three in UTF-8, so about 85 of them
// fit.
constexpr size_t kMaxTitleBytes = 256;
// Applies separately to a resource, an ext and an editor text.
constexpr size_t kMaxTextBytes = 64 * 1024;
// Limits how deep Children nests folders, and through a multiple of it how far IsInside climbs.
constexpr int kMaxDepth = 32;

std::string StyledExt(const Json::Value& ext) { return Json::StyledWriter().write(ext); }

// Takes whole JSON numbers only; the string "5" is refused. *out keeps its value on refusal, so
// callers set their default first.
bool ReadId(const Json::Value& v, int64_t* out) {
  if (!v.isIntegral()) return false;
  *out = v.asInt64();
  return true;
}

// A demo manual's file: its board head names it as the library does, its moves are
// (piece, from column, from row, to column, to row); Go stones come from the bowl
// (-1, -1), chess squares count columns from the a-file and rows from rank 8, white
// pieces 0-5 and black 10-15 (pawn, rook, knight, bishop, queen, king).
struct DemoManual {
  const char* file;
  const char* title;
  int kind;  // 2 Go 19 x 19, 3 chess
  std::vector<std::array<int, 5>> moves;
};

const std::vector<DemoManual>& DemoManuals() {
  // Built once, on the first call, and only read afterwards, so ManualFile needs no lock.
  static const std::vector<DemoManual> manuals = {
      // A star-point joseki: the approach, the knight's move answer, the slide and the
      // extension.
      {"hoshi.gz", "星位定式", 2,
       {{0, -1, -1, 15, 3}, {1, -1, -1, 13, 2}, {0, -1, -1, 14, 5}, {1, -1, -1, 15, 1},
        {0, -1, -1, 16, 1}, {1, -1, -1, 10, 2}}},
      // 1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5
      {"italian.gz", "意大利开局", 3,
       {{0, 4, 6, 4, 4}, {10, 4, 1, 4, 3}, {2, 6, 7, 5, 5}, {12, 1, 0, 2, 2}, {3, 5, 7, 2, 4},
        {13, 5, 0, 2, 3}}},
      // 1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6
      {"najdorf.gz", "纳道夫变例", 3,
       {{0, 4, 6, 4, 4}, {10, 2, 1, 2, 3}, {2, 6, 7, 5, 5}, {10, 3, 1, 3, 2}, {0, 3, 6, 3, 4},
        {10, 2, 3, 3, 4}, {2, 5, 5, 3, 4}, {12, 6, 0, 5, 2}, {2, 1, 7, 2, 5}, {10, 0, 1, 0, 2}}},
      // 1. e4 e5 2. Ke2 Ke7: the kings walk out.
      {"kp.gz", "王兵残局", 3,
       {{0, 4, 6, 4, 4}, {10, 4, 1, 4, 3}, {5, 4, 7, 4, 6}, {15, 4, 0, 4, 1}}},
      // 1. d4 d5 2. c4
      {"lesson1.gz", "第一课", 3, {{0, 3, 6, 3, 4}, {10, 3, 1, 3, 3}, {0, 2, 6, 2, 4}}},
  };
  return manuals;
}

// Appends the four bytes of v. 0x01020304 gives 01 02 03 04 with bigEndian (shifts 24, 16, 8, 0)
// and 04 03 02 01 without.
void PutU32(std::string* out, uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    out->push_back(static_cast<char>((v >> shift) & 0xFF));
  }
}

// One lesson command frame: [u32 BE length][u8 code][u8 count]{[u8 type][value]}, ints
// as type 0 (4 bytes BE), texts as type 3 (u32 BE length, bytes).
struct Frame {
  std::string body;
  int count = 0;
  Frame& Int(int32_t v) {
    body.push_back(0);
    // The cast keeps the two's complement bits, so the -1 of a Go stone's origin is written as FF
    // FF FF FF.
    PutU32(&body, static_cast<uint32_t>(v), true);
    ++count;
    return *this;
  }
  Frame& Text(const std::string& text) {
    body.push_back(3);
    PutU32(&body, static_cast<uint32_t>(text.size()), true);
    body += text;
    ++count;
    return *this;
  }
  void AppendTo(int code, std::string* out) const {
    // The length counts the whole frame: 4 bytes for itself, one each for code and count, then the
    // body. A move has five ints of 5 bytes each, so its frame is 31 bytes long.
    PutU32(out, static_cast<uint32_t>(6 + body.size()), true);
    out->push_back(static_cast<char>(code));
    // The count is a single byte, so a frame can state at most 255 values.
    out->push_back(static_cast<char>(count));
    *out += body;
  }
};

// Writes one head frame, then one frame per move in playing order; italian.gz has six moves and so
// seven frames.
std::string ManualFrames(const DemoManual& manual) {
  std::string frames;
  if (manual.kind == 3) {
    // The chess head as an import writes it: duel mode, white to move first.
    Frame().Int(3).Text(manual.title).Int(1).Text("{\n   \"order\" : 1,\n   \"role\" : 2\n}\n").AppendTo(67, &frames);
  } else {
    Frame().Int(manual.kind).Text(manual.title).AppendTo(52, &frames);
  }
  // Chess and Go moves share this command; only the head tells the two kinds apart.
  for (const auto& m : manual.moves) Frame().Int(m[0]).Int(m[1]).Int(m[2]).Int(m[3]).Int(m[4]).AppendTo(46, &frames);
  return frames;
}
}  // namespace

// Builds the file afresh at each call: frames, then Base64, then one channel record, then gzip.
// The name must match in full, ".gz" included; otherwise *content is left alone.
bool ManualLibrary::ManualFile(const std::string& name, std::string* content) {
  for (const DemoManual& manual : DemoManuals()) {
    if (name != manual.file) continue;
    const QByteArray frames = QByteArray::fromStdString(ManualFrames(manual));
    const std::string payload = frames.toBase64().toStdString();
    std::string record;
    // Little-endian, unlike the frame lengths inside, and counting the 8-byte head. For lesson1.gz
    // the frames take 162 bytes and their Base64 216, so this field holds 224.
    PutU32(&record, static_cast<uint32_t>(8 + payload.size()), false);
    PutU32(&record, 0, false);
    record += payload;
    *content = GzipBytes(record);
    return true;
  }
  return false;
}

// The base is put in front only when an entry is listed, so a new one also applies to entries
// already stored.
void ManualLibrary::SetFileBase(const std::string& baseUrl) {
  std::lock_guard<std::mutex> lock(mutex_);
  fileBase_ = baseUrl;
}

ManualLibrary::ManualLibrary() { Reset(); }

// Ids and clock start over too, so the demo entries get 1001 to 1009 in the same order each time.
// The file base is kept.
void ManualLibrary::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  resources_.clear();
  nextId_ = 1001;
  clock_ = 1700000000000;
  // The demo library: two folders (one nested), chess and Go manuals in the root and
  // inside, one manual still empty.
  Json::Value chessExt;
  chessExt["version"] = 13;
  chessExt["chess_edu_type"] = 1;
  chessExt["chess_filename_extension"] = "pgn";
  chessExt["first_player"] = 0;
  Json::Value goExt;
  goExt["version"] = 13;
  goExt["chess_edu_type"] = 0;
  goExt["chess_filename_extension"] = "sgf";
  goExt["chess_road_type"] = 2;
  // Folders are added before their contents, which need the returned ids as parents.
  const int64_t openings = Add(0, 0, "开局练习", "", "null\n");
  const int64_t endgames = Add(0, 0, "残局", "", "null\n");
  const int64_t inner = Add(openings, 0, "西西里防御", "", "null\n");
  // The demo manuals' resources are the service's own files: kept as paths, listed as
  // URLs under the file base.
  const std::string files = kFilePath;
  Add(openings, 1, "意大利开局", files + "italian.gz", StyledExt(chessExt));
  Add(inner, 1, "纳道夫变例", files + "najdorf.gz", StyledExt(chessExt));
  Add(endgames, 1, "王兵残局", files + "kp.gz", StyledExt(chessExt));
  Add(0, 1, "第一课", files + "lesson1.gz", StyledExt(chessExt));
  Add(0, 2, "星位定式", files + "hoshi.gz", StyledExt(goExt));
  Add(0, 1, "空白棋谱", "", "");
}

// Checks nothing: Create validates before calling, and the lock must be held.
int64_t ManualLibrary::Add(int64_t parentId, int32_t resType, const std::string& title,
                           const std::string& resource, const std::string& ext) {
  Resource r;
  r.id = nextId_++;
  r.parentId = parentId;
  r.resType = resType;
  // Raised before each use, so no two entries added since a Reset share a stamp.
  r.gmtUpdate = ++clock_;
  r.title = title;
  r.resource = resource;
  r.ext = ext;
  resources_[r.id] = r;
  return r.id;
}

Json::Value ManualLibrary::ToJson(const Resource& r) const {
  Json::Value v;
  v["id"] = static_cast<Json::Int64>(r.id);
  v["parentId"] = static_cast<Json::Int64>(r.parentId);
  v["resType"] = r.resType;
  v["gmtUpdate"] = static_cast<Json::Int64>(r.gmtUpdate);
  v["title"] = r.title;
  // An empty or shorter resource simply does not match the prefix and is listed unchanged.
  const bool ownFile = r.resource.compare(0, std::string(kFilePath).size(), kFilePath) == 0;
  v["resource"] = ownFile ? fileBase_ + r.resource : r.resource;
  v["ext"] = r.ext;
  return v;
}

// Counts everything that is not a folder, Go and empty manuals included, across the whole library:
// 6 after Reset.
int ManualLibrary::ChessTotal() const {
  int n = 0;
  for (const auto& e : resources_)
    if (e.second.resType != 0) ++n;
  return n;
}

namespace {
template <typename R>
std::vector<const R*> NewestFirst(std::vector<const R*> list) {
  // Latest change first; entries with equal stamps go by higher id.
  std::stable_sort(list.begin(), list.end(), [](const R* a, const R* b) {
    if (a->gmtUpdate != b->gmtUpdate) return a->gmtUpdate > b->gmtUpdate;
    return a->id > b->id;
  });
  return list;
}
}  // namespace

Json::Value ManualLibrary::ListFolder(int64_t parentId, int limit, int64_t offset,
                                      bool nonEmptyOnly) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Out-of-range paging is clamped, not refused: limit 500 with offset -3 gives the first 100
  // entries.
  limit = std::max(0, std::min(limit, kMaxLimit));
  offset = std::max<int64_t>(0, offset);
  std::vector<const Resource*> list;
  for (const auto& e : resources_) {
    const Resource& r = e.second;
    if (r.parentId != parentId) continue;
    // Folders are kept even though their resource is empty; only manuals without a file are
    // dropped.
    if (nonEmptyOnly && r.resType != 0 && r.resource.empty()) continue;
    list.push_back(&r);
  }
  list = NewestFirst(std::move(list));
  Json::Value data;
  data["chessTotal"] = ChessTotal();
  data["userResourceViews"] = Json::Value(Json::arrayValue);
  // The size is tested first, so an offset past the end gives an empty array and offset + limit is
  // never computed.
  for (int64_t i = offset; i < static_cast<int64_t>(list.size()) && i < offset + limit; ++i)
    data["userResourceViews"].append(ToJson(*list[i]));
  return data;
}

// Calls itself for each folder, so it must not lock mutex_, which ListAll already holds.
Json::Value ManualLibrary::Children(int64_t parentId, int depth) const {
  std::vector<const Resource*> list;
  for (const auto& e : resources_)
    if (e.second.parentId == parentId) list.push_back(&e.second);
  Json::Value out(Json::arrayValue);
  for (const Resource* r : NewestFirst(std::move(list))) {
    Json::Value v = ToJson(*r);
    // An empty folder gets an empty array, while one at depth 32 is listed without the key, which
    // ends the recursion.
    if (r->resType == 0 && depth < kMaxDepth) v["userResourceViews"] = Children(r->id, depth + 1);
    out.append(v);
  }
  return out;
}

Json::Value ManualLibrary::ListAll() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value data;
  data["chessTotal"] = ChessTotal();
  data["userResourceViews"] = Children(0, 0);
  return data;
}

// The root has no entry of its own, so 0 gives false and callers test for it separately.
bool ManualLibrary::IsFolder(int64_t id) const {
  auto it = resources_.find(id);
  return it != resources_.end() && it->second.resType == 0;
}

bool ManualLibrary::IsInside(int64_t id, int64_t folder) const {
  // True when folder is id itself or lies somewhere below it.
  for (int guard = 0; folder != 0 && guard <= kMaxDepth * 4; ++guard) {
    if (folder == id) return true;
    auto it = resources_.find(folder);
    if (it == resources_.end()) return false;
    folder = it->second.parentId;
  }
  return false;
}

// Returns the new id, or 0 on refusal, which cannot be mistaken for an id since those start at
// 1001.
int64_t ManualLibrary::Create(const Json::Value& body, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!body.isObject() || !body["resType"].isIntegral() || !body["title"].isString()) {
    *error = "缺少参数 resType/title";
    return 0;
  }
  const int32_t resType = body["resType"].asInt();
  const std::string title = body["title"].asString();
  // Optional: a missing resource or one that is not a string counts as empty, and so does ext
  // below.
  const std::string resource = body.get("resource", "").isString() ? body.get("resource", "").asString() : "";
  const std::string ext = body.get("ext", "").isString() ? body.get("ext", "").asString() : "";
  int64_t parentId = 0;
  // A missing parentId means the root, but one that is present and not a whole number, null
  // included, is refused.
  if (body.isMember("parentId") && !ReadId(body["parentId"], &parentId)) {
    *error = "parentId 不合法";
    return 0;
  }
  if (resType < 0 || resType > 2 || title.empty() || title.size() > kMaxTitleBytes ||
      resource.size() > kMaxTextBytes || ext.size() > kMaxTextBytes) {
    *error = "参数不合法";
    return 0;
  }
  if (parentId != 0 && !IsFolder(parentId)) {
    *error = "目录不存在";
    return 0;
  }
  if (resources_.size() >= kMaxResources) {
    *error = "资源过多";
    return 0;
  }
  return Add(parentId, resType, title, resource, ext);
}

// Checks every id before changing any, so one bad id leaves the whole selection where it was.
bool ManualLibrary::Move(const Json::Value& body, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  int64_t target = 0;
  if (!body.isObject() || !body["ids"].isArray() || !ReadId(body["parentId"], &target)) {
    *error = "缺少参数 ids/parentId";
    return false;
  }
  if (target != 0 && !IsFolder(target)) {
    *error = "目录不存在";
    return false;
  }
  std::vector<int64_t> ids;
  for (const Json::Value& v : body["ids"]) {
    int64_t id = 0;
    if (!ReadId(v, &id) || !resources_.count(id)) {
      *error = "资源不存在";
      return false;
    }
    // A folder moved into itself or its own subtree would form a loop cut off from the root. For
    // target 0 this is always false.
    if (IsInside(id, target)) {
      *error = "不能移动到自身目录";
      return false;
    }
    ids.push_back(id);
  }
  for (int64_t id : ids) {
    resources_[id].parentId = target;
    // Stamped in the order of ids, so the last one moved is listed first.
    resources_[id].gmtUpdate = ++clock_;
  }
  return true;
}

bool ManualLibrary::Rename(const Json::Value& body, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  int64_t id = 0;
  if (!body.isObject() || !ReadId(body["id"], &id) || !body["title"].isString()) {
    *error = "缺少参数 id/title";
    return false;
  }
  const std::string title = body["title"].asString();
  auto it = resources_.find(id);
  // Folders can be renamed as well as manuals. A missing entry is reported ahead of a bad title.
  if (it == resources_.end() || title.empty() || title.size() > kMaxTitleBytes) {
    *error = it == resources_.end() ? "资源不存在" : "名称不合法";
    return false;
  }
  it->second.title = title;
  it->second.gmtUpdate = ++clock_;
  return true;
}

Json::Value ManualLibrary::EditorView(int64_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = resources_.find(id);
  // Null stands for both an unknown id and a folder.
  if (it == resources_.end() || it->second.resType == 0) return Json::Value();
  Json::Value v;
  v["id"] = static_cast<Json::Int64>(id);
  v["title"] = it->second.title;
  v["resType"] = it->second.resType;
  v["text"] = it->second.editorText;
  return v;
}

bool ManualLibrary::SaveEditorText(int64_t id, const std::string& text, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = resources_.find(id);
  if (it == resources_.end() || it->second.resType == 0) {
    *error = "棋谱不存在";
    return false;
  }
  if (text.size() > kMaxTextBytes) {
    *error = "内容过长";
    return false;
  }
  // The text is kept apart from resource, so a manual without a file still counts as empty in
  // ListFolder. An empty text is accepted and clears the old one.
  it->second.editorText = text;
  it->second.gmtUpdate = ++clock_;
  return true;
}

// Removes an entry and all below it, using a list of pending ids instead of recursion. Deleting
// 1001 queues 1003 and 1004, and 1003 in turn queues 1005.
void ManualLibrary::EraseTree(int64_t id) {
  std::vector<int64_t> pending{id};
  while (!pending.empty()) {
    const int64_t current = pending.back();
    pending.pop_back();
    for (const auto& e : resources_)
      if (e.second.parentId == current && e.first != current) pending.push_back(e.first);
    // Erased only after the scan above, so the loop never runs over a map that is changing.
    resources_.erase(current);
  }
}

bool ManualLibrary::Delete(const Json::Value& body, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (body.isNull()) return true;  // an empty list is sent as null
  if (!body.isObject() || !body["ids"].isArray()) {
    *error = "缺少参数 ids";
    return false;
  }
  for (const Json::Value& v : body["ids"]) {
    int64_t id = 0;
    // Unlike Move, entries that are not ids are skipped and unknown ids have no effect, so a child
    // listed after its deleted folder does no harm.
    if (ReadId(v, &id)) EraseTree(id);
  }
  return true;
}

}  // namespace service_double
