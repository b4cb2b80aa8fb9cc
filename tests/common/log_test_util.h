#pragma once

// Whole-file helpers for the log tests, independent of the code under test.

#include <QFileInfo>
#include <QString>

#include <fstream>
#include <sstream>
#include <string>

namespace logtest {

inline std::string Native(const std::wstring& path) {
  return QString::fromStdWString(path).toStdString();
}

inline std::string ReadAll(const std::wstring& path) {
  std::ifstream in(Native(path), std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void WriteAll(const std::wstring& path, const std::string& data) {
  std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
  out << data;
}

// A file or a folder.
inline bool Exists(const std::wstring& path) {
  return QFileInfo::exists(QString::fromStdWString(path));
}

}  // namespace logtest
