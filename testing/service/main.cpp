// kmv_service_double: the tutoring service on 127.0.0.1 for tests and local runs.
//
//   kmv_service_double [--port N] [--ca-out FILE] [--fixtures DIR] [--files DIR]
//                      [--ts-window SECONDS] [--path-prefix P] [--watch-stdin] [--quiet]
//                      [--keep-alive SECONDS]
//
// The first line on stdout is
//   kmv_service_double port=P wrong_host_port=W base_url=https://127.0.0.1:P socket_port=S
// and nothing else is written to stdout; the log goes to stderr. SIGTERM or SIGINT
// stop it; with --watch-stdin so does the end of its standard input (the launcher's
// way of making sure the double never outlives a test process).
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <QCoreApplication>

#include "service_double.h"

#ifndef KMV_SERVICE_FIXTURES_DIR
#define KMV_SERVICE_FIXTURES_DIR "fixtures"
#endif
#ifndef KMV_SERVICE_FILES_DIR
#define KMV_SERVICE_FILES_DIR "files"
#endif

namespace {

int Usage(const char* why) {
  std::cerr << "kmv_service_double: " << why << "\n"
            << "usage: kmv_service_double [--port N] [--ca-out FILE] [--fixtures DIR] [--files DIR]\n"
            << "                          [--ts-window SECONDS] [--path-prefix P] [--watch-stdin] [--quiet]\n"
            << "                          [--keep-alive SECONDS]\n";
  return 2;
}

bool ParseLong(const char* text, long* out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The lesson socket runs a Qt event loop on a thread of its own; Qt wants the
  // application object first.
  QCoreApplication app(argc, argv);
  service_double::Config config;
  config.fixturesDir = KMV_SERVICE_FIXTURES_DIR;
  config.filesDir = KMV_SERVICE_FILES_DIR;
  bool watchStdin = false;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    long n = 0;
    if (arg == "--port") {
      const char* v = value("--port");
      if (!v || !ParseLong(v, &n) || n < 0 || n > 65535) return Usage("--port needs a number 0-65535");
      config.port = static_cast<int>(n);
    } else if (arg == "--ca-out") {
      const char* v = value("--ca-out");
      if (!v) return Usage("--ca-out needs a file");
      config.caOut = v;
    } else if (arg == "--fixtures") {
      const char* v = value("--fixtures");
      if (!v) return Usage("--fixtures needs a folder");
      config.fixturesDir = v;
    } else if (arg == "--files") {
      const char* v = value("--files");
      if (!v) return Usage("--files needs a folder");
      config.filesDir = v;
    } else if (arg == "--ts-window") {
      const char* v = value("--ts-window");
      if (!v || !ParseLong(v, &n) || n < 0) return Usage("--ts-window needs seconds (0 = any)");
      config.tsWindowSeconds = n;
    } else if (arg == "--keep-alive") {
      const char* v = value("--keep-alive");
      if (!v || !ParseLong(v, &n) || n < 1) return Usage("--keep-alive needs seconds (at least 1)");
      config.keepAliveSeconds = n;
    } else if (arg == "--path-prefix") {
      const char* v = value("--path-prefix");
      if (!v || v[0] != '/') return Usage("--path-prefix needs a path starting with /");
      config.pathPrefix = v;
    } else if (arg == "--watch-stdin") {
      watchStdin = true;
    } else if (arg == "--quiet") {
      config.quiet = true;
    } else {
      return Usage(("unknown argument " + arg).c_str());
    }
  }

  // Stop signals are read from a signalfd; every thread blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  service_double::ServiceDouble service(config);
  std::string error;
  if (!service.Start(&error)) {
    std::cerr << "kmv_service_double: " << error << "\n";
    return 1;
  }
  std::printf("kmv_service_double port=%d wrong_host_port=%d base_url=%s socket_port=%d\n",
              service.Port(), service.WrongHostPort(), service.BaseUrl().c_str(),
              service.SocketPort());
  std::fflush(stdout);

  // One wait, on this thread, for a stop signal or (with --watch-stdin) the end of the
  // input: no helper thread outlives the stop.
  const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (stopFd < 0) {
    std::cerr << "kmv_service_double: signalfd failed\n";
    service.Stop();
    return 1;
  }
  pollfd waits[2] = {{stopFd, POLLIN, 0}, {watchStdin ? STDIN_FILENO : -1, POLLIN, 0}};
  while (true) {
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[0].revents) break;
    if (waits[1].revents) {
      char buf[256];
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
  }
  close(stopFd);
  // The stop signals stay blocked from here on: should a stop ever hang, the alarm's
  // default action ends the process rather than leaving it to its launcher's kill.
  alarm(1);
  // Ends every connection (idle kept-alive ones included) and joins every thread; what
  // is left (the application object, the library's tables) needs no teardown.
  service.Stop();
  std::fflush(nullptr);
  _exit(0);
}