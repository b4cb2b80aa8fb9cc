#pragma once

// The service's own view of what makes a request acceptable: the signature over the
// sorted values, the "zr-" headers, the time stamp and the client description. Written
// apart from the client's signing code on purpose, so that the two check each other.

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace service_double {

// A whole decimal number without sign (at most 20 digits) that fits the given bits.
bool IsUnsignedDecimal(const std::string& text, int bits);
// A whole decimal number, optionally negative, that fits 64 (or 32) bits.
bool IsSignedDecimal(const std::string& text, int bits);

// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& bytes);

// Query "a=1&b=2" as pairs in URL order; each item is split at its first "=", and
// nothing is decoded (values are signed as they travel).
std::vector<std::pair<std::string, std::string>> SplitQuery(const std::string& query);

// The signature the service expects: MD5 of the secret, the path and the values,
// sorted byte-wise and joined without separators.
std::string ExpectedSignature(const std::string& secret, const std::string& path,
                              std::vector<std::string> values);

// What the checks look at, independent of the HTTP library.
struct RequestView {
  std::string method;
  std::string path;   // raw path, without the query
  std::string query;  // raw query, without "?"
  std::string body;
  std::function<std::string(const std::string&)> header;  // "" when absent
};

// Why a request was turned away: the envelope's code and message, and a reason for
// the test log.
struct Rejection {
  int code = 0;
  std::string msg;
  std::string reason;
  explicit operator bool() const { return code != 0; }
};

struct CheckOptions {
  std::string secret;
  std::string accessKey;
  std::string daVersion;
  std::string appVersion;
  std::string apiVersion;
  long tsWindowSeconds = 600;  // 0: any time stamp age is accepted
  std::time_t now = 0;         // 0: the current time
};

// Envelope codes of the refusals (the service's own numbering).
enum RejectCode {
  kRejectAccessKey = 10001,
  kRejectMissingSignature = 10002,
  kRejectHeaderMismatch = 10003,
  kRejectTimestamp = 10004,
  kRejectUserAgent = 10005,
  kRejectSignature = 10006,
  kRejectReportSignature = 10007,
  kRejectSession = 401,
};

// Checks a signed API request: access key, "ts"/"sign" in the query, the "zr-nonce"
// and "zr-sign" headers, the time stamp, the client description and the signature.
// Every value of the query except "sign" and the body take part in the signature.
Rejection CheckSignedRequest(const RequestView& request, const CheckOptions& options);

// Checks the body signature of an analytics report:
// body = q + "&signature=" + md5(q + "&secret_key=" + key), q holding "timestamp".
Rejection CheckReportBody(const std::string& body, const std::string& key);

// Checks only the access key (unsigned requests that still identify the client).
Rejection CheckAccessKey(const RequestView& request, const std::string& accessKey);

}  // namespace service_double
