// The stand-in's NOS storage: uploads read a local file into an in-memory store under a
// URL of its own, downloads write a stored resource into the user's data folder; both
// report progress, speed and transfer information before their result, from the
// library's thread. Nothing leaves the machine.

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <json/json.h>

#include "sdk/nim/nim_doc_sim.h"
#include "sdk/nim/nim_nos_sdk.h"
#include "sdk/nim/nim_nos_sim.h"
#include "sdk/nim/nim_sim_core.h"

namespace {

using namespace nim_sim;

// Each exported transfer call gathers its report callbacks into a Reports, settles on a task id
// and goes through Upload or Download to Start, which wraps the work in a job. The job goes
// straight to S().Post, or waits in the Store while transfers are held, and ends in at most one
// result callback. Uploads and nim_sim_nos_put fill the Store's objects, and a download finds only
// what one of them put there under the same URL. One non-recursive mutex guards the whole Store,
// so NewId, TaskId, Start and Stop, which lock it themselves, must be called without it, while
// PutObject needs it held.
constexpr int kStopped = 10200;
constexpr int kIoError = 500;
// Bounds one resource, for uploads and for nim_sim_nos_put alike. It must stay at or below
// kMaxStoredBytes, or PutObject could empty the store and still exceed the total.
constexpr int64_t kMaxObjectBytes = 32 << 20;
// All objects together; the oldest go first when a new one would pass either bound.
constexpr int64_t kMaxStoredBytes = 128 << 20;
constexpr size_t kMaxObjects = 1000;
const char kUrlPrefix[] = "https://nos.sim.invalid/";

// PutObject keeps three members in step: `order` lists each key of `objects` once, and
// `stored_bytes` is the sum of their sizes. Code that changes one of them must change the others
// under the same lock.
struct Store {
  std::mutex mutex;
  std::map<std::string, std::string> objects;  // url -> bytes
  std::deque<std::string> order;               // the urls of `objects`, oldest first
  int64_t stored_bytes = 0;
  // Not put back by the reset in kRegistrar, so ids generated after a reset differ from those
  // generated before it.
  int64_t next_id = 1;
  bool hold = false;
  // Jobs started while `hold` is set, in the order they were started; nim_sim_nos_hold(false)
  // empties it.
  std::deque<std::function<void()>> waiting;
  std::set<std::string> active;   // task ids not yet run
  std::set<std::string> stopped;  // of those, the ones asked to stop
};

// The static pointer is set once, on the first call, and C++ makes that initialisation
// thread-safe, so first calls may come from several threads at once.
Store& N() {
  // Kept by the library's simulation, which frees it once its thread has stopped.
  static Store* store = S().Keep(std::make_unique<Store>());
  return *store;
}

// Hands the simulation two functions. The first empties the store, drops waiting jobs without
// running them and ends any hold. The second turns a simulated notification into a call of the
// registered download callback, and returns false for a registration name that is not handled
// here.
const ModuleRegistrar kRegistrar(
    [] {
      std::lock_guard<std::mutex> lock(N().mutex);
      N().objects.clear();
      N().order.clear();
      N().stored_bytes = 0;
      N().hold = false;
      N().waiting.clear();
      N().active.clear();
      N().stopped.clear();
    },
    [](const std::string& reg_name, const Registration& r, int64_t a, int64_t,
       const char* text) {
      // A download the library made by itself: `text` holds its file_path, call_id, res_id.
      if (reg_name != "nim_nos_reg_download_cb") return false;
      Json::Value v;
      Parse(Text(text), v);
      const std::string path = Str(v, "file_path"), call = Str(v, "call_id"),
                        res = Str(v, "res_id");
      const int code = static_cast<int>(a);
      // The copy capture matters: it copies the Registration behind the reference `r` as well as
      // the three strings, so the posted job depends on nothing that belongs to the caller.
      S().Post([=] {
        RegFn<nim_nos_download_cb_func>(r)(code, path.c_str(), call.c_str(), res.c_str(), "",
                                           r.user_data);
      });
      return true;
    });

// Stores an object under `url`, replacing one of the same url, within the bounds of
// the store. Under N().mutex.
void PutObject(const std::string& url, std::string data) {
  // A replaced object is taken out completely first, so its old size does not count against the
  // bounds and its URL moves to the newest end of `order`.
  Store& n = N();
  auto found = n.objects.find(url);
  if (found != n.objects.end()) {
    n.stored_bytes -= static_cast<int64_t>(found->second.size());
    n.objects.erase(found);
    for (auto it = n.order.begin(); it != n.order.end(); ++it)
      if (*it == url) {
        n.order.erase(it);
        break;
      }
  }
  // Taken before `data` is moved from below, because the size is needed for the bounds and the
  // running total.
  const int64_t size = static_cast<int64_t>(data.size());
  // Drops from the oldest end until both bounds hold. With 120 MiB stored in objects of 10 MiB and
  // a new one of 20 MiB, 140 and then 130 are over 128, so two objects go and the store ends at
  // 120 MiB. An empty `order` ends the loop, and a single object always fits because callers keep
  // it within kMaxObjectBytes.
  while (!n.order.empty() &&
         (n.objects.size() >= kMaxObjects || n.stored_bytes + size > kMaxStoredBytes)) {
    auto oldest = n.objects.find(n.order.front());
    n.order.pop_front();
    if (oldest == n.objects.end()) continue;
    n.stored_bytes -= static_cast<int64_t>(oldest->second.size());
    n.objects.erase(oldest);
  }
  n.stored_bytes += size;
  n.objects.emplace(url, std::move(data));
  n.order.push_back(url);
}

// The report callbacks of one transfer.
struct Reports {
  // The exports fill these by position as function and data pairs. The data pointers share one
  // type, so changing the field order would pair callbacks with the wrong user data without a
  // compile error.
  nim_nos_progress_cb_func progress = nullptr;
  const void* progress_data = nullptr;
  nim_nos_speed_cb_func speed = nullptr;
  const void* speed_data = nullptr;
  nim_nos_transfer_cb_func transfer = nullptr;
  const void* transfer_data = nullptr;

  // Runs on the library's thread, before the result.
  void Send(int64_t size, const std::string& ext) const {
    if (progress) {
      // Sends up to four growing steps, the last one equal to the full size. 10 bytes report 2, 5,
      // 7 and 10; 2 bytes report 1 and 2. An empty resource still gets one report of 0 of 0, and
      // the minimum of one step also keeps the division below from dividing by zero.
      const int64_t steps = size < 4 ? std::max<int64_t>(size, 1) : 4;
      for (int64_t i = 1; i <= steps; ++i) progress(size * i / steps, size, ext.c_str(), progress_data);
    }
    // No time is measured: the whole size stands in for the speed, here and in the transfer
    // report.
    if (speed) speed(size, ext.c_str(), speed_data);
    if (transfer) transfer(size, size, ext.c_str(), transfer_data);
  }
};

std::string ResIdExt(const std::string& res_id) {
  Json::Value v;
  v["res_id"] = res_id;
  return Compact(v);
}

// Gives ids such as "up1" and then "down2": one counter serves all kinds, so the number alone is
// already unique among generated ids.
std::string NewId(const char* kind) {
  std::lock_guard<std::mutex> lock(N().mutex);
  return std::string(kind) + std::to_string(N().next_id++);
}

// The extension's "task_id", or a new id.
std::string TaskId(const char* json_extension, const char* kind) {
  Json::Value v;
  // An extension that does not parse, or whose "task_id" is missing or empty, falls through to a
  // generated id, so the result is never empty.
  if (Parse(Text(json_extension), v) && !Str(v, "task_id").empty()) return Str(v, "task_id");
  return NewId(kind);
}

// Queues a transfer: it runs on the library's thread, now or once released.
void Start(const std::string& task_id, std::function<void(bool stopped)> run) {
  // The job looks up its stop request only when it runs, so a stop counts up to that moment, even
  // after the job was posted. Removing the id from both sets under one lock means a later Stop
  // finds nothing to mark.
  std::function<void()> job = [task_id, run] {
    bool stopped;
    {
      std::lock_guard<std::mutex> lock(N().mutex);
      stopped = N().stopped.erase(task_id) != 0;
      N().active.erase(task_id);
    }
    // Called after the lock is released, because Upload's and Download's work locks the same mutex
    // again.
    run(stopped);
  };
  // The id becomes active before the job can run, so the job's own erase cannot come first and
  // leave a stale entry. Reading `hold` under this lock also means a job is either kept for the
  // release or posted, never missed by a concurrent nim_sim_nos_hold. Post must not run the job
  // inline, since the job takes this mutex.
  std::lock_guard<std::mutex> lock(N().mutex);
  N().active.insert(task_id);
  if (N().hold)
    N().waiting.push_back(std::move(job));
  else
    S().Post(std::move(job));
}

// Marks only ids that are still active. A stop for an unknown or finished transfer leaves no
// trace, so it cannot hit a later transfer that reuses the id. Uploads and downloads share the one
// set of ids.
void Stop(const std::string& task_id) {
  std::lock_guard<std::mutex> lock(N().mutex);
  if (N().active.count(task_id)) N().stopped.insert(task_id);
}

// A file name of the safe characters of `name`.
std::string SafeName(const std::string& name) {
  // Works byte by byte: "a b/c.txt" becomes "a_b_c.txt". An empty name becomes "_" and ".."
  // becomes "_..", so the result is never empty and never starts with a dot. The cast to unsigned
  // char is needed because isalnum is undefined for negative values.
  std::string out;
  for (char c : name)
    out += (isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
  if (out.empty() || out[0] == '.') out = "_" + out;
  return out;
}

// False for a file whose size cannot be told, that cannot be opened or that exceeds
// kMaxObjectBytes; a file of exactly that size passes, and an empty one gives empty data.
bool ReadFile(const std::string& path, std::string& data) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > static_cast<uintmax_t>(kMaxObjectBytes)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The file may have grown since: read no more than the bound allows.
  data.clear();
  char chunk[65536];
  // The last, partial chunk makes read() fail but still leaves a count, hence the second
  // condition. 70000 bytes come as 65536 and then 4464, and the next round reads 0 and ends the
  // loop.
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
    data.append(chunk, static_cast<size_t>(in.gcount()));
    if (data.size() > static_cast<size_t>(kMaxObjectBytes)) return false;
  }
  return true;
}

// Writes the resource into the app's download folder; "" when it cannot.
std::string WriteDownload(const std::string& file_name, const std::string& data) {
  std::string folder;
  {
    // Held only while the folder name is built, so the disk work below does not block the
    // simulation's state.
    std::lock_guard<std::mutex> lock(S().state_mutex);
    folder = LocalAppData() + (S().app_data_dir.empty() ? "" : S().app_data_dir + "/") + "nos/";
  }
  // The error is not looked at here: if the folder is missing, opening the file below fails and
  // gives "".
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // SafeName turns each '/' into '_', so the file lands directly in the folder whatever the URL
  // held. An existing file of that name is overwritten.
  const std::string path = folder + SafeName(file_name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(data.data(), static_cast<std::streamsize>(data.size()))) return "";
  return path;
}

// An upload whose extension asks for transcoding ("upload_type" 1) hands the file to the
// document transcoding, as the storage service does once the file is in.
bool IsDocumentUpload(const std::string& json_extension) {
  Json::Value v;
  return Parse(json_extension, v) && v.isObject() && Int(v, "upload_type") == 1;
}

void Upload(const std::string& path, const std::string& json_extension,
            const std::string& task_id, nim_nos_upload_cb_func cb, const void* user_data,
            const Reports& reports) {
  // Read when the call is made and captured, so a login or logout while the transfer waits does
  // not change its outcome.
  const bool logged_in = S().LoggedIn();
  Start(task_id, [=](bool stopped) {
    const std::string ext = ResIdExt(task_id);
    // Checked before the stop, so an upload begun without a login ends with kNotLoggedIn even if
    // it was stopped. Download tests the two the other way round.
    if (!logged_in) {
      if (cb) cb(kNotLoggedIn, "", ext.c_str(), user_data);
      return;
    }
    std::string data;
    if (stopped || !ReadFile(path, data)) {
      if (cb) cb(stopped ? kStopped : kBadParam, "", ext.c_str(), user_data);
      return;
    }
    // Without a '/', rfind gives npos, and adding 1 wraps to 0, so the whole path is taken as the
    // name.
    const std::string name = path.substr(path.rfind('/') + 1);
    // Task "up1" with the file "/tmp/a b.txt" is stored under the prefix plus "up1/a_b.txt".
    // Uploading the same name again under the same task id therefore replaces the object.
    const std::string url = kUrlPrefix + SafeName(task_id) + "/" + SafeName(name);
    {
      std::lock_guard<std::mutex> lock(N().mutex);
      // Passes a copy, since the size of `data` is still needed for the reports.
      PutObject(url, data);
    }
    reports.Send(static_cast<int64_t>(data.size()), ext);
    if (cb) cb(kOk, url.c_str(), ext.c_str(), user_data);
    // Comes after the result callback and only for a stored file. The text that the call returns
    // is not used, only released.
    if (IsDocumentUpload(json_extension))
      free(nim_sim_doc_upload(path.c_str(), json_extension.c_str()));
  });
}

// Runs its checks in order: stopped, not logged in, unknown URL, file not writable. The reports go
// out only once the file is written, so a failed download sends none. `task_id` serves stopping,
// while `call_id` and `res_id` are only passed back to the caller.
void Download(const std::string& url, const std::string& task_id, const std::string& call_id,
              const std::string& res_id, const std::string& file_name,
              nim_nos_download_cb_func cb, const void* user_data, const Reports& reports) {
  const bool logged_in = S().LoggedIn();
  Start(task_id, [=](bool stopped) {
    const std::string ext = ResIdExt(res_id);
    const auto answer = [&](int code, const std::string& path) {
      if (cb) cb(code, path.c_str(), call_id.c_str(), res_id.c_str(), ext.c_str(), user_data);
    };
    if (stopped) return answer(kStopped, "");
    if (!logged_in) return answer(kNotLoggedIn, "");
    std::string data;
    {
      std::lock_guard<std::mutex> lock(N().mutex);
      auto it = N().objects.find(url);
      if (it == N().objects.end()) return answer(kNotFound, "");
      // Copied out so that writing the file and sending the reports need no lock, and a later
      // eviction cannot touch the bytes in use.
      data = it->second;
    }
    const std::string path = WriteDownload(file_name, data);
    if (path.empty()) return answer(kIoError, "");
    reports.Send(static_cast<int64_t>(data.size()), ext);
    answer(kOk, path);
  });
}

// The file name a download gets: its id, then the URL's last part.
std::string FileNameOf(const std::string& url, const std::string& id) {
  // Id "down3" and a URL ending in "/a.txt" give "down3_a.txt"; the id keeps downloads of equally
  // named resources apart. A query stays in the name until WriteDownload cleans it, so "a.txt?x=1"
  // ends as "a.txt_x_1".
  return id + "_" + url.substr(url.rfind('/') + 1);
}

// A message's attachment download: stopped by the message's client id.
void DownloadMedia(const char* json_msg, nim_nos_download_cb_func cb, const void* user_data,
                   const Reports& reports) {
  // "msg_attach" is itself JSON text inside the message, hence the second parse. Without a "url"
  // in it the lookup uses an empty key, which the store never holds, so the download ends with
  // kNotFound unless an earlier check answers first.
  Json::Value msg, attach;
  Parse(Text(json_msg), msg);
  Parse(Str(msg, "msg_attach"), attach);
  const std::string client_id = Str(msg, "client_msg_id");
  const std::string res_id = Str(msg, "res_id").empty() ? client_id : Str(msg, "res_id");
  const std::string call_id = Str(msg, "talk_id");
  const std::string url = Str(attach, "url");
  // The client id doubles as the task id so that nim_nos_stop_download_media can find the transfer
  // from the same message. A message without one gets a generated id that this stop cannot name.
  const std::string task = client_id.empty() ? NewId("media") : client_id;
  Download(url, task, call_id, res_id, FileNameOf(url, SafeName(task)), cb, user_data, reports);
}

}  // namespace

NIM_EXPORT void nim_nos_reg_download_cb(nim_nos_download_cb_func cb, const void* user_data) {
  Rec("nim_nos_reg_download_cb", cb, user_data);
  // The name must equal the one compared in kRegistrar. The callback's type is lost in this cast
  // and restored there by RegFn, so a change of signature has to be made in both places.
  S().Register("nim_nos_reg_download_cb", reinterpret_cast<void*>(cb), user_data);
}

NIM_EXPORT void nim_nos_upload(const char* local_file, nim_nos_upload_cb_func cb,
                               const void* user_data, nim_nos_progress_cb_func prg_cb,
                               const void* prg_user_data) {
  Rec("nim_nos_upload", local_file, cb, user_data, prg_cb, prg_user_data);
  // The speed and transfer members keep their null defaults, and Send skips them.
  const Reports reports{prg_cb, prg_user_data};
  // The caller first sees the generated id as "res_id" in a report or result, when the transfer is
  // no longer active and a stop has no effect.
  Upload(Text(local_file), "", NewId("up"), cb, user_data, reports);
}

NIM_EXPORT void nim_nos_upload_ex(const char* local_file, const char* json_extension,
                                  nim_nos_upload_cb_func res_cb, const void* res_user_data,
                                  nim_nos_progress_cb_func prg_cb, const void* prg_user_data,
                                  nim_nos_speed_cb_func speed_cb, const void* speed_user_data,
                                  nim_nos_transfer_cb_func transfer_cb,
                                  const void* transfer_user_data) {
  Rec("nim_nos_upload_ex", local_file, json_extension, res_cb, res_user_data, prg_cb,
      prg_user_data, speed_cb, speed_user_data, transfer_cb, transfer_user_data);
  const Reports reports{prg_cb, prg_user_data, speed_cb, speed_user_data, transfer_cb,
                        transfer_user_data};
  Upload(Text(local_file), Text(json_extension), TaskId(json_extension, "up"), res_cb,
         res_user_data, reports);
}

NIM_EXPORT void nim_nos_download(const char* nos_url, nim_nos_download_cb_func cb,
                                 const void* user_data, nim_nos_progress_cb_func prg_cb,
                                 const void* prg_user_data) {
  Rec("nim_nos_download", nos_url, cb, user_data, prg_cb, prg_user_data);
  const Reports reports{prg_cb, prg_user_data};
  // The generated id serves as task id, resource id and file name prefix in one.
  const std::string task = NewId("down");
  Download(Text(nos_url), task, "", task, FileNameOf(Text(nos_url), task), cb, user_data,
           reports);
}

NIM_EXPORT void nim_nos_download_ex(const char* nos_url, const char* json_extension,
                                    nim_nos_download_cb_func res_cb, const void* res_user_data,
                                    nim_nos_progress_cb_func prg_cb, const void* prg_user_data,
                                    nim_nos_speed_cb_func speed_cb, const void* speed_user_data,
                                    nim_nos_transfer_cb_func transfer_cb,
                                    const void* transfer_user_data) {
  Rec("nim_nos_download_ex", nos_url, json_extension, res_cb, res_user_data, prg_cb,
      prg_user_data, speed_cb, speed_user_data, transfer_cb, transfer_user_data);
  const Reports reports{prg_cb, prg_user_data, speed_cb, speed_user_data, transfer_cb,
                        transfer_user_data};
  // A "task_id" from the caller may hold any characters: it is used unchanged for stopping and as
  // "res_id", and cleaned only for the file name.
  const std::string task = TaskId(json_extension, "down");
  Download(Text(nos_url), task, "", task, FileNameOf(Text(nos_url), SafeName(task)), res_cb,
           res_user_data, reports);
}

NIM_EXPORT void nim_nos_download_media(const char* json_msg, nim_nos_download_cb_func cb,
                                       const void* user_data, nim_nos_progress_cb_func prg_cb,
                                       const void* prg_user_data) {
  Rec("nim_nos_download_media", json_msg, cb, user_data, prg_cb, prg_user_data);
  const Reports reports{prg_cb, prg_user_data};
  DownloadMedia(json_msg, cb, user_data, reports);
}

NIM_EXPORT void nim_nos_download_media_ex(const char* json_msg, const char* json_extension,
                                          nim_nos_download_cb_func res_cb,
                                          const void* res_user_data,
                                          nim_nos_progress_cb_func prg_cb,
                                          const void* prg_user_data,
                                          nim_nos_speed_cb_func speed_cb,
                                          const void* speed_user_data,
                                          nim_nos_transfer_cb_func transfer_cb,
                                          const void* transfer_user_data) {
  Rec("nim_nos_download_media_ex", json_msg, json_extension, res_cb, res_user_data, prg_cb,
      prg_user_data, speed_cb, speed_user_data, transfer_cb, transfer_user_data);
  const Reports reports{prg_cb, prg_user_data, speed_cb, speed_user_data, transfer_cb,
                        transfer_user_data};
  // The id for stopping comes from the message, not from the extension.
  DownloadMedia(json_msg, res_cb, res_user_data, reports);
}

NIM_EXPORT void nim_nos_stop_upload_ex(const char* task_id, const char* json_extension) {
  Rec("nim_nos_stop_upload_ex", task_id, json_extension);
  Stop(Text(task_id));
}

NIM_EXPORT void nim_nos_stop_download_ex(const char* task_id, const char* json_extension) {
  Rec("nim_nos_stop_download_ex", task_id, json_extension);
  Stop(Text(task_id));
}

NIM_EXPORT void nim_nos_stop_download_media(const char* json_msg) {
  Rec("nim_nos_stop_download_media", json_msg);
  Json::Value msg;
  Parse(Text(json_msg), msg);
  // A message without "client_msg_id" gives an empty id. No transfer is ever active under that, so
  // the call does nothing.
  Stop(Str(msg, "client_msg_id"));
}

// ---- test controls ----

NIM_EXPORT bool nim_sim_nos_put(const char* url, const char* data, int64_t size) {
  // Null data is accepted only with size 0, which stores an empty resource. The length comes from
  // `size`, so zero bytes in the data are kept. Needs no login, unlike an upload.
  if (Text(url).empty() || size < 0 || size > kMaxObjectBytes || (size > 0 && !data)) return false;
  std::lock_guard<std::mutex> lock(N().mutex);
  PutObject(Text(url), std::string(data ? data : "", static_cast<size_t>(size)));
  return true;
}

NIM_EXPORT void nim_sim_nos_hold(bool hold) {
  std::deque<std::function<void()>> release;
  {
    std::lock_guard<std::mutex> lock(N().mutex);
    N().hold = hold;
    // Swapped out under the lock and posted after it, in the order the jobs were started. Holding
    // affects only transfers started afterwards: jobs already posted still run.
    if (!hold) release.swap(N().waiting);
  }
  for (auto& job : release) S().Post(std::move(job));
}
