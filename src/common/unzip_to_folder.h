#pragma once

#include <string>

// Unpacks the zip archive below folder (both UTF-8; folder ends with "/" and is created
// when missing) and returns folder + the name of the last entry whose name contains
// name_part; "" when none does, when name_part is empty or the archive cannot be read.
//
// Every entry stays inside folder: drive prefixes, leading separators and ".." parts of
// stored names are dropped. Only folders and plain files are written (mode 0644, or
// 0755 for executables); links, devices and set-id bits are not. Each file is written
// through a FileReplacer (not synced: an unpacking can be done again), so it is
// replaced only once its new content is complete and has passed its checksum. An entry that cannot be written is skipped and the others
// are still written, but the result is then "": only a whole unpacking names a file.
// An archive that declares more than 20000 entries, an entry of more than 512 MiB or
// more than 1 GiB in all is refused before anything is written; what is unpacked never
// goes beyond those sizes either. Stale temporaries that an interrupted unpacking left
// in a folder are removed when an entry is next written there.
std::wstring UnzipToFolder(std::string archive, std::string folder, std::wstring name_part);
