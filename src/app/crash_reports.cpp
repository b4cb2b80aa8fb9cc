/*
 * Carries crash dumps from the crash folder to the service and keeps the signed-in session in that
 * folder for the process started after a crash. Deliver chains two asynchronous requests, the
 * upload and then the report, and removes the dump only once the report is accepted. The in-flight
 * set, guarded by one mutex, covers the whole chain, so a second delivery of the same path is
 * refused meanwhile. AdoptSession has to come before deliveries that rely on the saved
 * credentials, as it hands them to the API client.
 */
#include "app/crash_reports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <json/json.h>

#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "api/api_settings.h"
#include "app/report_records.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "common/app_data_folder.h"
#include "common/json_util.h"
#include "common/log.h"
#include "log_upload/log_report.h"
#include "homepage/crash_dump_upload.h"

namespace crash_reports {
namespace {

constexpr char kSessionFileName[] = "crash_session.dat";
// A session is a handful of short texts; anything larger is not one of ours.
constexpr off_t kMaxSessionBytes = 16 * 1024;
// Where a dump records its user id; the crash handler writes it among the first lines.
constexpr size_t kDumpHeadBytes = 4096;

std::mutex& Mutex() {
  static auto* mutex = new std::mutex;  // used by completion threads until exit
  return *mutex;
}

// Callers hold Mutex() for as long as they use the returned reference.
std::wstring& FolderOverride() {
  static auto* folder = new std::wstring;
  return *folder;
}

// Dumps being delivered by this process.
std::set<std::wstring>& InFlight() {
  // Never freed, like the mutex, since a completion thread may still erase from it while statics
  // are destroyed.
  static auto* dumps = new std::set<std::wstring>;
  return *dumps;
}

std::wstring SessionPath() { return CrashFolder() + NativeToPath(kSessionFileName); }

// Reads the whole file when it is a plain file of this user that no one else may read
// and of at most `limit` bytes.
bool ReadPrivateFile(const std::string& path, off_t limit, std::string* out) {
  // O_NOFOLLOW refuses a symbolic link as the last path component. The checks below use the
  // descriptor, so they describe the very file that is read, even if the path is replaced
  // meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The mask 077 covers group and others: mode 0600 leaves 0 and passes, 0640 leaves 040 and
  // fails.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) == 0 && st.st_size <= limit;
  if (ok) {
    out->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // read may return less than asked for. A file that shrank after fstat ends the loop early, and
    // the short count makes the result false.
    while (got < out->size()) {
      const ssize_t n = read(fd, &(*out)[got], out->size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ok = got == out->size();
  }
  close(fd);
  return ok;
}

// Each way a delivery ends must come through here; a path left in the set would be refused until
// the process exits.
void EndDelivery(const std::wstring& dumpPath) {
  std::lock_guard<std::mutex> lock(Mutex());
  InFlight().erase(dumpPath);
}

}  // namespace

// Takes the mutex, which is not recursive, so it must not be called while Mutex() is held.
std::wstring CrashFolder() {
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (!FolderOverride().empty()) return FolderOverride();
  }
  return GetAppDataFolder() + L"crash_files/";
}

void SetCrashFolderForTesting(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(Mutex());
  FolderOverride() = folder;
}

bool SaveSession(const CrashSession& session) {
  const std::wstring folder = CrashFolder();
  if (!CreateDirectoryRecursive(folder)) return false;
  Json::Value root(Json::objectValue);
  root["userId"] = static_cast<Json::Int64>(session.userId);
  root["account"] = session.account;
  root["token"] = session.token;
  root["auth"] = session.auth;
  root["cookie"] = session.cookie;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "   ";
  writer["emitUTF8"] = true;
  const std::string bytes = Json::writeString(writer, root) + "\n";
  // Credentials: owner-only from the first byte, and never half written.
  FileReplacer replacer;
  const bool saved = replacer.Open(SessionPath(), true) &&
                     replacer.Write(bytes.data(), bytes.size()) && replacer.Commit();
  if (!saved) LOG(4, L"crash session not saved");
  return saved;
}

void ForgetSession() { DeleteFilePath(SessionPath()); }

bool AdoptSession(int64_t userId, CrashSession* adopted) {
  const std::string path = PathToNative(SessionPath());
  std::string text;
  const bool read = ReadPrivateFile(path, kMaxSessionBytes, &text);
  // Whatever it held, it is used at most once.
  unlink(path.c_str());
  if (!read) return false;
  Json::Value root;
  if (!json_util::ParseJson(text, root) || !root.isObject()) return false;
  CrashSession session;
  session.userId = json_util::GetInt64(root, "userId");
  session.account = json_util::GetString(root, "account");
  session.token = json_util::GetString(root, "token");
  session.auth = json_util::GetString(root, "auth");
  session.cookie = json_util::GetString(root, "cookie");
  // Id 0 is refused even when the file holds 0 too, so a session without a user is not adopted.
  if (userId == 0 || session.userId != userId) {
    LOG(3, L"crash session of user {0} not used for user {1}") << session.userId << userId;
    return false;
  }
  SetApiHeaderValues({session.token, session.auth, session.cookie});
  // Written on success only; after false the caller's struct is unchanged.
  if (adopted) *adopted = session;
  return true;
}

std::vector<std::wstring> WaitingDumps() {
  QDir dir(QString::fromStdWString(CrashFolder()));
  // Time alone sorts newest first; Reversed puts the oldest at the front, where the trimming below
  // removes them.
  QFileInfoList files =
      dir.entryInfoList({"*.dmp"}, QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
  std::vector<std::wstring> dumps;
  for (const QFileInfo& file : files) {
    // Oversized files go before the count is checked, so they take no place from real dumps.
    if (file.size() > kMaxDumpBytes) {
      QFile::remove(file.absoluteFilePath());
      continue;
    }
    dumps.push_back(file.absoluteFilePath().toStdWString());
  }
  // The newest are kept: a crash loop must not fill the disk.
  while (dumps.size() > static_cast<size_t>(kMaxWaitingDumps)) {
    // With 23 dumps and a limit of 20, the three oldest are deleted.
    DeleteFilePath(dumps.front());
    dumps.erase(dumps.begin());
  }
  return dumps;
}

int64_t DumpUserId(const std::wstring& dumpPath) {
  QFile file(QString::fromStdWString(dumpPath));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const std::string text = file.read(kDumpHeadBytes).toStdString();
  // The leading newline ties the key to the start of a line. From "signal: 11 (SIGSEGV)\nuser_id:
  // 42\naddress: ..." the text between the key and the next newline is "42".
  static const std::string kKey = "\nuser_id: ";
  const size_t at = text.find(kKey);
  if (at == std::string::npos) return 0;
  const size_t from = at + kKey.size();
  const size_t end = text.find('\n', from);
  // Without a closing newline the number may be cut off, so it counts as no id rather than a wrong
  // one.
  if (end == std::string::npos) return 0;
  int64_t id = 0;
  if (!StringToInt64(text.substr(from, end - from), &id)) return 0;
  return id;
}

void Deliver(const std::wstring& dumpPath, int64_t userId,
             std::function<void(const std::string& url)> uploaded,
             std::function<void(bool delivered)> done) {
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (!InFlight().insert(dumpPath).second) {
      if (done) done(false);
      return;
    }
  }
  UploadCrashDumpWithResult(dumpPath, [dumpPath, userId, uploaded, done](bool ok,
                                                                        std::string text) {
    if (!ok) {
      LOG(3, L"crash dump not uploaded, kept for later: {0}") << text;
      // Released before done runs, so that the callback may start the same dump again.
      EndDelivery(dumpPath);
      if (done) done(false);
      return;
    }
    if (uploaded) uploaded(text);
    LogUploadInfo info;
    info.type = "Crash";
    info.content = "pc_crash";
    info.source = "Server";
    // An unknown user leaves bizId unset instead of reporting "0" as an id.
    if (userId != 0) info.bizId = std::to_string(userId);
    info.logUrls = text;
    SendLogReport(BuildReportFields(info), [dumpPath, done](ApiResult result) {
      const bool accepted = result.IsSuccess();
      if (accepted)
        DeleteFilePath(dumpPath);
      else
        LOG(3, L"crash report refused ({0}), dump kept for later") << result.GetCode();
      // The accepted dump is deleted before its path leaves the set. In the other order, a
      // DeliverWaiting running at that moment could find the file and report it twice.
      EndDelivery(dumpPath);
      if (done) done(accepted);
    });
  });
}

void DeliverWaiting() {
  // Each with the identity of the session that crashed, not the one signing in now.
  for (const std::wstring& dump : WaitingDumps()) Deliver(dump, DumpUserId(dump), nullptr, nullptr);
}

}  // namespace crash_reports
