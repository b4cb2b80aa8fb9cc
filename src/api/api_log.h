#pragma once

#include <functional>
#include <initializer_list>
#include <string>

// The API client's log lines: one entry of the common log per call, with the source
// file name the client's lines carry ("api_caller", "api_result", "HttpsClient",
// "file_fetch"). The message is a template with "{0}", "{1}" ... filled in order.
namespace api_log {

enum Level { kDbg = 0, kInf = 1, kMsg = 2, kWar = 3, kErr = 4, kFtl = 5 };

void Write(int level, const char* source, int line, const std::wstring& templ,
           std::initializer_list<std::wstring> args = {});

// Fills "{0}", "{1}" ... of a template in order; arguments without a placeholder are
// appended.
std::wstring Fill(const std::wstring& templ, std::initializer_list<std::wstring> args);

// What a log line shows of outside data (a reply body): the text up to its first NUL,
// whole when it is short, else its first kExcerptBytes bytes (cut between characters)
// followed by "... (<size> bytes)". Logging a 10 MB error page whole costs seconds.
constexpr size_t kExcerptBytes = 1024;
std::wstring Excerpt(const std::string& text);

// Observer of every line written (tests).
using Observer = std::function<void(int level, const std::string& source,
                                    const std::wstring& message)>;
void SetObserver(Observer observer);

}  // namespace api_log
