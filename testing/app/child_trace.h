#pragma once
// Reading the trace that a program run as a child process writes (one line per step, the
// file named by KMV_APP_TRACE), for the process tests.
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace child_trace {

// In the child: appends one line to the trace named by KMV_APP_TRACE (nothing without it).
// Lines written from several threads stay whole.
inline void Write(const std::string& line) {
  static std::mutex mutex;
  const char* path = std::getenv("KMV_APP_TRACE");
  if (!path) return;
  std::lock_guard<std::mutex> lock(mutex);
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

inline QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
}

// The first line with each wanted prefix (with `anywhere`, each wanted text anywhere in the line)
// after the previous one's; -1 where missing.
inline std::vector<int> InOrder(const QStringList& lines, const QStringList& wanted,
                                bool anywhere = false) {
  std::vector<int> at;
  int from = 0;
  for (const QString& w : wanted) {
    int found = -1;
    for (int i = from; i < lines.size(); ++i)
      if (anywhere ? lines[i].contains(w) : lines[i].startsWith(w)) {
        found = i;
        break;
      }
    at.push_back(found);
    if (found >= 0) from = found + 1;
  }
  return at;
}

// The steps of the program's orderly exit as its log records them, in their order.
inline QStringList OrderlyExitSteps() {
  return {"CallSession::Close -- ing",        "CallSession::Close -- ok",
          "CHttpClient::Stop -- ing",         "CHttpClient::Stop -- ok",
          "NimInitManager::Cleanup -- ing",   "NimInitManager::Cleanup -- ok",
          "BaseThreadManager::Cleanup -- ing", "BaseThreadManager::Cleanup -- ok",
          "CefManager::CefShutDown -- ing",   "CefManager::CefShutDown -- ok",
          "QApplication::quit() -- ing",      "QApplication::quit() -- ok"};
}

}  // namespace child_trace
