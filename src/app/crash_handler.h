#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

// Crash capture. A fatal signal (SEGV, BUS, FPE, ILL, ABRT, and std::terminate through
// abort) writes "crash_files/yyyy-MM-dd-hhmmss.dmp" under the application folder (signal,
// faulting address, thread, backtrace) and starts the program again with
//   AppCrash <dump path> Account <account> ErrCode <signal, hex> LoginCookie "" UserId <id>
// The handler runs on an alternate stack and makes async-signal-safe calls only: every
// path, argument and time offset it needs is prepared beforehand.
void InstallCrashHandlers();

// Who is signed in, for the next relaunch. The login calls it; before, the relaunch
// carries an empty account and user id 0. The auth cookie is never passed: other local
// users can read a command line.
void SetCrashUserIdentity(const std::string& account, int64_t userId);

// The value after the first element equal to `key` that is not the last one; "" else.
std::wstring GetArgValue(const std::wstring& key, const QStringList& arguments);
