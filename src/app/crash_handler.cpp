#include "app/crash_handler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/file_util.h"
#include "common/app_data_folder.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kPathMax = 4096;
constexpr size_t kFieldMax = 256;

// Everything the handler reads, filled before a crash can happen. Written on the UI
// thread; the handler only reads (a torn identity is harmless next to a crash).
struct CrashContext {
  char program[kPathMax];
  char folder[kPathMax];  // ends with "/"
  char account[kFieldMax];
  char userId[32];
  // The relaunched program's standard output and error: a file in the log folder, not
  // the crashed process's (a closed or vanished pipe there would end it).
  char logFolder[kPathMax];  // ends with "/"
  char relaunchOutput[kPathMax];
  long utcOffsetSeconds;
  bool isCrashRelaunch;      // this process was started by a crash
  long long startSeconds;    // monotonic, when the handlers were installed
  bool ready;
};
CrashContext g_context;
volatile sig_atomic_t g_handling = 0;

// Small async-signal-safe text helpers.
size_t Append(char* out, size_t pos, size_t cap, const char* text) {
  while (*text && pos + 1 < cap) out[pos++] = *text++;
  out[pos] = '\0';
  return pos;
}

size_t AppendNumber(char* out, size_t pos, size_t cap, unsigned long long value, int base,
                    int minDigits = 1) {
  char digits[32];
  int n = 0;
  do {
    const int d = static_cast<int>(value % base);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= base;
  } while (value && n < 30);
  while (n < minDigits && n < 30) digits[n++] = '0';
  while (n > 0 && pos + 1 < cap) out[pos++] = digits[--n];
  out[pos] = '\0';
  return pos;
}

void WriteAll(int fd, const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    const ssize_t n = write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int* y, unsigned* m, unsigned* d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// "yyyy-MM-dd-hhmmss" of local time, from time() and the offset taken at start-up.
size_t AppendLocalStamp(char* out, size_t pos, size_t cap) {
  const long long local = static_cast<long long>(time(nullptr)) + g_context.utcOffsetSeconds;
  long long days = local / 86400;
  long long secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  int y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  pos = AppendNumber(out, pos, cap, static_cast<unsigned long long>(y), 10, 4);
  pos = Append(out, pos, cap, "-");
  pos = AppendNumber(out, pos, cap, m, 10, 2);
  pos = Append(out, pos, cap, "-");
  pos = AppendNumber(out, pos, cap, d, 10, 2);
  pos = Append(out, pos, cap, "-");
  pos = AppendNumber(out, pos, cap, static_cast<unsigned long long>(secs / 3600), 10, 2);
  pos = AppendNumber(out, pos, cap, static_cast<unsigned long long>(secs / 60 % 60), 10, 2);
  return AppendNumber(out, pos, cap, static_cast<unsigned long long>(secs % 60), 10, 2);
}

// mkdir -p, component by component, on a copy of the folder path.
void MakeFolders(const char* folder) {
  char path[kPathMax];
  Append(path, 0, sizeof(path), folder);
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    mkdir(path, 0700);
    *p = '/';
  }
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

long long MonotonicSeconds() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec);
}

void WriteDump(int fd, int sig, const siginfo_t* info) {
  char line[512];
  size_t pos = Append(line, 0, sizeof(line), "signal: ");
  pos = AppendNumber(line, pos, sizeof(line), static_cast<unsigned>(sig), 10);
  pos = Append(line, pos, sizeof(line), " (");
  pos = Append(line, pos, sizeof(line), SignalName(sig));
  // Whose session crashed: a dump delivered later is reported under this id.
  pos = Append(line, pos, sizeof(line), ")\nuser_id: ");
  pos = Append(line, pos, sizeof(line), g_context.userId);
  pos = Append(line, pos, sizeof(line), "\naddress: 0x");
  pos = AppendNumber(line, pos, sizeof(line),
                     reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16);
  pos = Append(line, pos, sizeof(line), "\nthread: ");
  pos = AppendNumber(line, pos, sizeof(line), static_cast<unsigned long long>(syscall(SYS_gettid)),
                     10);
  char name[17] = {0};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  pos = Append(line, pos, sizeof(line), " \"");
  pos = Append(line, pos, sizeof(line), name);
  Append(line, pos, sizeof(line), "\"\nbacktrace:\n");
  WriteAll(fd, line);
  void* frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, fd);
}

void Relaunch(const char* dumpPath, int sig) {
  char errCode[16];
  AppendNumber(errCode, 0, sizeof(errCode), static_cast<unsigned>(sig), 16);
  char empty[1] = {0};
  char* argv[] = {g_context.program, const_cast<char*>("AppCrash"), const_cast<char*>(dumpPath),
                  const_cast<char*>("Account"), g_context.account,
                  const_cast<char*>("ErrCode"), errCode,
                  const_cast<char*>("LoginCookie"), empty,
                  const_cast<char*>("UserId"), g_context.userId, nullptr};
  const pid_t pid = fork();
  if (pid != 0) return;
  // The new program must not inherit the blocked crash signal.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Nor the crashed process's terminal or pipes: its input is nothing, its output goes
  // to the log folder.
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0) {
    dup2(in, 0);
    if (in > 2) close(in);
  }
  MakeFolders(g_context.logFolder);
  const int out = open(g_context.relaunchOutput, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
    if (out > 2) close(out);
  }
  execv(g_context.program, argv);
  _exit(127);
}

// The dump is named by the local time to the second. Two crashes within one second (a
// relaunch that crashes at once) must not share a file: the second would overwrite the
// first, which is not yet reported. So the file is created exclusively, and a taken name
// gets "_1", "_2", ... before ".dmp". Returns the open descriptor or -1; `path` holds the
// name tried last.
int CreateDumpFile(char* path, size_t cap) {
  size_t stem = Append(path, 0, cap, g_context.folder);
  stem = AppendLocalStamp(path, stem, cap);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    size_t pos = stem;
    if (attempt > 0) {
      pos = Append(path, pos, cap, "_");
      pos = AppendNumber(path, pos, cap, attempt, 10);
    }
    Append(path, pos, cap, ".dmp");
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  if (g_handling || !g_context.ready) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_handling = 1;
  char path[kPathMax];
  MakeFolders(g_context.folder);
  const int fd = CreateDumpFile(path, sizeof(path));
  if (fd >= 0) {
    WriteDump(fd, sig, info);
    close(fd);
  } else {
    WriteAll(2, "Crash Dump Info: the dump file could not be created\n");
  }
  if (ShouldRelaunchAfterCrash(g_context.isCrashRelaunch, g_context.startSeconds,
                               MonotonicSeconds()))
    Relaunch(path, sig);
  else
    WriteAll(2, "Crash Dump Info: crashed again soon after a crash relaunch; not relaunched\n");
  // Die of the signal itself, so that the exit status tells what happened.
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnTerminate() { abort(); }

void CopyField(char* out, size_t cap, const std::string& text) {
  const size_t n = text.size() < cap - 1 ? text.size() : cap - 1;
  memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

void InstallCrashHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    CopyField(g_context.program, sizeof(g_context.program),
              PathToNative(GetCurrentModulePath()));
    CopyField(g_context.folder, sizeof(g_context.folder),
              PathToNative(GetAppDataFolder() + L"crash_files/"));
    CopyField(g_context.logFolder, sizeof(g_context.logFolder), PathToNative(GetAppNimFolder()));
    CopyField(g_context.relaunchOutput, sizeof(g_context.relaunchOutput),
              PathToNative(GetAppNimFolder() + L"crash_relaunch_output.log"));
    g_context.isCrashRelaunch = !GetArgValue(L"AppCrash", QCoreApplication::arguments()).empty();
    g_context.startSeconds = MonotonicSeconds();
    g_context.utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    if (g_context.userId[0] == '\0') CopyField(g_context.userId, sizeof(g_context.userId), "0");
    g_context.ready = g_context.program[0] != '\0' && g_context.folder[0] == '/';

    // backtrace() loads its unwinder on first use, which may allocate: do it now.
    void* warm[4];
    backtrace(warm, 4);

    static char altStack[1 << 16];
    stack_t ss = {};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof(altStack);
    sigaltstack(&ss, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) sigaction(sig, &action, nullptr);
    std::set_terminate(OnTerminate);
  });
}

bool ShouldRelaunchAfterCrash(bool isCrashRelaunch, long long startSeconds,
                              long long nowSeconds) {
  return !isCrashRelaunch || nowSeconds - startSeconds >= kCrashRelaunchWindowSeconds;
}

void SetCrashUserIdentity(const std::string& account, int64_t userId) {
  CopyField(g_context.account, sizeof(g_context.account), account);
  CopyField(g_context.userId, sizeof(g_context.userId), std::to_string(userId));
}

QStringList WithoutCrashArguments(const QStringList& arguments) {
  static const QStringList kKeys = {"AppCrash", "Account", "ErrCode", "LoginCookie", "UserId"};
  QStringList kept;
  for (int i = 0; i < arguments.size(); ++i) {
    if (i > 0 && kKeys.contains(arguments[i])) {
      ++i;  // and its value
      continue;
    }
    kept << arguments[i];
  }
  return kept;
}

std::wstring GetArgValue(const std::wstring& key, const QStringList& arguments) {
  const QString k = QString::fromStdWString(key);
  for (int i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == k) return arguments[i + 1].toStdWString();
  return std::wstring();
}
