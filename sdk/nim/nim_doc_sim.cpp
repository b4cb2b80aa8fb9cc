// Document transcoding of the stand-in IM library: documents arrive from uploads,
// transcode until a test finishes or fails them, and are listed, queried and deleted.
// Finished documents have page pictures on disk that their page addresses name.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <json/json.h>

#include "sdk/nim/nim_doc_sim.h"
#include "sdk/nim/nim_nos_sim.h"
#include "sdk/nim/nim_sim.h"
#include "sdk/nim/nim_sim_core.h"

namespace {

using namespace nim_sim;
namespace fs = std::filesystem;

// Keeps each document as one JSON object in a list behind a mutex and moves it from transcoding to
// done or failed. An upload appends the object, EndTranscoding changes its state once, and the
// query, list and delete exports answer from the same list. Document exports record the call
// first, then let a scripted failure answer before the list is touched. Results and notifications
// go out through S().Post with their own copy of the text, so callbacks do not depend on the list
// or its lock.
constexpr const char kNotifyReg[] = "nim_doctrans_reg_notify_cb";
constexpr int kStateTranscoding = 2;
constexpr int kStateFailed = 3;
constexpr int kStateDone = 4;
constexpr int kMaxPages = 1000;
constexpr int kMaxListed = 100;
constexpr size_t kMaxDocuments = 10000;  // oldest dropped beyond
const int kQualities[] = {1, 2};

// The mutex guards both the list and the counter.
struct Docs {
  std::mutex mutex;
  std::vector<Json::Value> list;  // oldest first
  int64_t next_id = 1;            // never reused, also across runs
};

Docs& D() {
  static Docs docs;
  return docs;
}

// Under D().mutex.
Json::Value* Find(const std::string& id) {
  // The pointer returned leads into the vector, so it holds only while the lock is kept and until
  // a document is added or erased.
  for (Json::Value& doc : D().list)
    if (Str(doc, "id") == id) return &doc;
  return nullptr;
}

std::string PagesFolder(const std::string& id) {
  const char* xdg = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  // An empty XDG_DATA_HOME counts as unset. With only HOME=/home/u, document doc1 gets
  // /home/u/.local/share/nim_sim_doc/doc1.
  const std::string root =
      xdg && *xdg ? std::string(xdg) : std::string(home ? home : "/tmp") + "/.local/share";
  return root + "/nim_sim_doc/" + id;
}

// Used both when page files are written and when page addresses are built, so the two names agree;
// a type other than 10 or 11 gets no extension in either place.
std::string PageExtension(int64_t pic_type) {
  return pic_type == 10 ? ".jpg" : pic_type == 11 ? ".png" : "";
}

void Notify(int code, const std::string& text) {
  // The registration is copied now, so the posted call uses the callback in force at this moment.
  // With none registered the notification is dropped, not kept for later.
  Registration r = S().Registered(kNotifyReg);
  if (!r.fn) return;
  S().Post(
      [r, code, text] { RegFn<nim_doctrans_opt_cb_func>(r)(code, text.c_str(), r.user_data); });
}

void Answer(nim_doctrans_opt_cb_func cb, const void* user_data, int code, const std::string& text) {
  // Capturing by value keeps the text alive until the callback has run; the pointer handed to the
  // callback is good only during that call.
  if (cb) S().Post([=] { cb(code, text.c_str(), user_data); });
}

// Ends a transcoding in `state`; false when `id` is not transcoding.
bool EndTranscoding(const std::string& id, int state, int code, int page_num) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(D().mutex);
    Json::Value* doc = Find(id);
    // Only a transcoding document can end, so a second finish, or a finish after a failure,
    // returns false and notifies nobody.
    if (!doc || Int(*doc, "state") != kStateTranscoding) return false;
    (*doc)["state"] = state;
    if (state == kStateDone) {
      const std::string folder = PagesFolder(id);
      std::error_code error;
      fs::create_directories(folder, error);
      const std::string ext = PageExtension(Int(*doc, "pic_type"));
      Json::Value pics(Json::arrayValue);
      for (int quality : kQualities) {
        Json::Value pic;
        // Quality 1 gives 1280 by 720 and quality 2 gives 640 by 360.
        pic["quality"] = quality;
        pic["width"] = 1280 / quality;
        pic["height"] = 720 / quality;
        int64_t size = 0;
        for (int page = 1; page <= page_num; ++page) {
          // Page 3 of doc1 in quality 2 is the text "page 3 of doc1, quality 2" in the file 2-3
          // plus extension. nim_doctrans_get_page_url builds the same name, so change both
          // together.
          const std::string content =
              "page " + std::to_string(page) + " of " + id + ", quality " + std::to_string(quality);
          const std::string file =
              folder + "/" + std::to_string(quality) + "-" + std::to_string(page) + ext;
          std::ofstream(file, std::ios::binary) << content;
          // The page address is also served by the storage's downloads.
          nim_sim_nos_put(("file://" + file).c_str(), content.data(),
                          static_cast<int64_t>(content.size()));
          // The size is the sum over all pages of this quality: two pages of doc1 in quality 1 are
          // 25 bytes each, so 50.
          size += static_cast<int64_t>(content.size());
        }
        pic["size"] = static_cast<Json::Int64>(size);
        pics.append(pic);
      }
      (*doc)["page_num"] = page_num;
      (*doc)["url_prefix"] = "file://" + folder;
      (*doc)["pic_info"] = pics;
    }
    // The text is made under the lock and sent after it is released. A failed document keeps its
    // empty url_prefix and its page_num of 0.
    text = Compact(*doc);
  }
  Notify(code, text);
  return true;
}

// The first function empties the list but leaves next_id alone, so ids go on counting. The second
// handles injected notifications and returns false for a registration name other than its own.
const ModuleRegistrar registrar(
    [] {
      std::lock_guard<std::mutex> lock(D().mutex);
      D().list.clear();
    },
    [](const std::string& reg_name, const Registration& r, int64_t a, int64_t, const char* text) {
      if (reg_name != kNotifyReg) return false;
      // Whether the text was null is remembered separately, because the string copy cannot express
      // it.
      const bool null_text = text == nullptr;
      const std::string t = Text(text);
      const int code = static_cast<int>(a);
      S().Post([=] {
        RegFn<nim_doctrans_opt_cb_func>(r)(code, null_text ? nullptr : t.c_str(), r.user_data);
      });
      return true;
    });

}  // namespace

NIM_EXPORT void nim_doctrans_reg_notify_cb(const char* json_extension, nim_doctrans_opt_cb_func cb,
                                           const void* user_data) {
  Rec("nim_doctrans_reg_notify_cb", json_extension, user_data);
  S().Register(kNotifyReg, reinterpret_cast<void*>(cb), user_data);
}

NIM_EXPORT void nim_doctrans_get_info(const char* id, const char* json_extension,
                                      nim_doctrans_opt_cb_func cb, const void* user_data) {
  Rec("nim_doctrans_get_info", id, json_extension, user_data);
  if (const int failure = S().Failure("nim_doctrans_get_info"))
    return Answer(cb, user_data, failure, "");
  // The lock stays held until the document has been turned into text, as doc points into the list.
  std::lock_guard<std::mutex> lock(D().mutex);
  const Json::Value* doc = Find(Text(id));
  Answer(cb, user_data, doc ? kOk : kNotFound, doc ? Compact(*doc) : "");
}

NIM_EXPORT void nim_doctrans_get_info_list(const char* id, int32_t limit,
                                           const char* json_extension, nim_doctrans_opt_cb_func cb,
                                           const void* user_data) {
  Rec("nim_doctrans_get_info_list", id, limit, json_extension, user_data);
  if (const int failure = S().Failure("nim_doctrans_get_info_list"))
    return Answer(cb, user_data, failure, "");
  const std::string anchor = Text(id);
  Json::Value infos(Json::arrayValue);
  {
    std::lock_guard<std::mutex> lock(D().mutex);
    // Without an anchor the listing starts at the newest document; otherwise documents are skipped
    // up to and including the anchor. With doc1 to doc5 stored, "doc4" and limit 2 give doc3 and
    // doc2. An unknown anchor gives an empty list, still with success.
    bool started = anchor.empty();
    // At most 100 are listed, and a zero or negative limit lists none.
    const int wanted = std::min<int>(limit, kMaxListed);
    for (auto it = D().list.rbegin(); it != D().list.rend() && int(infos.size()) < wanted; ++it) {
      if (started)
        infos.append(*it);
      else if (Str(*it, "id") == anchor)
        started = true;
    }
  }
  Json::Value result;
  // Counts the documents in this answer, not those stored.
  result["count"] = infos.size();
  result["infos"] = infos;
  Answer(cb, user_data, kOk, Compact(result));
}

NIM_EXPORT void nim_doctrans_del_info(const char* id, const char* json_extension,
                                      nim_doctrans_opt_cb_func cb, const void* user_data) {
  Rec("nim_doctrans_del_info", id, json_extension, user_data);
  if (const int failure = S().Failure("nim_doctrans_del_info"))
    return Answer(cb, user_data, failure, "");
  Json::Value removed;
  {
    std::lock_guard<std::mutex> lock(D().mutex);
    auto& list = D().list;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Json::Value& doc) { return Str(doc, "id") == Text(id); });
    // An unknown or empty id must end here: an empty one would make the folder removed below the
    // parent of all documents' pages.
    if (it == list.end()) return Answer(cb, user_data, kNotFound, "");
    removed = *it;
    list.erase(it);
  }
  // With the error_code form, a document that was never finished and has no folder does not make
  // the removal throw.
  std::error_code error;
  fs::remove_all(PagesFolder(Str(removed, "id")), error);
  Answer(cb, user_data, kOk, Compact(removed));
}

NIM_EXPORT char* nim_doctrans_get_page_url(const char* url_prefix, int32_t pic_type,
                                           int32_t quality, int32_t page_num) {
  Rec("nim_doctrans_get_page_url", url_prefix, pic_type, quality, page_num);
  if (S().Failure("nim_doctrans_get_page_url")) return nullptr;
  const std::string prefix = Text(url_prefix);
  // A document that is not finished has an empty prefix and so gets an empty address. A scripted
  // failure gives null instead.
  if (prefix.empty()) return Dup("");
  return Dup(prefix + "/" + std::to_string(quality) + "-" + std::to_string(page_num) +
             PageExtension(pic_type));
}

NIM_EXPORT char* nim_doctrans_get_source_file_url(const char* url_prefix, int32_t file_type) {
  Rec("nim_doctrans_get_source_file_url", url_prefix, file_type);
  if (S().Failure("nim_doctrans_get_source_file_url")) return nullptr;
  const std::string prefix = Text(url_prefix);
  return Dup(prefix.empty() ? "" : prefix + "/source-" + std::to_string(file_type));
}

// ================= test control =================

NIM_EXPORT char* nim_sim_doc_upload(const char* file_path, const char* json_extension) {
  Json::Value request;
  struct stat info;
  // The request must be an object with upload_type 1 and the path a regular file; a directory is
  // refused like a missing file.
  if (!Parse(Text(json_extension), request) || !request.isObject() ||
      Int(request, "upload_type") != 1 || stat(Text(file_path).c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode))
    return Dup("");
  Json::Value doc;
  std::string id;
  {
    std::lock_guard<std::mutex> lock(D().mutex);
    id = "doc" + std::to_string(D().next_id++);
    doc["id"] = id;
    doc["name"] = Str(request, "name");
    doc["source_type"] = static_cast<Json::Int64>(Int(request, "source_type"));
    doc["size"] = static_cast<Json::Int64>(info.st_size);
    doc["pic_type"] = static_cast<Json::Int64>(Int(request, "pic_type"));
    doc["state"] = kStateTranscoding;
    doc["url_prefix"] = "";
    doc["page_num"] = 0;
    doc["ext"] = Str(request, "doc_trans_ext");
    doc["file_path"] = Text(file_path);
    doc["upload_status"] = 1;
    // The oldest document makes room before the new one is added, so the list stays within
    // kMaxDocuments.
    if (D().list.size() >= kMaxDocuments) D().list.erase(D().list.begin());
    D().list.push_back(doc);
  }
  // Posted before the id is returned, so the callback may hear of the document before the caller
  // knows its id.
  Notify(kOk, Compact(doc));
  return Dup(id);
}

NIM_EXPORT bool nim_sim_doc_finish(const char* id, int32_t page_num) {
  if (page_num < 1 || page_num > kMaxPages) return false;
  return EndTranscoding(Text(id), kStateDone, kOk, page_num);
}

NIM_EXPORT bool nim_sim_doc_fail(const char* id, int32_t code) {
  // The code only goes to the notification; the document itself just gets state 3.
  return EndTranscoding(Text(id), kStateFailed, code, 0);
}
