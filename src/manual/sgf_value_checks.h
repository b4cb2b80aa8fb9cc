// Text checkers of SGF values, used by the check pass and open for the tests. Each changes
// the text in place and answers 1 valid, -1 corrected, 2 normalised (same meaning), 0 invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

int SgfVerifyReal(std::string& text, bool unsignedOnly);
// Line breaks, blanks and escapes of a text value; answers the new length.
size_t SgfVerifyText(std::string& text, uint16_t flags);
// Quarters named by a fraction or number words ("1/2", "half", "one" ...).
int SgfParseFraction(std::string& text);
int SgfVerifyKomi(std::string& text);
int SgfVerifyResult(std::string& text);
int SgfVerifyTime(std::string& text);
int SgfVerifyDate(std::string& text);
int SgfParseDate(std::string& text);
// The game-info check of DT, RE, KM and TM by property id: a corrected or normalised text
// replaces the value's; an invalid one is kept as it was.
int SgfVerifyGameInfoText(int id, std::string& text);
