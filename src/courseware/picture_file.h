#pragma once

#include <QImage>

#include <string>

// Reads a picture file, its format from the content. Pictures may come from peers: a
// header that claims more than 16384 x 16384 pixels is not decoded. Null on failure.
QImage ReadPictureFile(const std::wstring& path);
