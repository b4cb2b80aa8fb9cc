#pragma once

#include <QString>

// What a page may send to the client. "OnCloseGeetest" passes with no argument;
// "OnGetJiYanParam" passes with a JSON object holding only "geetest_challenge",
// "geetest_validate" and "geetest_seccode" (strings, at most 1024 characters each),
// rebuilt from the page's text; "postChessSave" (the manual editor's save state) passes
// its text unchanged when it has at most 32 characters. Every other name, and a result that is not such an
// object, is refused. reason says what was dropped (also for a trimmed result that
// passes); it holds a bounded prefix of the page's text at most.
bool FilterJsCall(const QString& name, const QString& args, QString* passed, QString* reason);
