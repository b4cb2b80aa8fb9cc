#pragma once

#include <string>

// Whole-file gzip reading and writing (lesson records, recovery data).

// The uncompressed content of the file at path; a file that is not gzip data comes back
// unchanged, several gzip members come back joined. "" when the file cannot be opened,
// and "" with ok false when the content would exceed 64 MiB.
// A damaged or cut-off stream gives the bytes before the damage; ok (when given) is
// true only when the whole file was read without error, so callers can tell a damaged
// file from a complete one.
std::string ReadGzipFile(std::wstring path, bool* ok = nullptr);

// Writes data as a gzip file at zlib's default level, replacing any file at path through
// a FileReplacer: a failed or interrupted write leaves the old file as it was. True when
// every byte was written and the new file took the old one's place.
bool WriteGzipFile(std::wstring path, std::string data);
