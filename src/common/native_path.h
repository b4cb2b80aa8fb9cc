#pragma once

#include <string>

// The system (UTF-8) form of a wide path.
std::string NativePathOf(const std::wstring& path);
// The wide form of a UTF-8 path.
std::wstring WidePathOf(const std::string& native);
