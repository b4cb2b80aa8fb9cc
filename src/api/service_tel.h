#pragma once

#include <string>

// The customer-service number every page shows: the service's own once a reply brought
// it ("client-contact-tel"), else the deployment's compiled-in one. Any thread.
std::string KnownServiceTel();
// A successful reply's number; an empty one changes nothing.
void RememberServiceTel(const std::string& tel);
// Back to the compiled-in number, as before the first reply.
void ForgetServiceTelForTesting();
// KnownServiceTel as the pages show it (FormatServiceTel), in UTF-16.
std::wstring ServiceTelText();

// The number as the pages show it: ten or more ASCII digits as 4-3-rest
// ("4008123456" -> "4008-123-456", "13812345678" -> "1381-234-5678"); anything else
// (short numbers, text that is not only ASCII digits) unchanged, so no digit and no
// character is ever lost.
std::string FormatServiceTel(const std::string& tel);
