/*
 * Converts paths between wide strings and UTF-8 by way of QString.
 */
#include "common/native_path.h"

#include <QString>

std::string NativePathOf(const std::wstring& path) {
  return QString::fromStdWString(path).toStdString();
}

std::wstring WidePathOf(const std::string& native) {
  return QString::fromStdString(native).toStdWString();
}
