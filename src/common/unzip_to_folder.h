#pragma once

#include <string>

// Unpacks the zip archive below folder (both UTF-8; folder ends with "/" and is created
// when missing) and returns folder + the name of the last entry whose name contains
// name_part; "" when none does, when name_part is empty or the archive cannot be read.
//
// Every entry stays inside folder: drive prefixes, leading separators and ".." parts of
// stored names are dropped. Only folders and plain files are written (mode 0644, or
// 0755 for executables); links, devices and set-id bits are not. A file whose data
// fails its checksum is not written, and a file is replaced only once its new content
// is complete. An entry that cannot be written is skipped, but its name may still be
// the result, so callers must be ready for that file to be missing or old.
std::wstring UnzipToFolder(std::string archive, std::string folder, std::wstring name_part);
