#pragma once
// Says "rss_mb <resident memory in MB>", "cpu_ms <processor time of all its threads>"
// and "painted" on stdout at the first paint of a visible top-level window's widget and
// ends the process at once: the measurement stops there. The processor time depends
// less than the elapsed time on what else the machine runs. With KMV_BENCH_SMAPS set, a
// copy of /proc/self/smaps goes to that file first, to see where the memory goes.
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

class FirstPaintWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->window()->isVisible()) {
        if (const char* copy = std::getenv("KMV_BENCH_SMAPS")) CopyFile("/proc/self/smaps", copy);
        std::printf("rss_mb %.1f\n", ResidentKb() / 1024.0);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("cpu_ms %.1f\n", (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        _exit(0);
      }
    }
    return false;
  }

 private:
  static void CopyFile(const char* from, const char* to) {
    FILE* in = std::fopen(from, "r");
    FILE* out = in ? std::fopen(to, "w") : nullptr;
    char buffer[65536];
    size_t n;
    while (out && (n = std::fread(buffer, 1, sizeof(buffer), in)) > 0) std::fwrite(buffer, 1, n, out);
    if (out) std::fclose(out);
    if (in) std::fclose(in);
  }

  // VmRSS of /proc/self/status; 0 when unreadable.
  static long ResidentKb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof(line), status))
      if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(status);
    return kb;
  }
};
