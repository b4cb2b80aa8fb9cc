#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Crash dumps on their way to the service, and the session they are sent with.
//
// A dump stays in the crash folder until the service has accepted its report, so none is
// lost to a refused or failed request: the relaunched process delivers its dump at once
// when it holds the crashed session; what it could not deliver (and every dump of a
// crash that was not relaunched) waits for the next sign-in, which delivers it then.
// Delivery uploads the dump to the storage and reports it (type "Crash", content
// "pc_crash", source "Server", bizId the crashed session's user id, logUrls the stored
// URL); the dump is removed once the report is accepted.
//
// The signed-in session (user id, account, API token, auth and cookie) is kept in the
// crash folder, owner-only and never on a command line, while the teacher is signed in:
// the crash handler cannot write it, and the relaunched process needs it to upload.
namespace crash_reports {

struct CrashSession {
  int64_t userId = 0;
  std::string account;
  std::string token;
  std::string auth;
  std::string cookie;
};

// "<application folder>crash_files/"; tests point it elsewhere (empty: the default).
std::wstring CrashFolder();
void SetCrashFolderForTesting(const std::wstring& folder);

// Writes the session file (0600, replaced whole). False when it could not be written.
bool SaveSession(const CrashSession& session);
// Removes the session file: the orderly exit, after which the session is over.
void ForgetSession();
// Reads and removes the session file. It is used only when it belongs to `userId`, is
// owned by this user and readable by no one else, and is of sane size; then its
// credentials become the API client's and true is returned.
bool AdoptSession(int64_t userId, CrashSession* adopted = nullptr);

// The dumps waiting in the crash folder, oldest first, at most kMaxWaitingDumps (older
// ones and files too large to be a dump of ours are removed).
constexpr int kMaxWaitingDumps = 20;
constexpr int64_t kMaxDumpBytes = 4 * 1024 * 1024;
std::vector<std::wstring> WaitingDumps();

// The user id a dump records ("user_id: N" among its first lines); 0 when none.
int64_t DumpUserId(const std::wstring& dumpPath);

// Delivers one dump. `uploaded` gets the stored URL when the upload succeeded; `done`
// gets whether the report was accepted (and the dump removed). Both run on the upload's
// or the API client's threads; either may be empty. A dump already being delivered in
// this process is not started twice (done(false) at once).
void Deliver(const std::wstring& dumpPath, int64_t userId,
             std::function<void(const std::string& url)> uploaded,
             std::function<void(bool delivered)> done);

// Delivers every waiting dump, each with the user id it records (the crashed session's,
// 0 for a crash before any sign-in).
void DeliverWaiting();

}  // namespace crash_reports
