/*
 * Decides whether a request carries the key, time stamp, user agent and signature the service
 * expects, and whether a report body is signed correctly. Each check returns a Rejection, which
 * tests true when the request is refused and is empty when it passes, so checks chain with an
 * early return and the first failure decides the code. CheckSignedRequest runs the whole chain:
 * the device code cut out of ts is compared with the user agent, and the raw query values and the
 * body go into the signature. The decimal helpers at the end are independent of it.
 */
#include "request_check.h"

#include <cryptopp/hex.h>
// Must come before md5.h: Crypto++ offers MD5 under the CryptoPP::Weak name used below only when
// this is defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace service_double {
namespace {

// Checks the half-open range [from, to), which must lie inside s. An empty range is false, so
// callers need no separate test for missing digits.
bool AllDigits(const std::string& s, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

bool IsDeviceCode(const std::string& d) {
  // This fixed code is not hex but is also 12 characters long, so ParseTimestamp can cut the same
  // width off the end for either form.
  if (d == "unknowuser00") return true;
  if (d.size() != 12) return false;
  return std::all_of(d.begin(), d.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

// ts = six digits of r, the time in seconds (a signed 32-bit number), the device code.
bool ParseTimestamp(const std::string& ts, long long* seconds, std::string* device) {
  // Both ends have a fixed width and the seconds take what lies between: "123456" + "1700000000" +
  // "0123456789ab" gives 1700000000. The minimum of 19 leaves one character for the seconds and
  // keeps the subtraction below from wrapping.
  if (ts.size() < 6 + 1 + 12) return false;
  if (!AllDigits(ts, 0, 6)) return false;
  const size_t devAt = ts.size() - 12;
  *device = ts.substr(devAt);
  if (!IsDeviceCode(*device)) return false;
  size_t from = 6;
  bool negative = ts[from] == '-';
  if (negative) ++from;
  // At most ten digits reach stoll, so it cannot throw; a lone "-" fails as an empty range.
  if (!AllDigits(ts, from, devAt) || devAt - from > 10) return false;
  *seconds = std::stoll(ts.substr(from, devAt - from)) * (negative ? -1 : 1);
  return true;
}

Rejection Reject(int code, const char* msg, std::string reason) {
  return Rejection{code, msg, std::move(reason)};
}

// os/N da_version/1 os_version/V app_version/A device_code/D device_model/pc
// api_version/1 channel/C browser/PCWebView
Rejection CheckUserAgent(const std::string& ua, const std::string& device,
                         const CheckOptions& o) {
  static const char* const kFields[] = {"os/",          "da_version/",  "os_version/",
                                        "app_version/", "device_code/", "device_model/",
                                        "api_version/", "channel/",     "browser/"};
  // Splits at every single space, so a doubled space yields an empty part and upsets the count or
  // the field order.
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t sp = ua.find(' ', start);
    parts.push_back(ua.substr(start, sp == std::string::npos ? std::string::npos : sp - start));
    if (sp == std::string::npos) break;
    start = sp + 1;
  }
  if (parts.size() != 9) return Reject(kRejectUserAgent, "无法识别的客户端", "user agent: " + ua);
  std::vector<std::string> values;
  for (size_t i = 0; i < 9; ++i) {
    const std::string f = kFields[i];
    if (parts[i].compare(0, f.size(), f) != 0)
      return Reject(kRejectUserAgent, "无法识别的客户端", "user agent field " + f + ": " + ua);
    values.push_back(parts[i].substr(f.size()));
  }
  // Only the first mismatch is named. The os just has to be non-empty, and the channel may hold
  // anything.
  std::string bad;
  if (values[0].empty()) bad = "os";
  else if (values[1] != o.daVersion) bad = "da_version";
  else if (!AllDigits(values[2], values[2][0] == '-' ? 1 : 0, values[2].size())) bad = "os_version";
  else if (values[3] != o.appVersion) bad = "app_version";
  else if (values[4] != device) bad = "device_code (not the time stamp's)";
  else if (values[5] != "pc") bad = "device_model";
  else if (values[6] != o.apiVersion) bad = "api_version";
  else if (values[8] != "PCWebView") bad = "browser";
  if (!bad.empty()) return Reject(kRejectUserAgent, "无法识别的客户端", "user agent " + bad + ": " + ua);
  return {};
}

}  // namespace

std::string Md5Hex(const std::string& bytes) {
  CryptoPP::Weak::MD5 md5;
  CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
  md5.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  std::string hex;
  // The encoder owns the sink, which appends to hex; false selects lowercase digits, which matters
  // because signatures are compared as plain text.
  CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), false);
  encoder.Put(digest, sizeof digest);
  encoder.MessageEnd();
  return hex;
}

// Splits without percent-decoding, so values are signed exactly as sent. "a=1&b&c=x=y" gives (a,
// 1), (b, empty) and (c, x=y); a trailing "&" adds an empty pair.
std::vector<std::pair<std::string, std::string>> SplitQuery(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (query.empty()) return pairs;
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    std::string item = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t eq = item.find('=');
    if (eq == std::string::npos) pairs.emplace_back(item, "");
    else pairs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return pairs;
}

// Secret and path are sorted in among the values, so the order of query parameters does not
// matter. Values "b" and "a", secret "k" and path "/p" are hashed as "/pabk". The vector is taken
// by value because it is extended and sorted here.
std::string ExpectedSignature(const std::string& secret, const std::string& path,
                              std::vector<std::string> values) {
  values.push_back(secret);
  values.push_back(path);
  std::sort(values.begin(), values.end());
  std::string joined;
  for (const auto& v : values) joined += v;
  return Md5Hex(joined);
}

Rejection CheckAccessKey(const RequestView& request, const std::string& accessKey) {
  const std::string key = request.header("zr-access-key");
  if (key != accessKey)
    return Reject(kRejectAccessKey, "非法请求", "zr-access-key is \"" + key + "\"");
  return {};
}

Rejection CheckSignedRequest(const RequestView& request, const CheckOptions& o) {
  if (Rejection r = CheckAccessKey(request, o.accessKey)) return r;

  // ts and sign point into this vector, so it must stay unchanged until the last check.
  const auto pairs = SplitQuery(request.query);
  const std::string* ts = nullptr;
  const std::string* sign = nullptr;
  std::vector<std::string> values;
  for (const auto& p : pairs) {
    // The signature cannot cover itself, so no sign value is hashed; the first one is compared.
    // Repeated ts values are all hashed, though the first is the one parsed.
    if (p.first == "sign") {
      if (!sign) sign = &p.second;
      continue;
    }
    if (p.first == "ts" && !ts) ts = &p.second;
    values.push_back(p.second);
  }
  if (!ts || !sign || ts->empty() || sign->empty())
    return Reject(kRejectMissingSignature, "缺少签名参数", "query lacks ts or sign: " + request.query);

  if (request.header("zr-nonce") != *ts || request.header("zr-sign") != *sign)
    return Reject(kRejectHeaderMismatch, "签名头与参数不一致",
                  "zr-nonce \"" + request.header("zr-nonce") + "\" zr-sign \"" +
                      request.header("zr-sign") + "\" against ts " + *ts + " sign " + *sign);

  long long seconds = 0;
  std::string device;
  if (!ParseTimestamp(*ts, &seconds, &device))
    return Reject(kRejectTimestamp, "请求已过期，请校准系统时间", "malformed ts " + *ts);
  // A window of zero or less turns the age check off, and a non-zero o.now replaces the system
  // clock. The distance counts in both directions, past and future.
  if (o.tsWindowSeconds > 0) {
    const long long now = o.now ? o.now : std::time(nullptr);
    if (std::llabs(now - seconds) > o.tsWindowSeconds)
      return Reject(kRejectTimestamp, "请求已过期，请校准系统时间",
                    "ts " + *ts + " is " + std::to_string(now - seconds) + " s away");
  }

  if (Rejection r = CheckUserAgent(request.header("User-Agent"), device, o)) return r;

  // The body is signed as one more value; an empty one leaves the joined text unchanged.
  values.push_back(request.body);
  const std::string expected = ExpectedSignature(o.secret, request.path, values);
  if (expected != *sign)
    return Reject(kRejectSignature, "签名错误", "sign " + *sign + " expected " + expected);
  return {};
}

Rejection CheckReportBody(const std::string& body, const std::string& key) {
  static const std::string kMark = "&signature=";
  // Takes the last marker, so an earlier one stays part of the signed text.
  const size_t at = body.rfind(kMark);
  if (at == std::string::npos)
    return Reject(kRejectReportSignature, "上报签名错误", "report body without signature");
  const std::string q = body.substr(0, at);
  const std::string signature = body.substr(at + kMark.size());
  bool hasTimestamp = false;
  for (const auto& p : SplitQuery(q))
    if (p.first == "timestamp" && !p.second.empty()) hasTimestamp = true;
  if (!hasTimestamp)
    return Reject(kRejectReportSignature, "上报签名错误", "report body without timestamp");
  // The body's raw text before the marker is hashed, so parameter order matters here, unlike in
  // ExpectedSignature.
  const std::string expected = Md5Hex(q + "&secret_key=" + key);
  if (signature != expected)
    return Reject(kRejectReportSignature, "上报签名错误",
                  "report signature " + signature + " expected " + expected);
  return {};
}

// A whole decimal number without sign that fits the given bits.
bool IsUnsignedDecimal(const std::string& text, int bits) {
  // The largest 64-bit value has 20 digits. Checking the digits first matters because strtoull
  // would also accept leading spaces and signs.
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // strtoull reports overflow only through errno, so it is cleared first; 18446744073709551616
  // passes the length test and fails here.
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0) return false;
  // Testing for 64 first avoids a shift by the full width, which is undefined; 32 bits allow up to
  // 4294967295.
  return bits >= 64 || value <= (1ULL << bits) - 1;
}

// A whole decimal number, optionally negative, that fits 64 (or 32) bits.
bool IsSignedDecimal(const std::string& text, int bits) {
  // Only one minus is skipped, so "--5" fails the digit check.
  const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  if (!IsUnsignedDecimal(text.substr(start), 64)) return false;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno != 0) return false;
  // For 32 bits this accepts -2147483648 to 2147483647.
  return bits >= 64 || (value >= -(1LL << (bits - 1)) && value < (1LL << (bits - 1)));
}

}  // namespace service_double
