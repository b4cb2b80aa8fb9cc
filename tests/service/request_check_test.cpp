/*
 * Runs the request and report checks directly on fixed inputs, with no server and no real clock. A
 * valid request is built afresh for each case, one part of it or of the options is spoiled, and
 * the rejection code is compared, so a code can be traced to that part. The stamp in the request
 * and the time in the options are the same instant, so the freshness tests need to move just the
 * clock. The header lookup is bound last, right before the check, because it reads the headers as
 * the test left them.
 */
#include "request_check.h"

#include <gtest/gtest.h>

#include <map>

using namespace service_double;

TEST(ServiceSignature, SortsValuesBytewiseAndHashesTheJoinedText) {
  // md5("/pSab"): the path sorts before the upper-case secret, letters after it.
  EXPECT_EQ(ExpectedSignature("S", "/p", {"b", "a"}), "c50483a5d094c00246c96f5160a15fbe");
  // The MD5 of an empty message is a fixed, well-known value, so this tests the digest helper
  // apart from sorting and joining.
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  // An empty value sorts first and adds nothing.
  EXPECT_EQ(ExpectedSignature("S", "/p", {"b", "a", ""}), "c50483a5d094c00246c96f5160a15fbe");
}

TEST(ServiceSignature, SplitsTheRawQueryWithoutDecoding) {
  // The first "=" ends the name, so the last pair is "k" with "v=w". A name without "=" still
  // makes a pair, with an empty value, which is why five pairs come out.
  auto pairs = SplitQuery("a=1&name=x+y%2D&flag&e=&k=v=w");
  ASSERT_EQ(pairs.size(), 5u);
  EXPECT_EQ(pairs[1].second, "x+y%2D");
  EXPECT_EQ(pairs[2].first, "flag");
  EXPECT_EQ(pairs[2].second, "");
  EXPECT_EQ(pairs[4].second, "v=w");
  EXPECT_TRUE(SplitQuery("").empty());
}

namespace {

const char* kUa =
    "os/Linux da_version/1 os_version/601 app_version/2.4.5.0 device_code/unknowuser00 "
    "device_model/pc api_version/1 channel/ browser/PCWebView";

// The headers stay in a map beside the view because the view reaches them through a function; a
// test can still edit them until Check binds that function.
struct Signed {
  std::map<std::string, std::string> headers;
  RequestView view;
};

// The clock equals the seconds inside LoginPost's stamp, so an unchanged request has age 0.
CheckOptions Options() {
  CheckOptions o;
  o.secret = "SECRET";
  o.accessKey = "vlmt";
  o.daVersion = "1";
  o.appVersion = "2.4.5.0";
  o.apiVersion = "1";
  o.tsWindowSeconds = 600;
  o.now = 1765000000;
  return o;
}

// A form POST of the login, signed as the golden text above.
Signed LoginPost() {
  // The stamp is three parts run together: "000042", the ten digits 1765000000, and the device
  // code "unknowuser00". The nonce and the query's ts must be equal, as must the two copies of the
  // signature.
  Signed s;
  s.headers = {{"zr-access-key", "vlmt"},
               {"zr-nonce", "0000421765000000unknowuser00"},
               {"zr-sign", "0348ad5cd8fa80ae5a3522a5741e046e"},
               {"User-Agent", kUa}};
  s.view.method = "POST";
  s.view.path = "/member/external/teacher/login";
  s.view.query = "ts=0000421765000000unknowuser00&sign=0348ad5cd8fa80ae5a3522a5741e046e";
  s.view.body = "domainCode=1&mobile=1&password=2";
  return s;
}

// Takes the request by value: the lambda refers to this local copy, which outlives the call below,
// and the caller's request stays unbound and reusable. An absent header reads as an empty string.
Rejection Check(Signed s, const CheckOptions& o = Options()) {
  s.view.header = [&s](const std::string& name) {
    auto it = s.headers.find(name);
    return it == s.headers.end() ? std::string() : it->second;
  };
  return CheckSignedRequest(s.view, o);
}

}  // namespace

TEST(ServiceSignature, AcceptsACorrectlySignedPost) {
  Rejection r = Check(LoginPost());
  EXPECT_FALSE(r) << r.reason;
}

TEST(ServiceSignature, RefusesEachKindOfFault) {
  struct Case {
    const char* what;
    std::function<void(Signed&)> spoil;
    int code;
  } cases[] = {
      {"no access key", [](Signed& s) { s.headers.erase("zr-access-key"); }, kRejectAccessKey},
      {"other access key", [](Signed& s) { s.headers["zr-access-key"] = "vlm"; }, kRejectAccessKey},
      {"no sign in the query", [](Signed& s) { s.view.query = "ts=0000421765000000unknowuser00"; }, kRejectMissingSignature},
      {"nonce differs", [](Signed& s) { s.headers["zr-nonce"] = "0000431765000000unknowuser00"; }, kRejectHeaderMismatch},
      {"sign header missing", [](Signed& s) { s.headers.erase("zr-sign"); }, kRejectHeaderMismatch},
      {"body changed", [](Signed& s) { s.view.body += "&x=1"; }, kRejectSignature},
      {"path changed", [](Signed& s) { s.view.path += "/"; }, kRejectSignature},
      {"user agent of another app version",
       [](Signed& s) { s.headers["User-Agent"].replace(s.headers["User-Agent"].find("2.4.5.0"), 7, "2.4.6.0"); },
       kRejectUserAgent},
      {"user agent without browser", [](Signed& s) { s.headers["User-Agent"] = "curl/7.88.1"; }, kRejectUserAgent},
      {"device code of the user agent differs from the time stamp's",
       [](Signed& s) { s.headers["User-Agent"].replace(s.headers["User-Agent"].find("unknowuser00"), 12, "0123456789ab"); },
       kRejectUserAgent},
  };
  for (auto& c : cases) {
    Signed s = LoginPost();
    c.spoil(s);
    EXPECT_EQ(Check(s).code, c.code) << c.what << ": " << Check(s).reason;
  }
  CheckOptions wrongSecret = Options();
  wrongSecret.secret = "SECRET2";
  EXPECT_EQ(Check(LoginPost(), wrongSecret).code, kRejectSignature);
}

TEST(ServiceSignature, TimeStampMustBeFreshUnlessTheWindowIsOff) {
  // A device code that starts with digits does not run into the seconds.
  Signed digits = LoginPost();
  // Here the digits run on after the seconds: 000042, 1765000000, then 012345abcdef. Reading
  // digits greedily would give 1765000000012345, far outside the window.
  const std::string ts = "0000421765000000012345abcdef";
  digits.view.query = "ts=" + ts + "&sign=" + ExpectedSignature("SECRET", digits.view.path, {ts, digits.view.body});
  digits.headers["zr-nonce"] = ts;
  digits.headers["zr-sign"] = digits.view.query.substr(digits.view.query.find("sign=") + 5);
  digits.headers["User-Agent"].replace(digits.headers["User-Agent"].find("unknowuser00"), 12, "012345abcdef");
  EXPECT_FALSE(Check(digits)) << Check(digits).reason;

  CheckOptions later = Options();
  later.now += 601;
  EXPECT_EQ(Check(LoginPost(), later).code, kRejectTimestamp);
  // The clock is now 599 seconds past the stamp, just inside the window of 600.
  later.now -= 2;
  EXPECT_FALSE(Check(LoginPost(), later));
  later.now += 100000;
  later.tsWindowSeconds = 0;
  EXPECT_FALSE(Check(LoginPost(), later));
}

// The window holds both ways: a time stamp from the future is as stale as one from the
// past, so a client whose clock runs ahead is refused as the service refuses it.
TEST(ServiceSignature, TimeStampFromTheFutureIsRefusedBeyondTheWindow) {
  const long long stamp = 1765000000;  // the time stamp of LoginPost()
  const struct {
    long long now;
    long window;
    bool accepted;
  } cases[] = {
      {stamp - 599, 600, true},    // the client's clock 599 s ahead
      {stamp - 600, 600, true},
      {stamp - 601, 600, false},
      {stamp - 86400 * 365, 600, false},
      {stamp - 30, 10, false},
      {stamp - 86400 * 365, 0, true},  // the window is off
  };
  for (const auto& c : cases) {
    CheckOptions o = Options();
    o.now = static_cast<std::time_t>(c.now);
    o.tsWindowSeconds = c.window;
    const Rejection r = Check(LoginPost(), o);
    if (c.accepted)
      EXPECT_FALSE(r) << "now " << c.now << ": " << r.reason;
    else
      EXPECT_EQ(r.code, kRejectTimestamp) << "now " << c.now;
  }
}

TEST(ServiceSignature, ReportBodyCarriesItsOwnSignature) {
  const std::string q = "event_name=open&source=pc&timestamp=1765000000";
  const std::string good = q + "&signature=" + Md5Hex(q + "&secret_key=KEY");
  EXPECT_FALSE(CheckReportBody(good, "KEY"));
  EXPECT_EQ(CheckReportBody(good, "OTHER").code, kRejectReportSignature);
  EXPECT_EQ(CheckReportBody(q, "KEY").code, kRejectReportSignature);
  // The signature is right for this text, but the body has no timestamp, and that alone refuses
  // it.
  const std::string noTime = "event_name=open&signature=" + Md5Hex("event_name=open&secret_key=KEY");
  EXPECT_EQ(CheckReportBody(noTime, "KEY").code, kRejectReportSignature);
}
