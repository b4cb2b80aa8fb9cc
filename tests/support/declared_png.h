#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>

#include "support/hostile_pictures.h"

namespace testenv {

// Writes a whole, valid PNG of width x height black pixels (one bit each), so a file of
// a few kilobytes decodes to a picture of any size: the file a hostile peer sends.
inline bool WriteBlackPng(const QString& path, uint32_t width, uint32_t height) {
  return !hostile::Write(path, hostile::BlackPng(int(width), int(height))).isEmpty();
}

}  // namespace testenv
