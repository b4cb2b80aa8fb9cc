// The text checkers of SGF values: reals, texts and the game-info texts (date, result, komi,
// time). Each works in place on the text and answers 1 valid, -1 corrected, 2 normalised
// without a change of meaning, or 0 invalid.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "manual/sgf_checker.h"
#include "manual/sgf_value_checks.h"

namespace {

// The cast is needed because isspace is undefined for negative values, which bytes above 127 have
// where char is signed.
bool IsBlankChar(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

bool RemoveBlanks(std::string& text) { return SgfKillChars(text, kSgfCharBlank, nullptr) > 0; }

// A number printed with "%f" and normalised (trailing zeros and '.' dropped).
std::string FormatReal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  std::string text = buffer;
  // Turns 6.5, printed as "6.500000", into "6.5", and 7 into "7". The returned code says nothing
  // useful here, as the text was just printed.
  SgfVerifyReal(text, false);
  return text;
}

}  // namespace

// Rebuilds the number in out: an optional leading '-', digits and at most one '.'. The result may
// fall from 1 or 2 to -1 but never climbs back, so a harmless clean-up can't hide a real
// correction. With answer 0 the text may already be stripped, so a caller that needs the original
// must pass a copy.
int SgfVerifyReal(std::string& text, bool unsignedOnly) {
  const char* keep = unsignedOnly ? "0123456789.," : "0123456789+-.,";
  int result = 1;
  if (SgfKillChars(text, kSgfCharNotInSet, keep) > 0) result = -1;
  std::string out;
  bool dot = false, before = false, after = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A leading '+' is redundant ("+5" gives "5" with 2), while one further in is dropped as a
    // correction.
    if (c == '+') {
      if (i == 0 && result == 1) result = 2;
      if (i != 0) result = -1;
      continue;
    }
    if (c == '-') {
      if (i == 0)
        out += c;
      else
        result = -1;
      continue;
    }
    // A comma goes on into the '.' branch below: "6,5" becomes "6.5". A second separator is
    // dropped there, so "1.2.3" becomes "1.23".
    if (c == ',') {
      result = -1;
      c = '.';
    }
    if (c == '.') {
      if (dot) {
        result = -1;
      } else {
        dot = true;
        out += c;
      }
      continue;
    }
    out += c;
    (dot ? after : before) = true;
  }
  if (!before && !after) {
    text = out;
    return 0;
  }
  // The zero goes behind a sign: "-.5" becomes "-0.5".
  if (dot && !before) {
    out.insert(!out.empty() && out[0] == '-' ? 1 : 0, "0");
    result = -1;
  }
  // The trimming stops at the '.' at the latest, so zeros of the integer part stay: "10.00"
  // becomes "10". This keeps the value, hence 2 unless something was corrected before.
  if (dot && after) {
    size_t end = out.size();
    while (out[end - 1] == '0') --end;
    if (out[end - 1] == '.') --end;
    if (end != out.size()) {
      out.resize(end);
      if (result == 1) result = 2;
    }
  } else if (dot) {
    out.erase(out.find('.'), 1);
    result = -1;
  }
  text = out;
  return result;
}

// Trims the end, then unifies breaks and blanks, and resolves escapes last. By then an escaped CR
// LF is a single character, so the escape pass can drop it as a whole. An answer of 0 means that
// nothing is left.
size_t SgfVerifyText(std::string& text, uint16_t flags) {
  while (true) {
    while (!text.empty() && IsBlankChar(text.back())) text.pop_back();
    if (text.empty()) return 0;
    const size_t n = text.size();
    // A single backslash at the end has nothing to escape. The loop runs again after removing it,
    // since it may have hidden more blanks: "abc \" ends up as "abc".
    if (text[n - 1] == '\\' && (n < 2 || text[n - 2] != '\\')) {
      text.pop_back();
      continue;
    }
    break;
  }
  const bool simple = flags & kSgfSimpleText;
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF and LF CR are one break; CR CR and LF LF two.
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
        ++i;
      lines += simple ? ' ' : '\n';
    } else if (IsBlankChar(c)) {
      lines += ' ';
    } else {
      lines += c;
    }
  }
  const bool composed = flags & (kSgfComposed | kSgfMayCompose);
  std::string out;
  out.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != '\\' || i + 1 >= lines.size()) {
      out += lines[i];
      continue;
    }
    // Taking both characters at once keeps an escaped backslash from starting another escape.
    const char next = lines[++i];
    if (next == '\n') continue;  // a soft line break
    // The escape stays only where the bare character would have a meaning of its own; a ':' has
    // one just in composed values. Elsewhere the backslash goes: "\a" becomes "a".
    if ((next == ':' && composed) || next == '\\' || next == ']') out += '\\';
    out += next;
  }
  text = out;
  return text.size();
}

// Counts in quarters so that fractions stay whole numbers. Digits are left in the text for the
// caller, which reads them with SgfVerifyReal and adds the quarters.
int SgfParseFraction(std::string& text) {
  int quarters = 0;
  const char* fractions[] = {"1/2", "3/4", "1/4", "2/4"};
  const int counts[] = {2, 3, 1, 2};
  for (int i = 0; i < 4; ++i) {
    size_t at = text.find(fractions[i]);
    if (at == std::string::npos) continue;
    // Blanks replace the fraction so that its digits aren't read as part of the number, and
    // everything behind it is cut off: "6 1/2 points" leaves just the 6 and blanks.
    text.replace(at, 3, "   ");
    text.resize(at + 3);
    quarters = counts[i];
    break;
  }
  if (Contains(text, "half")) quarters = 2;
  const char* numbers[] = {"one", "two", "three", "four", "five"};
  // Number words add up with a fraction or "half": "five and a half" gives 2 + 20 = 22 quarters,
  // that is 5.5.
  for (int i = 0; i < 5; ++i)
    if (Contains(text, numbers[i])) quarters += 4 * (i + 1);
  return quarters;
}

int SgfVerifyKomi(std::string& text) {
  int quarters = SgfParseFraction(text);
  // "none" contains "one" and so counts as 4 quarters; -1 marks it as a komi of 0. This must come
  // before SgfVerifyReal, which strips the letters.
  if (quarters == 4 && Contains(text, "none")) quarters = -1;
  const int result = SgfVerifyReal(text, false);
  if (quarters == 0) return result;
  double value = 0;
  // "5 1/2" gives 2 * 0.25 + 5 = 5.5. Without digits, as in "half", the quarters stand alone.
  if (quarters > 0) value = quarters * 0.25 + (result != 0 ? std::atof(text.c_str()) : 0.0);
  text = FormatReal(value);
  return -1;
}

namespace {

// Expects a colour letter and '+' as the first two characters; result carries the corrections made
// so far, and quarters what SgfParseFraction took out of the text.
int ResultAfterPlus(std::string& text, int result, int quarters) {
  std::string rest = text.substr(2);
  if (rest.empty() || rest == "Resign" || rest == "Time" || rest == "Forfeit") return result;
  char first = rest[0];
  if (first == 'r' || first == 't' || first == 'f') {
    first = static_cast<char>(std::toupper(static_cast<unsigned char>(first)));
    result = -1;
  }
  // Reduces any other word with this initial to the single letter, so "B+Res" becomes "B+R". Only
  // an exact "B+R" that was not corrected before counts as valid.
  if (first == 'R' || first == 'T' || first == 'F') {
    text = text.substr(0, 2) + first;
    return result == 1 && rest.size() == 1 ? 1 : -1;
  }
  const int score = SgfVerifyReal(rest, true);
  // "B+3 1/2" arrives without its blank as "B+31/2"; the fraction is already cut out, so rest
  // holds 3 and the value is 3 + 0.5 = 3.5.
  if (quarters) {
    const double value = (score != 0 ? std::atof(rest.c_str()) : 0.0) + quarters * 0.25;
    text = text.substr(0, 2) + FormatReal(value);
    return -1;
  }
  // Neither a known word nor a number: the winner is kept and the margin dropped, leaving "B+".
  if (score == 0) {
    text.resize(2);
    return -1;
  }
  text = text.substr(0, 2) + rest;
  if (score == -1) return -1;
  if (score == 2 && result == 1) return 2;
  return result;
}

// Needs 'B' or 'W' in front, which SgfVerifyResult ensures. A '+' decides first; without one the
// outcome is read from English and Dutch words.
int ResultWinText(std::string& text, int result) {
  const int quarters = SgfParseFraction(text);
  if (text.size() >= 2 && text[1] == '+') return ResultAfterPlus(text, result, quarters);
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '+' && text[i - 1] != '\\') {
      // Moves what stands between the colour and the '+' to the end, where the number check strips
      // it: "Black+3.5" becomes "B+3.5lack" and then "B+3.5".
      text = text.substr(0, 1) + text.substr(i) + text.substr(1, i - 1);
      return ResultAfterPlus(text, -1, quarters);
    }
  }
  const bool resign = Contains(text, "resign") || Contains(text, "Resign") || Contains(text, "opgave");
  const bool win = Contains(text, "win") || Contains(text, "won");
  const bool lose = Contains(text, "lose") || Contains(text, "loose") || Contains(text, "lost");
  const bool connect = Contains(text, "with") || Contains(text, "by");
  const bool point = Contains(text, "point") || Contains(text, "punt");
  if (!resign && !win && !lose && !quarters) return 0;
  if (win && lose) return 0;
  char colour = text[0];
  bool loss = lose;
  std::string out;
  if (resign) {
    // Who resigns loses, unless a win is named too: "Black resigns" gives "W+R", "Black wins by
    // resignation" gives "B+R".
    loss = !win;
    out = "+R";
  } else if (!connect && !point && !quarters) {
    out = "+";
  } else {
    // Drops the colour letter and lets SgfVerifyReal filter the digits out of the words:
    // "Whitelostby2points" leaves 2, and the loss below turns it into "B+2".
    std::string rest = text.substr(1);
    const int score = SgfVerifyReal(rest, true);
    if (score != 0)
      out = "+" + FormatReal(std::atof(rest.c_str()) + quarters * 0.25);
    else if (quarters)
      out = "+" + FormatReal(quarters * 0.25);
    else if (point)
      return 0;
    else
      out = "+";
  }
  if (loss) colour = colour == 'B' ? 'W' : 'B';
  text = std::string(1, colour) + out;
  return -1;
}

bool StartsNoCase(const std::string& text, const char* word) {
  return SgfMatchNoCase(text, word, std::strlen(word)) == 0;
}

}  // namespace

// Blanks go first, so the words are matched without them and the first character picks the case.
// An empty text must return before text[0] is looked at.
int SgfVerifyResult(std::string& text) {
  int result = RemoveBlanks(text) ? -1 : 1;
  if (text.empty()) return 0;
  switch (text[0]) {
    case '0':
    case '?':
      if (text.size() > 1) {
        text.resize(1);
        result = -1;
      }
      return result;
    case 'J':
    case 'j':
      if (!StartsNoCase(text, "jigo")) return 0;
      text = "0";
      return -1;
    case 'd':
    case 'D':
      if (text[0] == 'd') {
        text[0] = 'D';
        result = -1;
      }
      if (text == "Draw") return result;
      // Other words with this initial also count as a draw, written as "0".
      text = "0";
      return -1;
    case 'v':
    case 'V':
      if (text[0] == 'v') {
        text[0] = 'V';
        result = -1;
      }
      if (text == "Void") return result;
      text = "Void";
      return -1;
    case 'Z':
    case 'z':
      if (!StartsNoCase(text, "zwart")) return 0;
      // "zwart" is Dutch for black; the rest of the word may stay, as ResultWinText skips it.
      text[0] = 'B';
      return ResultWinText(text, -1);
    case 'b':
    case 'w':
      text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
      return ResultWinText(text, -1);
    case 'B':
    case 'W':
      return ResultWinText(text, result);
    default:
      return 0;
  }
}

// The answer is in seconds. A separator behind the first character means more than one number, as
// in "1:30", and is refused; a leading '+' is left to SgfVerifyReal.
int SgfVerifyTime(std::string& text) {
  int result = RemoveBlanks(text) ? -1 : 1;
  for (size_t i = 1; i < text.size(); ++i)
    if (std::strchr(":/;+", text[i])) return 0;
  const bool letters = SgfTallyChars(text, kSgfCharLetter, nullptr) > 0;
  if (!letters) {
    const int real = SgfVerifyReal(text, false);
    if (real == -1 || real == 0) return real;
    if (real == 2 && result == 1) return 2;
    return result;
  }
  // The units must be read before SgfVerifyReal removes the letters. "1.5h" gives 1.5 * 3600 =
  // 5400, while "1hr30min" names both units and is refused. The text can't be empty here, as it
  // holds a letter.
  const bool hours = Contains(text, "hr") || Contains(text, "hour") || text.back() == 'h';
  const bool minutes = Contains(text, "min") || text.back() == 'm';
  if (hours && minutes) return 0;
  const int factor = hours ? 3600 : minutes ? 60 : 0;
  if (SgfVerifyReal(text, false) == 0) return 0;
  text = FormatReal(std::atof(text.c_str()) * factor);
  return -1;
}

namespace {

// One comma-separated entry of a date list. The written width is kept beside the value because
// four digits, not the size of the number, mark a year.
struct DateEntry {
  int numbers[3];
  int digits[3];
  int count;
};

bool CheckDateList(const std::string& text) {
  int previous = -1;
  size_t i = 0;
  // Running up to and including the size makes an empty text or a trailing comma yield an empty
  // entry, which is refused below.
  while (i <= text.size()) {
    size_t end = text.find(',', i);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(i, end - i);
    DateEntry e{};
    size_t j = 0;
    while (j < entry.size()) {
      if (e.count == 3) return false;
      size_t k = j;
      while (k < entry.size() && IsDigit(entry[k])) ++k;
      if (k == j || k - j > 4) return false;
      e.numbers[e.count] = std::atoi(entry.substr(j, k - j).c_str());
      e.digits[e.count] = static_cast<int>(k - j);
      if (e.numbers[e.count] < 1) return false;
      const bool first = e.count == 0;
      if (!(e.digits[e.count] == 2 || (first && e.digits[e.count] == 4))) return false;
      if (e.digits[e.count] == 2 && e.numbers[e.count] > 31 && k < entry.size()) return false;
      ++e.count;
      if (k < entry.size() && entry[k] != '-') return false;
      j = k + 1;
      if (k < entry.size() && j >= entry.size()) return false;
    }
    if (e.count == 0) return false;
    const bool year = e.digits[0] == 4;
    // Types: 0 year, 1 year and month, 2 full date, 3 month and day, 4 month, 5 day. A lone
    // two-digit number depends on the entry before it: 06 is a month after "1996-05" but a day
    // after "1996-05-05".
    int type;
    if (e.count == 3)
      type = 2;
    else if (e.count == 2)
      type = year ? 1 : 3;
    else if (year)
      type = 0;
    else
      type = (previous == 1 || previous == 4) ? 4 : 5;
    if ((type == 2 && !year) || (e.count == 3 && !year)) return false;
    // The first entry must bring a year, and after a lone year there is no month that a shortened
    // entry could build on.
    if (previous == -1 && type > 2) return false;
    if (previous == 0 && type > 2) return false;
    if ((previous == 2 || previous == 3 || previous == 5) && type == 4) return false;
    previous = type;
    i = end + 1;
  }
  return true;
}

}  // namespace

// Reads a free-form date by the size of its numbers and an optional month name, in any order:
// "17.5.96" becomes "1996-05-17". Success is always -1, as the text is rewritten.
int SgfParseDate(std::string& text) {
  std::string work;
  for (char c : text)
    if (c != '\n') work += c;
  static const char* const kMonths[] = {"Jan", "jan", "Feb", "feb", "Mar", "mar", "Apr", "apr",
                                        "May", "may", "Jun", "jun", "Jul", "jul", "Aug", "aug",
                                        "Sep", "sep", "Oct", "oct", "Nov", "nov", "Dec", "dec",
                                        "Okt", "okt"};
  int month = 0;
  bool monthName = false;
  for (int i = 0; i < 26; ++i) {
    if (!Contains(work, kMonths[i])) continue;
    // Two different matches, such as "Jan" and "Feb", leave the month open, so the date is
    // refused.
    if (monthName) return 0;
    monthName = true;
    month = i / 2 + 1;
  }
  // The Dutch "Okt" pair sits behind December, at index 24 and 25, and so comes out as 13.
  if (month == 13) month = 10;
  int year = 0, day = 0, day2 = 0;
  for (size_t i = 0; i < work.size();) {
    if (!IsDigit(work[i])) {
      ++i;
      continue;
    }
    size_t k = i;
    long n = 0;
    while (k < work.size() && IsDigit(work[k])) {
      // Stops growing after six digits, so a long digit run can't overflow; such a value fails the
      // year limit below.
      if (n < 100000) n = n * 10 + (work[k] - '0');
      ++k;
    }
    i = k;
    if (n > 31) {
      if (year) return 0;
      year = static_cast<int>(n);
    } else if (n <= 12 && !monthName) {
      // Without a month name, two numbers up to 12 can't be told apart, so "5/6/1996" is refused.
      if (month) return 0;
      month = static_cast<int>(n);
    } else if (!day) {
      day = static_cast<int>(n);
    } else if (!day2) {
      day2 = static_cast<int>(n);
    } else {
      return 0;
    }
  }
  if (!year || year > 9999) return 0;
  // A year is above 31 by now, so two digits cover 1932 to 1999.
  if (year < 100) year += 1900;
  char out[48];
  if (month && day && day2)
    std::snprintf(out, sizeof out, "%04d-%02d-%02d,%02d", year, month, day, day2);
  else if (month && day)
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
  else if (month)
    std::snprintf(out, sizeof out, "%04d-%02d", year, month);
  else
    std::snprintf(out, sizeof out, "%04d", year);
  text = out;
  return -1;
}

// Tries the strict list form first, tidying blanks and stray separators into out, and falls back
// to SgfParseDate for anything else.
int SgfVerifyDate(std::string& text) {
  for (char c : text)
    if (!IsBlankChar(c) && !IsDigit(c) && c != '-' && c != ',') return SgfParseDate(text);
  int result = 1;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digitBefore = i > 0 && IsDigit(text[i - 1]);
    const bool digitAfter = i + 1 < text.size() && IsDigit(text[i + 1]);
    if (IsBlankChar(c)) {
      if (digitBefore && digitAfter) return SgfParseDate(text);
      result = -1;
    } else if (c == '-') {
      const bool blankAfter = i + 1 < text.size() && IsBlankChar(text[i + 1]);
      if (digitBefore && (digitAfter || blankAfter))
        out += c;
      else
        result = -1;
    } else if (c == ',') {
      if (digitBefore && i + 1 < text.size())
        out += c;
      else
        result = -1;
    } else {
      out += c;
    }
  }
  if (CheckDateList(out)) {
    text = out;
    return result;
  }
  // Parses the original text rather than out, since its gaps still separate the numbers: "1996
  // -05" has become "199605" in out but is read here as "1996-05".
  return SgfParseDate(text);
}

int SgfVerifyGameInfoText(int id, std::string& text) {
  // The checkers may change the text even when they answer 0, so they work on a copy that is taken
  // over only when it was corrected or normalised.
  std::string work = text;
  int result = 1;
  switch (id) {
    case 25: result = SgfVerifyDate(work); break;    // DT
    case 26: result = SgfVerifyResult(work); break;  // RE
    case 27: result = SgfVerifyKomi(work); break;    // KM
    case 30: result = SgfVerifyTime(work); break;    // TM
    default: return 1;
  }
  if (result == -1 || result == 2) text = work;
  return result;
}
