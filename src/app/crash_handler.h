#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

// Crash capture. A fatal signal (SEGV, BUS, FPE, ILL, ABRT, and std::terminate through
// abort) writes "crash_files/yyyy-MM-dd-hhmmss.dmp" under the application folder (signal,
// signed-in user id, faulting address, thread, backtrace) and starts the program again with
//   AppCrash <dump path> Account <account> ErrCode <signal, hex> LoginCookie "" UserId <id>
// its input from /dev/null and its output in "crash_relaunch_output.log" of the log folder.
// The handler runs on an alternate stack and makes async-signal-safe calls only: every
// path, argument and time offset it needs is prepared beforehand.
void InstallCrashHandlers();

// A process that a crash started relaunches after its own crash only when it has run
// for at least this long: a program that crashes right after every start would
// otherwise relaunch without end. Its dump stays waiting for the next sign-in.
constexpr long long kCrashRelaunchWindowSeconds = 60;
// Called by the handler, async-signal-safe; seconds of a monotonic clock.
bool ShouldRelaunchAfterCrash(bool isCrashRelaunch, long long startSeconds,
                              long long nowSeconds);

// Who is signed in, for the next relaunch. The sign-in calls it; before, the relaunch
// carries an empty account and user id 0. The auth cookie is never passed: other local
// users can read a command line (the session travels in an owner-only file instead,
// see crash_reports.h).
void SetCrashUserIdentity(const std::string& account, int64_t userId);

// `arguments` (program path first) without the crash relaunch's keys and their values:
// a restart after a kick-out is a fresh start, not a second crash report.
QStringList WithoutCrashArguments(const QStringList& arguments);

// The value after the first element equal to `key` that is not the last one; "" else.
std::wstring GetArgValue(const std::wstring& key, const QStringList& arguments);
