// Fixtures of the manual format tests: files in a private folder and commands as text.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

#include "manual/manual_file_reader.h"
#include "support/test_env.h"

namespace manualtest {

// Writes bytes to a new file of that name in a fresh folder; returns its UTF-8 path.
inline std::string WriteFixture(const QString& name, const std::string& bytes) {
  const QString path = testenv::MakeTempDir(QStringLiteral("manual")) + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return std::string();
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path.toUtf8().toStdString();
}

inline std::vector<std::string> Lines(const ManualCommandList& commands) {
  std::vector<std::string> lines;
  for (const ManualCommand& command : commands) lines.push_back(FormatManualCommand(command));
  return lines;
}

// Reads one file as a teacher of that subject; checks that `done` came exactly once.
inline std::vector<ChessManualParseResult> Read(const std::string& path, int32_t subject,
                                                int* calls = nullptr) {
  std::vector<ChessManualParseResult> out;
  int count = 0;
  ChessManualFileReader reader(subject);
  reader.ReadFile(path, [&](std::string donePath, std::vector<ChessManualParseResult> results) {
    ++count;
    if (donePath == path) out = std::move(results);
  });
  if (calls) *calls = count;
  return out;
}

inline const char* kChessInfo = "\"{\\n   \\\"order\\\" : 1,\\n   \\\"role\\\" : 2\\n}\\n\"";

}  // namespace manualtest
