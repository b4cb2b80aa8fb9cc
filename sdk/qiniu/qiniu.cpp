// Storage uploads over libcurl.
#include "sdk/qiniu/qiniu.h"

#include <cjson/cJSON.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/common/curl_ca.h"
#include "sdk/common/curl_policy.h"

// Uploads local files to a storage host, either as one multipart form or as 4 MiB blocks followed
// by a request that joins their receipts. Both ways pick and check the host, send through a Post,
// which wraps one libcurl handle, and let ReadStored turn the answer into a Qiniu_Error. Keys,
// hashes and failure messages are handed out as pointers into the client's ClientImpl, so a later
// upload with that client may replace them and its clean-up frees them; one client must not serve
// two uploads at once. A global generation counter lets another thread stop the uploads already
// under way.
struct Qiniu_File {
  int fd = -1;
};

namespace {

constexpr Qiniu_Int64 kBlockSize = 4 * 1024 * 1024;
// The upload host answers with small JSON receipts; anything near this is hostile.
constexpr size_t kMaxReceiptBytes = 1 << 20;
constexpr char kDefaultUpHost[] = "https://upload.storage.example";

// Guards ConfiguredHost. Both are function statics, so the host can be set even while other
// statics are still being initialised.
std::mutex& HostMutex() {
  static std::mutex m;
  return m;
}
std::string& ConfiguredHost() {
  static std::string host;
  return host;
}

// A host set by Qiniu_Set_UpHost wins, then a non-empty environment variable, then the default.
// Trailing slashes go because callers append paths such as "/block/0".
std::string UpHost() {
  std::string host;
  {
    std::lock_guard<std::mutex> lock(HostMutex());
    host = ConfiguredHost();
  }
  if (host.empty()) {
    const char* env = std::getenv("KMV_QINIU_UP_HOST");
    host = env && *env ? env : kDefaultUpHost;
  }
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

// The upload host gets the upload token: https only (plain http on loopback). False
// with the reason in why otherwise.
bool UsableHost(const std::string& host, std::string* why) {
  if (kmv_sdk::CheckConfiguredUrl(host, why)) return true;
  *why = "upload host refused: " + *why;
  return false;
}

// What a client keeps between calls: the texts its results point at.
struct ClientImpl {
  std::string message;
  std::string key;
  std::string hash;
  std::string blockCtx;
};

// Creates the texts on demand for a client whose impl is null, for example after
// Qiniu_Client_Cleanup. The pointer must be null or valid, never uninitialised.
ClientImpl* Impl(Qiniu_Client* client) {
  if (!client) return nullptr;
  if (!client->impl) client->impl = new ClientImpl;
  return static_cast<ClientImpl*>(client->impl);
}

// The result points at the stored message, which holds until the next failure on this client.
// Without a client there is nowhere to keep a text, so a fixed one is returned.
Qiniu_Error Fail(ClientImpl* impl, int code, std::string message) {
  if (!impl) return Qiniu_Error{code, "no client"};
  impl->message = std::move(message);
  return Qiniu_Error{code, impl->message.c_str()};
}

Qiniu_Error Ok() { return Qiniu_Error{200, "OK"}; }

// Returning less than n makes libcurl end the transfer with a write error, so an oversized reply
// reaches ReadStored as status 0.
size_t AppendReply(char* data, size_t size, size_t count, void* reply) {
  const size_t n = size * count;
  return kmv_sdk::AppendWithinLimit(*static_cast<std::string*>(reply), data, n, kMaxReceiptBytes)
             ? n
             : 0;
}

// A missing member and one that is not a string both give an empty text, which callers treat as
// absent.
std::string JsonText(const cJSON* root, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, name);
  return cJSON_IsString(item) && item->valuestring ? item->valuestring : "";
}

// Raised by Qiniu_Servend_AbortTransfers: a transfer that began under an earlier value
// ends at its next progress check.
std::atomic<unsigned> g_abortGeneration{0};

// An upload that began at 3 stops once the counter is 4, while one started afterwards reads 4 and
// runs.
bool Aborted(unsigned generation) { return generation != g_abortGeneration.load(); }

// A non-zero return makes libcurl abort the transfer.
int CheckAbort(void* generation, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return Aborted(*static_cast<const unsigned*>(generation)) ? 1 : 0;
}

// One POST with the common settings; returns the HTTP status (0 when none came).
struct Post {
  unsigned generation;
  CURL* easy = curl_easy_init();
  curl_slist* headers = nullptr;
  std::string reply;
  std::string caFiles;
  std::string error;

  // `generation`: the abort generation the whole upload began under.
  Post(const std::string& url, const char* uptoken,
       unsigned uploadGeneration = g_abortGeneration.load())
      : generation(uploadGeneration) {
    if (!easy) return;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    // Ends a transfer that moves less than 1 byte per second for 60 seconds; a slow one that keeps
    // moving goes on.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendReply);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    // Progress is checked at least once a second, in every phase of the transfer.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &generation);
    // The token goes along with every request: a redirect is a refusal, not followed.
    kmv_sdk::RefuseRedirects(easy);
    kmv_sdk::LimitReplySize(easy, kMaxReceiptBytes);
    // An empty Expect header keeps libcurl from announcing a larger body and waiting for a 100
    // Continue before sending it.
    headers = curl_slist_append(headers, "Expect:");
    // A null token leaves the header out, as the form upload needs, since it sends the token as a
    // form part. An empty token still sends the header.
    if (uptoken) headers = curl_slist_append(headers, (std::string("Authorization: UpToken ") + uptoken).c_str());
    kmv_sdk::SetUpTrust(easy, &caFiles);
  }
  ~Post() {
    // The handle refers to the header list without copying it, so the handle goes first.
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  long Perform() {
    if (!easy) {
      error = "curl_easy_init failed";
      return 0;
    }
    // Catches an abort that came between two requests of one upload, before anything more is sent.
    if (Aborted(generation)) {
      error = "the transfer was stopped";
      return 0;
    }
    // The list is attached only now, so that headers appended after construction are included.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    const CURLcode rc = curl_easy_perform(easy);
    // A transfer that broke off counts as no status, even if a status line had already arrived;
    // error then says why.
    if (rc != CURLE_OK) {
      error = curl_easy_strerror(rc);
      return 0;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }
};

// The answer of the upload host: 200 with the receipt {"key","hash"}, or a refusal
// {"error"}. A 200 without a receipt does not prove that anything was stored.
Qiniu_Error ReadStored(ClientImpl* impl, Post& post, long status, Qiniu_Io_PutRet* ret) {
  if (status == 0) return Fail(impl, -1, post.error);
  cJSON* root = cJSON_Parse(post.reply.c_str());
  if (status != 200) {
    std::string why = root ? JsonText(root, "error") : "";
    cJSON_Delete(root);
    return Fail(impl, static_cast<int>(status), why.empty() ? post.reply.substr(0, 200) : why);
  }
  impl->key = root ? JsonText(root, "key") : "";
  impl->hash = root ? JsonText(root, "hash") : "";
  cJSON_Delete(root);
  if (impl->key.empty() || impl->hash.empty())
    return Fail(impl, -1, "the upload host answered 200 without a receipt (key and hash)");
  if (ret) {
    ret->key = impl->key.c_str();
    ret->hash = impl->hash.c_str();
  }
  return Ok();
}

// State of one block's transfer, on the uploader's stack for as long as Perform runs. lastOffset
// is the highest byte count reported so far.
struct BlockUpload {
  unsigned generation;
  Qiniu_Rio_PutExtra* extra;
  int index;
  int size;
  Qiniu_Int64 lastOffset;
};

// Runs on the uploading thread, inside Perform. It reports only growth: counts of 1000000, 1000000
// and 2500000 give two notifications, each with a null receipt.
int OnBlockProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  auto* b = static_cast<BlockUpload*>(data);
  if (Aborted(b->generation)) return 1;
  // The block's last bytes are reported once its receipt is in.
  if (ulnow > b->lastOffset && ulnow < b->size && b->extra && b->extra->notify) {
    b->lastOffset = ulnow;
    Qiniu_Rio_BlockResult result{nullptr, ulnow};
    b->extra->notify(b->extra->notifyRecvr, b->index, b->size, &result);
  }
  return 0;
}

// Percent-encodes a query value, "a b/c" becoming "a%20b%2Fc". The buffer belongs to libcurl and
// has to go back through curl_free.
std::string Escape(CURL* easy, const std::string& text) {
  char* e = curl_easy_escape(easy, text.c_str(), static_cast<int>(text.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

}  // namespace

extern "C" {

// Belongs before the first upload and before other threads use libcurl, with the clean-up after
// the last transfer has ended.
void Qiniu_Servend_Init(long) { curl_global_init(CURL_GLOBAL_ALL); }

void Qiniu_Servend_Cleanup(void) { curl_global_cleanup(); }

// Only raises the counter and does not wait: the uploads fail on their own threads a little later.
void Qiniu_Servend_AbortTransfers(void) { g_abortGeneration.fetch_add(1); }

void Qiniu_Rgn_Disable(void) {}

// Null or "" returns to the environment variable or the default. An upload reads the host once at
// its start, so a running one keeps the old host.
void Qiniu_Set_UpHost(const char* url) {
  std::lock_guard<std::mutex> lock(HostMutex());
  ConfiguredHost() = url ? url : "";
}

void Qiniu_Client_InitNoAuth(Qiniu_Client* client, size_t bufferSize) {
  if (!client) return;
  // Written without reading the old value, so the struct may come in uninitialised.
  client->impl = new ClientImpl;
  client->bufferSize = bufferSize;
}

void Qiniu_Client_Cleanup(Qiniu_Client* client) {
  if (!client) return;
  delete static_cast<ClientImpl*>(client->impl);
  // Makes a second clean-up harmless and lets a later upload create new texts.
  client->impl = nullptr;
}

Qiniu_Error Qiniu_Io_PutFile(Qiniu_Client* client, Qiniu_Io_PutRet* ret, const char* uptoken,
                             const char* key, const char* localFile, Qiniu_Io_PutExtra* extra) {
  ClientImpl* impl = Impl(client);
  if (!localFile || access(localFile, R_OK) != 0)
    return Fail(impl, -1, std::string("cannot read ") + (localFile ? localFile : "(null)"));
  const std::string host = UpHost();
  std::string why;
  if (!UsableHost(host, &why)) return Fail(impl, -1, why);
  // No Authorization header here: the token travels as the first form part.
  Post post(host + "/", nullptr);
  if (!post.easy) return Fail(impl, -1, "curl_easy_init failed");
  curl_mime* mime = curl_mime_init(post.easy);
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_name(part, "token");
  curl_mime_data(part, uptoken ? uptoken : "", CURL_ZERO_TERMINATED);
  // Without a key the part is left out altogether, which differs from sending an empty name.
  if (key) {
    part = curl_mime_addpart(mime);
    curl_mime_name(part, "key");
    curl_mime_data(part, key, CURL_ZERO_TERMINATED);
  }
  part = curl_mime_addpart(mime);
  curl_mime_name(part, "file");
  // The file is read while the transfer runs, so it must stay in place until Perform returns.
  if (curl_mime_filedata(part, localFile) != CURLE_OK) {
    // The form is not attached to the handle yet, so it has to be freed here.
    curl_mime_free(mime);
    return Fail(impl, -1, std::string("cannot read ") + localFile);
  }
  curl_mime_type(part, extra && extra->mimeType ? extra->mimeType : "application/octet-stream");
  curl_easy_setopt(post.easy, CURLOPT_MIMEPOST, mime);
  const long status = post.Perform();
  // The handle only refers to the form, which therefore has to live until the transfer is over.
  curl_mime_free(mime);
  return ReadStored(impl, post, status, ret);
}

// On failure *file is null, which Qiniu_File_Close accepts. The messages are fixed texts because
// no client is at hand to keep one.
Qiniu_Error Qiniu_File_Open(Qiniu_File** file, const char* path) {
  if (!file) return Qiniu_Error{-1, "no file pointer"};
  *file = nullptr;
  const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return Qiniu_Error{-1, "cannot open the file"};
  *file = new Qiniu_File;
  (*file)->fd = fd;
  return Ok();
}

Qiniu_Error Qiniu_File_Stat(Qiniu_File* file, Qiniu_FileInfo* info) {
  struct stat st;
  if (!file || !info || fstat(file->fd, &st) != 0) return Qiniu_Error{-1, "cannot read the file size"};
  info->size = st.st_size;
  return Ok();
}

void Qiniu_File_Close(Qiniu_File* file) {
  if (!file) return;
  close(file->fd);
  delete file;
}

// Rounds up: 4194304 bytes make 1 block, 4194305 make 2 and 9000000 make 3. An empty file has
// none.
int Qiniu_Rio_BlockCount(Qiniu_Int64 size) {
  return size <= 0 ? 0 : static_cast<int>((size + kBlockSize - 1) / kBlockSize);
}

// Sends the blocks one after another, keeps their receipts in order, then posts the list to create
// the file. The first failure ends the upload, and each early return after the open closes fd.
Qiniu_Error Qiniu_Rio_PutFile(Qiniu_Client* client, Qiniu_Rio_PutRet* ret, const char* uptoken,
                              const char* key, const char* localFile, Qiniu_Rio_PutExtra* extra) {
  ClientImpl* impl = Impl(client);
  const int fd = localFile ? open(localFile, O_RDONLY | O_CLOEXEC) : -1;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    return Fail(impl, -1, std::string("cannot read ") + (localFile ? localFile : "(null)"));
  }
  const std::string host = UpHost();
  std::string why;
  if (!UsableHost(host, &why)) {
    close(fd);
    return Fail(impl, -1, why);
  }
  // Every block and the final request belong to one upload: an abort ends all of it.
  const unsigned generation = g_abortGeneration.load();
  // The size is taken once; the block count, the offsets and the final request all rely on it.
  const Qiniu_Int64 size = st.st_size;
  const int blocks = Qiniu_Rio_BlockCount(size);
  std::string ctxs;
  std::string block;
  for (int i = 0; i < blocks; ++i) {
    // For 9000000 bytes the offsets are 0, 4194304 and 8388608, and the last block holds 611392
    // bytes.
    const Qiniu_Int64 offset = static_cast<Qiniu_Int64>(i) * kBlockSize;
    const size_t length = static_cast<size_t>(std::min(kBlockSize, size - offset));
    block.resize(length);
    size_t got = 0;
    // pread may return less than asked, so the loop goes on until the block is full. A file that
    // has shrunk meanwhile gives 0 and fails below instead of sending a short block.
    while (got < length) {
      const ssize_t n = pread(fd, &block[got], length - got, offset + static_cast<Qiniu_Int64>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got != length) {
      close(fd);
      return Fail(impl, -1, std::string("cannot read ") + localFile);
    }
    Post post(host + "/block/" + std::to_string(i), uptoken ? uptoken : "", generation);
    if (!post.easy) {
      close(fd);
      return Fail(impl, -1, "curl_easy_init failed");
    }
    post.headers = curl_slist_append(post.headers, "Content-Type: application/octet-stream");
    BlockUpload progress{post.generation, extra, i, static_cast<int>(length), 0};
    // libcurl reads the body from this buffer without copying it, so block must not change before
    // Perform returns. The explicit size is needed because the data may contain zero bytes.
    curl_easy_setopt(post.easy, CURLOPT_POSTFIELDS, block.data());
    curl_easy_setopt(post.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    curl_easy_setopt(post.easy, CURLOPT_NOPROGRESS, 0L);
    // Replaces the CheckAbort callback set by Post, which is why OnBlockProgress checks for an
    // abort itself.
    curl_easy_setopt(post.easy, CURLOPT_XFERINFOFUNCTION, OnBlockProgress);
    curl_easy_setopt(post.easy, CURLOPT_XFERINFODATA, &progress);
    const long status = post.Perform();
    if (status != 200) {
      close(fd);
      // With a status other than 200, ReadStored returns before it fills the result, so the
      // caller's ret stays untouched.
      Qiniu_Io_PutRet ignored{};
      return ReadStored(impl, post, status, &ignored);
    }
    cJSON* root = cJSON_Parse(post.reply.c_str());
    impl->blockCtx = root ? JsonText(root, "ctx") : "";
    cJSON_Delete(root);
    if (impl->blockCtx.empty()) {
      close(fd);
      return Fail(impl, -1, "the upload host gave no receipt for block " + std::to_string(i));
    }
    // Receipts are joined with commas in block order, as in "c0,c1,c2".
    ctxs += (i ? "," : "") + impl->blockCtx;
    if (extra && extra->notify) {
      // Reports the whole block together with its receipt. The text is overwritten by the next
      // block, so a callback that needs it longer must copy it.
      Qiniu_Rio_BlockResult result{impl->blockCtx.c_str(), static_cast<Qiniu_Int64>(length)};
      extra->notify(extra->notifyRecvr, i, static_cast<int>(length), &result);
    }
  }
  close(fd);

  // An empty file sends no blocks and gets here with size=0 and an empty receipt list.
  std::string url = host + "/file?size=" + std::to_string(size);
  Post post(url, uptoken ? uptoken : "", generation);
  if (!post.easy) return Fail(impl, -1, "curl_easy_init failed");
  if (key) {
    // Escaping needs the handle, which exists only once the Post is built, so the URL is completed
    // and set a second time. libcurl keeps its own copy of it.
    url += "&key=" + Escape(post.easy, key);
    curl_easy_setopt(post.easy, CURLOPT_URL, url.c_str());
  }
  post.headers = curl_slist_append(post.headers, "Content-Type: text/plain");
  // Not copied by libcurl either; ctxs lives until the function returns.
  curl_easy_setopt(post.easy, CURLOPT_POSTFIELDS, ctxs.c_str());
  curl_easy_setopt(post.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ctxs.size()));
  return ReadStored(impl, post, post.Perform(), ret);
}

}  // extern "C"
