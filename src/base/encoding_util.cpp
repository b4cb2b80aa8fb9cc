/*
 * Converts bytes to and from Base64 and hexadecimal text, converts between code pages and wide
 * strings, and tests whether bytes fit an encoding. Both Base64 decoders strip the padding with
 * CharactersBeforePadding and share DecodeBase64Characters; the string form checks while it
 * decodes into a temporary, whereas the raw form checks the whole text first because it writes
 * straight into the caller's buffer. The text conversions take their Qt codec from CodecFor. The
 * encoding tests look at byte ranges alone, so one text can pass several of them.
 */
#include "base/encoding_util.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <cstdint>
#include <cstring>

namespace {

const char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHexDigits[] = "0123456789abcdef";
constexpr unsigned char kInvalid = 0xFF;

struct Base64ReverseTable {
  unsigned char value[256];
  Base64ReverseTable() {
    // Every byte starts out invalid, '=' included, so padding in the middle of a text is refused
    // like spaces and line breaks.
    memset(value, kInvalid, sizeof(value));
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
  }
};

const unsigned char* Base64Reverse() {
  // Built once, on the first call, even if several threads arrive together; afterwards it is only
  // read and needs no lock.
  static const Base64ReverseTable table;
  return table.value;
}

// The characters of a Base64 text before its padding; the length must be a multiple of 4
// and at least 4.
int CharactersBeforePadding(const char* src, int length) {
  int n = length;
  if (src[n - 1] == '=') {
    --n;
    // At most two are taken off. A third '=' stays among the characters and fails the alphabet
    // check.
    if (src[n - 1] == '=') --n;
  }
  return n;
}

// The bytes that n characters before the padding carry.
int DecodedSize(int n) { return n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1); }

// Decodes the n characters of a Base64 text before its padding (n % 4 != 1) into out, and
// checks them on the way: false on a character outside the alphabet. One pass over the
// text: every lesson message and whiteboard record comes through here.
bool DecodeBase64Characters(unsigned char* out, const unsigned char* in, int n) {
  const unsigned char* reverse = Base64Reverse();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const unsigned a = reverse[in[i]], b = reverse[in[i + 1]], c = reverse[in[i + 2]],
                   d = reverse[in[i + 3]];
    // Valid values stay under 64; kInvalid has the top bits set.
    if ((a | b | c | d) & 0xC0) return false;
    // Four 6-bit values make 24 bits, or three bytes: "TWFu" has the values 19, 22, 5 and 46,
    // which give 0x4D616E, "Man".
    const unsigned v = (a << 18) | (b << 12) | (c << 6) | d;
    *out++ = static_cast<unsigned char>(v >> 16);
    *out++ = static_cast<unsigned char>(v >> 8);
    *out++ = static_cast<unsigned char>(v);
  }
  if (n - i >= 2) {
    const unsigned a = reverse[in[i]], b = reverse[in[i + 1]];
    // A missing third character reads as 0, so it passes the check and adds no bits.
    const unsigned c = n - i == 3 ? reverse[in[i + 2]] : 0;
    if ((a | b | c) & 0xC0) return false;
    // The leftover low bits of the last character are ignored.
    const unsigned v = (a << 18) | (b << 12) | (c << 6);
    *out++ = static_cast<unsigned char>(v >> 16);
    // Three characters carry two bytes and two carry one: "TWE=" gives "Ma", "TQ==" gives "M".
    if (n - i == 3) *out++ = static_cast<unsigned char>(v >> 8);
  }
  return true;
}

// The decoded size of a Base64 text, or -1 when it is malformed.
int Base64DecodedLength(const char* src, int length) {
  if (length == 0) return 0;
  if (length < 4 || length % 4 != 0) return -1;
  const int n = CharactersBeforePadding(src, length);
  const unsigned char* reverse = Base64Reverse();
  for (int i = 0; i < n; ++i)
    if (reverse[static_cast<unsigned char>(src[i])] == kInvalid) return -1;
  if (n % 4 == 1) return -1;  // one character cannot carry a byte
  return DecodedSize(n);
}

// Returns null when Qt has no codec for the page, and the conversions then report false. The
// system code page is treated as UTF-8.
QTextCodec* CodecFor(CodePage code_page) {
  switch (code_page) {
    case kCodePageSystem:
    case kCodePageUTF8:
      return QTextCodec::codecForName("UTF-8");
    case kCodePageGBK:
      return QTextCodec::codecForName("GBK");
    case kCodePageBig5:
      return QTextCodec::codecForName("Big5");
    case 54936:
      return QTextCodec::codecForName("GB18030");
    case 1200:
      return QTextCodec::codecForName("UTF-16LE");
    default: {
      // Tries two naming schemes in turn: for 866, first "windows-866" and then "CP866".
      const QByteArray name = "windows-" + QByteArray::number(code_page);
      QTextCodec* codec = QTextCodec::codecForName(name);
      return codec ? codec : QTextCodec::codecForName("CP" + QByteArray::number(code_page));
    }
  }
}

// True means that a codec was found, not that every byte was valid: Qt puts replacement characters
// where the input does not decode. The length is passed as an int, which bounds the size of the
// text.
bool ToWide(const char* text, size_t length, std::wstring* out, CodePage code_page) {
  QTextCodec* codec = CodecFor(code_page);
  if (!codec) return false;
  *out = codec->toUnicode(text, static_cast<int>(length)).toStdWString();
  return true;
}

bool FromWide(const wchar_t* text, size_t length, std::string* out, CodePage code_page) {
  QTextCodec* codec = CodecFor(code_page);
  if (!codec) return false;
  // fromWCharArray reads UTF-16 or UCS-4 according to the size of wchar_t, so the "UTF16" in the
  // public names does not fix the width. The bytes are copied by count below because encodings
  // such as UTF-16LE contain zero bytes.
  const QByteArray bytes =
      codec->fromUnicode(QString::fromWCharArray(text, static_cast<int>(length)));
  out->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

// Walks the text in steps of one ASCII byte or one lead and trail pair. Pure ASCII and empty texts
// therefore pass whatever the two ranges are.
template <typename LeadTest, typename TrailTest>
bool IsDoubleByteText(const char* text, size_t length, LeadTest lead, TrailTest trail) {
  if (!text) return length == 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    // A lead byte at the very end has no partner and fails; the order of the tests keeps p[1]
    // inside the text.
    if (!lead(*p) || p + 1 >= end || !trail(p[1])) return false;
    // The trail must be skipped with its lead, because in GBK and Big5 it can be an ASCII value
    // from 0x40 up and would be misread as a character of its own.
    p += 2;
  }
  return true;
}

}  // namespace

bool Base64Encode(const std::string& input, std::string* output) {
  if (!output) return true;
  // Every started group of three bytes takes four characters, and one more is for the terminator
  // that Base64EncodeRaw writes: 5 bytes need 8 + 1. The resize below drops the terminator again.
  std::string result(4 * ((input.size() + 2) / 3) + 1, '\0');
  const int written = Base64EncodeRaw(&result[0], input.data(), static_cast<int>(input.size()));
  result.resize(static_cast<size_t>(written));
  // Swapped in only at the end, so input and output may be the same string.
  output->swap(result);
  return true;
}

bool Base64Decode(const std::string& input, std::string* output) {
  std::string result;
  if (!input.empty()) {
    // The upper limit is there because the helpers count in int.
    if (input.size() < 4 || input.size() % 4 != 0 || input.size() > static_cast<size_t>(INT32_MAX))
      return false;
    const int n = CharactersBeforePadding(input.data(), static_cast<int>(input.size()));
    if (n % 4 == 1) return false;  // one character cannot carry a byte
    result.resize(static_cast<size_t>(DecodedSize(n)));
    // Checked while decoded, in one pass; the output is untouched on failure.
    if (!DecodeBase64Characters(reinterpret_cast<unsigned char*>(&result[0]),
                                reinterpret_cast<const unsigned char*>(input.data()), n))
      return false;
  }
  // With a null output the call still tells whether the text is well formed.
  if (output) output->swap(result);
  return true;
}

// dest must hold 4 * ((length + 2) / 3) + 1 characters. The terminator is written even for length
// 0 and is not part of the returned count.
int Base64EncodeRaw(char* dest, const char* src, int length) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  char* out = dest;
  int i = 0;
  for (; i + 2 < length; i += 3) {
    const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    *out++ = kBase64Alphabet[b0 >> 2];
    *out++ = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *out++ = kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
    *out++ = kBase64Alphabet[b2 & 63];
  }
  // One byte left over gives two characters and two '='. The low bits of the second character are
  // zero: 0x4D splits into 19 and 16, "TQ==". Two bytes left over give three characters and one
  // '='.
  if (length - i == 1) {
    const unsigned b0 = in[i];
    *out++ = kBase64Alphabet[b0 >> 2];
    *out++ = kBase64Alphabet[(b0 & 3) << 4];
    *out++ = '=';
    *out++ = '=';
  } else if (length - i == 2) {
    const unsigned b0 = in[i], b1 = in[i + 1];
    *out++ = kBase64Alphabet[b0 >> 2];
    *out++ = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *out++ = kBase64Alphabet[(b1 & 15) << 2];
    *out++ = '=';
  }
  *out = '\0';
  return static_cast<int>(out - dest);
}

// Returns the byte count, or -1 for a malformed text, in which case dest is untouched. dest needs
// at most length / 4 * 3 bytes and gets no terminator, since the result is binary.
int Base64DecodeRaw(char* dest, const char* src, int length) {
  const int size = Base64DecodedLength(src, length);
  if (size <= 0) return size;
  DecodeBase64Characters(reinterpret_cast<unsigned char*>(dest),
                         reinterpret_cast<const unsigned char*>(src),
                         CharactersBeforePadding(src, length));
  return size;
}

void BinToHex(const unsigned char* bytes, size_t length, std::string* out) {
  if (!out) return;
  // bytes must not point into *out, as this may move or overwrite its storage before the loop
  // reads it.
  out->resize(2 * length);
  for (size_t i = 0; i < length; ++i) {
    (*out)[2 * i] = kHexDigits[bytes[i] >> 4];
    (*out)[2 * i + 1] = kHexDigits[bytes[i] & 15];
  }
}

std::string BinToHexString(const unsigned char* bytes, size_t length) {
  std::string out;
  BinToHex(bytes, length, &out);
  return out;
}

std::string BinToHexString(const std::string& bytes) {
  return BinToHexString(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// 255 marks a character that is no hexadecimal digit; it cannot clash with a value, as those end
// at 15.
unsigned char HexCharToValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  return 255;
}

// Decodes pairs up to the first one holding a character that is no digit, and keeps what came
// before: "4axx" gives one byte, 0x4A. An odd last character is ignored, so a caller that needs
// the whole text converted must compare the returned count with length / 2.
int HexStringToBin(const char* text, size_t length, std::string* out) {
  if (!out) return 0;
  out->resize(length / 2);
  size_t count = 0;
  for (; count < length / 2; ++count) {
    const unsigned char high = HexCharToValue(text[2 * count]);
    const unsigned char low = HexCharToValue(text[2 * count + 1]);
    if (high == 255 || low == 255) break;
    (*out)[count] = static_cast<char>((high << 4) | low);
  }
  // Cuts off the bytes that were reserved but not reached when the loop stopped early.
  out->resize(count);
  return static_cast<int>(count);
}

std::string HexStringToBin(const std::string& text) {
  std::string out;
  HexStringToBin(text.data(), text.size(), &out);
  return out;
}

bool MBCSToUTF16(const std::string& text, std::wstring* out, CodePage code_page) {
  if (!out) return false;
  // Cleared before the codec is looked up, so an unknown code page leaves an empty result, not the
  // old one.
  out->clear();
  return ToWide(text.data(), text.size(), out, code_page);
}

bool MBCSToUTF16(const char* text, std::wstring* out, CodePage code_page) {
  if (!out || !text) return false;
  out->clear();
  // The pointer form ends at the first zero byte, which makes it unfit for UTF-16LE input; the
  // string form converts the full length, zeros included.
  return ToWide(text, strlen(text), out, code_page);
}

bool UTF16ToMBCS(const std::wstring& text, std::string* out, CodePage code_page) {
  if (!out) return false;
  out->clear();
  return FromWide(text.data(), text.size(), out, code_page);
}

bool UTF16ToMBCS(const wchar_t* text, std::string* out, CodePage code_page) {
  if (!out || !text) return false;
  out->clear();
  // Converts up to the first zero character, unlike the string form.
  return FromWide(text, wcslen(text), out, code_page);
}

bool IsUTF8Text(const char* text, size_t length) {
  // Lead lengths: 0x00-0x7F 1, 0x80-0xBF 0, 0xC0-0xDF 2, 0xE0-0xEF 3, 0xF0-0xF7 4,
  // 0xF8-0xFF 0. Overlong forms and encoded surrogates are not looked at.
  auto lead_length = [](unsigned char c) {
    if (c < 0x80) return 1;
    if (c < 0xC0) return 0;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    if (c < 0xF8) return 4;
    return 0;
  };
  if (!text) return length == 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  while (p < end) {
    const int n = lead_length(*p);
    // A continuation byte in lead position has length 0. A sequence cut off by the end also fails:
    // E4 BD alone needs 3 bytes and has 2.
    if (n == 0 || n > end - p) return false;
    // Length 0 also covers 0xF8 to 0xFF, so such a byte passes as a trailing one.
    for (int i = 1; i < n; ++i)
      if (lead_length(p[i]) != 0) return false;
    p += n;
  }
  return true;
}

// A pass does not rule out other encodings: C4 E3 also fits the GB2312 and Big5 tests, and the six
// UTF-8 bytes of 你好 pass here as three pairs.
bool IsGBKText(const char* text, size_t length) {
  return IsDoubleByteText(
      text, length, [](unsigned char c) { return c >= 0x81 && c <= 0xFE; },
      [](unsigned char c) { return c >= 0x40 && c <= 0xFE; });
}

bool IsGB2312Text(const char* text, size_t length) {
  return IsDoubleByteText(
      text, length, [](unsigned char c) { return c >= 0xA1 && c <= 0xE7; },
      [](unsigned char c) { return c >= 0xA1 && c <= 0xFE; });
}

// The trail range has a gap from 0x7F to 0xA0, so some pairs that pass as GBK fail here, such as
// B0 80.
bool IsBig5Text(const char* text, size_t length) {
  return IsDoubleByteText(
      text, length, [](unsigned char c) { return c >= 0xA1 && c <= 0xF9; },
      [](unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); });
}
