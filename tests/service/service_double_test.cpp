// The service double over real TLS, driven through the launcher, with a signer of
// the test's own (OpenSSL's MD5, not the double's code).
#include "testing/service/launcher/service_launcher.h"

#include "api/deployment.h"
#include "base/utf_util.h"
#include "command/lesson_command_frame.h"
#include "command/whiteboard_record.h"
#include "common/gzip_file.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

// The process shared by the tests of one fixture suite. It is null outside such a suite, so plain
// TEST cases start a process of their own and must not call Send or the helpers built on it.
kmvtest::ServiceDoubleProcess* g_service = nullptr;

// Writes each digest byte as two hex digits; the zero padding matters, as byte 0x0a must give "0a"
// and not "a". The buffer holds two digits and the terminator, and MD5's 16 bytes give 32
// characters.
std::string Md5(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
  std::string hex;
  char buf[3];
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    hex += buf;
  }
  return hex;
}

// Goes both into the stamp and into the user agent's device_code. The two must agree, or the
// request is refused for its user agent although its signature is right.
const char* kDevice = "0a1b2c3d4e5f";

std::string UserAgent() {
  return std::string("os/Linux da_version/1 os_version/601 app_version/2.4.5.0 device_code/") +
         kDevice + " device_model/pc api_version/1 channel/ browser/PCWebView";
}

struct Outgoing {
  std::string target;
  std::string body;
  std::vector<std::string> headers;
};

// Signs as the client does: GET values go in the query (sorted by key), a POST body is
// signed whole with "ts" and "sign" alone in the query.
Outgoing Sign(const std::string& method, const std::string& path,
              std::map<std::string, std::string> params, const std::string& body = "",
              const std::string& secret = deployment::kApiSignSecret) {
  char ts[64];
  // Six padded digits, the current seconds and the device code without separators, for example
  // "004321" + "1765000000" + "0a1b2c3d4e5f". The real clock is used because the double checks
  // freshness against its own.
  std::snprintf(ts, sizeof ts, "%06d%d%s", 4321, static_cast<int>(std::time(nullptr)), kDevice);
  std::vector<std::string> list = {secret, path, ts};
  // Only the values are hashed, not their names: {"id", "7"} adds "7". They are hashed exactly as
  // they will travel, so a caller must pass text that is already escaped for a URL.
  for (auto& p : params) list.push_back(p.second);
  if (!body.empty()) list.push_back(body);
  // The whole list is sorted, secret and path included, so the order in which the values were
  // added has no effect on the signature.
  std::sort(list.begin(), list.end());
  std::string joined;
  for (auto& v : list) joined += v;
  const std::string sign = Md5(joined);
  Outgoing out;
  // Only "GET" puts the fields into the target. With another method the fields would be hashed but
  // not sent, so a PUT that carries query fields has to be signed with "GET" here, as SessionCall
  // does. The method itself is not part of the hashed text.
  if (method == "GET") {
    // Added after the hash is made: ts is already in the list, and a signature cannot cover
    // itself. The map keeps the names sorted, so id, name, sign and ts leave in that order.
    params["ts"] = ts;
    params["sign"] = sign;
    out.target = path;
    char sep = '?';
    for (auto& p : params) {
      out.target += sep + p.first + "=" + p.second;
      sep = '&';
    }
  } else {
    out.target = path + "?ts=" + ts + "&sign=" + sign;
  }
  out.body = body;
  out.headers = {"Accept: */*", std::string("zr-nonce: ") + ts, "zr-sign: " + sign,
                 "zr-access-key: vlmt", "User-Agent: " + UserAgent(), "Expect:"};
  return out;
}

// The session headers are not part of the signed text, so they can be added after signing. Without
// auth the request carries the token alone, the form in which the analytics report is sent.
void AddSession(Outgoing& o, bool withAuth = true) {
  const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
  if (withAuth) o.headers.push_back("auth: " + demo["auth"].asString());
  o.headers.push_back("token: " + demo["token"].asString());
}

Json::Value ParseJson(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder b;
  std::string errs;
  std::istringstream in(text);
  Json::parseFromStream(b, in, &v, &errs);
  return v;
}

// Keeps the raw body beside the parsed one, so that a failed expectation can print what really
// arrived, even when it was not JSON.
struct Answer {
  long status;
  Json::Value json;
  std::string body;
};

// Only a failed transfer fails the test here; an HTTP status such as 403 or 404 is a normal answer
// that the caller judges. It uses EXPECT because googletest's ASSERT macros need a function that
// returns void.
Answer Send(const std::string& method, const Outgoing& o) {
  auto r = g_service->Fetch(method, o.target, o.body, o.headers);
  EXPECT_TRUE(r.error.empty()) << r.error;
  return {r.status, ParseJson(r.body), r.body};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds the form by hand: each part opens with two dashes and the boundary, a blank line ends its
// headers, and the last boundary has two more dashes. The boundary must equal the one in the
// Content-Type header and must not occur in the content. The content is a std::string, so zero
// bytes survive.
std::string Multipart(const std::string& boundary,
                      const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& fileName, const std::string& content) {
  std::string body;
  for (auto& f : fields)
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.first +
            "\"\r\n\r\n" + f.second + "\r\n";
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
          fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
  body += "--" + boundary + "--\r\n";
  return body;
}

// One process serves a whole suite, and a reset before each test brings it back to its starting
// state, so tests do not depend on their order. In that state the demo teacher counts as signed
// in: tests call session endpoints with the demo token and no login before.
class ServiceDoubleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_service = new kmvtest::ServiceDoubleProcess;
    std::string error;
    ASSERT_TRUE(g_service->Start(&error)) << error;
  }
  static void TearDownTestSuite() {
    delete g_service;
    g_service = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(g_service->Reset()); }
};

TEST_F(ServiceDoubleTest, SignedGetAndPostAreAccepted) {
  // The plus sign and "%2D" show that the query is hashed and echoed as it travelled. If it were
  // decoded first, "a+b%2D" would become other text and the signature would no longer match.
  Answer get = Send("GET", Sign("GET", "/test/external/echo", {{"id", "7"}, {"name", "a+b%2D"}}));
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.json["code"].asInt(), 0) << get.body;
  EXPECT_NE(get.json["data"]["query"].asString().find("name=a+b%2D"), std::string::npos);

  // The fields are out of alphabetical order on purpose of the check below: a form body is signed
  // as one text and must come back byte for byte, not sorted again.
  Answer post = Send("POST", Sign("POST", "/test/external/echo", {}, "b=2&a=1"));
  EXPECT_EQ(post.json["code"].asInt(), 0) << post.body;
  EXPECT_EQ(post.json["data"]["body"].asString(), "b=2&a=1");
  EXPECT_EQ(post.json["data"]["method"].asString(), "POST");

  // A JSON body is signed in the same way as a form body, as one value in the list.
  Outgoing put = Sign("PUT", "/test/external/echo-json", {}, "{\"k\":[1,2]}");
  put.headers.push_back("Content-Type:application/json;charset=UTF-8");
  Answer json = Send("PUT", put);
  EXPECT_EQ(json.json["code"].asInt(), 0) << json.body;
  EXPECT_EQ(json.json["data"]["k"][1].asInt(), 2);
}

// A misspelt path constant must fail its test: an unknown path is refused, signed or
// not, and the refusal lists what the double knows.
TEST_F(ServiceDoubleTest, UnknownPathsAreRefusedWithTheKnownOnes) {
  for (const std::string path : {"/nothing/external/here", "/member/external/teacher/logn"}) {
    Answer unknown = Send("GET", Sign("GET", path, {}));
    EXPECT_EQ(unknown.status, 404) << path;
    EXPECT_EQ(unknown.json["code"].asInt(), 404) << unknown.body;
    EXPECT_NE(unknown.json["msg"].asString().find(path), std::string::npos);
    const Json::Value known = unknown.json["data"]["knownPaths"];
    EXPECT_NE(std::find(known.begin(), known.end(), Json::Value("POST /member/external/teacher/login")),
              known.end())
        << unknown.body;
    // Refused requests are logged too. Each path is asked for once after the reset, so exactly one
    // entry is expected under it.
    const Json::Value seen = g_service->Requests(path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0]["accepted"].asBool());
    EXPECT_EQ(seen[0]["rejectCode"].asInt(), 404);
  }
  // The answer is 404 and not the 403 of an unsigned request to a known path, so the path is
  // looked up before the signature is checked.
  EXPECT_EQ(Send("POST", Outgoing{"/nothing", "", {}}).status, 404) << "unsigned as well";
}

// A deployment with an API path prefix: the API answers below it only, with the
// signature over the path without it; the other hosts' paths stay where they were.
TEST(ServiceDoublePrefix, ApiAnswersBelowThePrefixOnly) {
  // The prefix is a start option, so this test runs a process of its own instead of the shared
  // one.
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  // The option is given with a trailing slash, yet the prefix is reported below as "/gw/v2".
  ASSERT_TRUE(service.Start(&error, {"--path-prefix", "/gw/v2/"})) << error;
  auto send = [&](const std::string& method, Outgoing o, const std::string& prefix) {
    // The prefix goes on after signing, so the signature covers the bare endpoint path.
    o.target = prefix + o.target;
    const auto r = service.Fetch(method, o.target, o.body, o.headers);
    return Answer{r.status, ParseJson(r.body), r.body};
  };
  const Answer below = send("GET", Sign("GET", "/test/external/echo", {{"a", "1"}}), "/gw/v2");
  EXPECT_EQ(below.status, 200);
  EXPECT_EQ(below.json["code"].asInt(), 0) << below.body;
  const Answer outside = send("GET", Sign("GET", "/test/external/echo", {{"a", "1"}}), "");
  EXPECT_EQ(outside.status, 404);
  EXPECT_EQ(outside.json["data"]["prefix"].asString(), "/gw/v2");
  // "/gw/v2x" begins with the same characters as the prefix, but the prefix has to end where a
  // path segment ends.
  EXPECT_EQ(send("GET", Outgoing{"/gw/v2x/test/external/echo", "", {}}, "").status, 404);
  EXPECT_EQ(send("GET", Outgoing{"/files/hello.txt", "", {}}, "").status, 200);
  EXPECT_EQ(send("GET", Outgoing{"/files/hello.txt", "", {}}, "/gw/v2").status, 404);
  // The two entries are the accepted call below the prefix and the refused one outside it. Both
  // are filed under the bare path, while the target keeps the prefix as sent.
  const Json::Value seen = service.Requests("/test/external/echo");
  ASSERT_EQ(seen.size(), 2u) << "recorded under the endpoint path";
  EXPECT_TRUE(seen[0]["accepted"].asBool()) << seen[0]["rejectReason"].asString();
  EXPECT_EQ(seen[0]["target"].asString().rfind("/gw/v2/test/external/echo?", 0), 0u);
}

TEST_F(ServiceDoubleTest, RefusalsAreEnvelopesAndAreRecorded) {
  // No signature, stamp or access key at all. The refusal is both an HTTP 403 and an envelope with
  // a code and a message, so a client that reads only one of them still sees it.
  Outgoing unsigned_;
  unsigned_.target = "/test/external/echo?a=1";
  Answer none = Send("GET", unsigned_);
  EXPECT_EQ(none.status, 403);
  EXPECT_EQ(none.json["code"].asInt(), 10001);
  EXPECT_FALSE(none.json["msg"].asString().empty());

  // The last argument replaces the secret. Everything else in the request agrees, so only the
  // recomputed signature can differ.
  Answer wrongSecret = Send("GET", Sign("GET", "/test/external/echo", {{"a", "1"}}, "", "x"));
  EXPECT_EQ(wrongSecret.json["code"].asInt(), 10006);

  // The signature stays valid here because headers such as the user agent are not hashed; the code
  // 10005 therefore comes from the user agent alone.
  Outgoing stale = Sign("POST", "/test/external/echo", {}, "a=1");
  for (auto& h : stale.headers)
    if (h.rfind("User-Agent:", 0) == 0) h = "User-Agent: curl/7.88.1";
  EXPECT_EQ(Send("POST", stale).json["code"].asInt(), 10005);

  // The log keeps the order of arrival, so entry 0 is the unsigned request and entry 2 the one
  // with the changed user agent. Header names are stored in lower case, whatever case was sent.
  Json::Value log = g_service->Requests("/test/external/echo");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_FALSE(log[0]["accepted"].asBool());
  EXPECT_EQ(log[0]["rejectCode"].asInt(), 10001);
  EXPECT_EQ(log[2]["body"].asString(), "a=1");
  EXPECT_EQ(log[2]["headers"]["user-agent"].asString(), "curl/7.88.1");
}

TEST_F(ServiceDoubleTest, SessionEndpointsWantTheSignedInTeacher) {
  // Correctly signed, but without the session headers: the signature shows that the client is
  // known, not that a teacher is signed in.
  Outgoing noToken = Sign("GET", "/third/external/qiniu/get-uploadToken", {{"fileName", "a.log"}});
  Answer refused = Send("GET", noToken);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.json["code"].asInt(), 401);

  Outgoing withToken = Sign("GET", "/third/external/qiniu/get-uploadToken", {{"fileName", "a.log"}});
  AddSession(withToken);
  Answer token = Send("GET", withToken);
  EXPECT_EQ(token.json["code"].asInt(), 0) << token.body;
  EXPECT_FALSE(token.json["data"]["token"].asString().empty());
  EXPECT_EQ(token.json["data"]["baseUrl"].asString(), g_service->BaseUrl() + "/storage/objects/");

  // With a valid session the missing fileName is what remains to refuse, so 400 and not 401 is
  // expected.
  Outgoing noName = Sign("GET", "/third/external/qiniu/get-uploadToken", {});
  AddSession(noName);
  EXPECT_EQ(Send("GET", noName).json["code"].asInt(), 400);

  // Sign-out ends the session until the next sign-in.
  Outgoing logout = Sign("POST", "/member/external/teacher/teacher/logout", {}, "");
  AddSession(logout);
  EXPECT_EQ(Send("POST", logout).json["code"].asInt(), 0);
  // The same token as before the sign-out. It is refused because the session ended on the
  // service's side, not because the request changed.
  Outgoing again = Sign("GET", "/third/external/qiniu/get-uploadToken", {{"fileName", "a.log"}});
  AddSession(again);
  EXPECT_EQ(Send("GET", again).json["code"].asInt(), 401);

  const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
  Answer badLogin = Send("POST", Sign("POST", "/member/external/teacher/login", {},
                                      "domainCode=1&mobile=" + demo["mobile"].asString() + "&password=nope"));
  EXPECT_NE(badLogin.json["code"].asInt(), 0);
  EXPECT_FALSE(badLogin.json["msg"].asString().empty());
  Answer login = Send("POST", Sign("POST", "/member/external/teacher/login", {},
                                   "domainCode=1&mobile=" + demo["mobile"].asString() +
                                       "&password=" + demo["password"].asString()));
  EXPECT_EQ(login.json["code"].asInt(), 0) << login.body;
  EXPECT_EQ(login.json["data"]["token"].asString(), demo["token"].asString());
  // The id is 2 to the power of 32 plus 1, so a client that kept only 32 bits would read it as 1.
  EXPECT_EQ(login.json["data"]["userId"].asInt64(), 4294967297LL);
  // The sign-in returned the same demo token, so AddSession works again without having to take the
  // token from the reply.
  Outgoing after = Sign("GET", "/third/external/qiniu/get-uploadToken", {{"fileName", "a.log"}});
  AddSession(after);
  EXPECT_EQ(Send("GET", after).json["code"].asInt(), 0);
}

TEST_F(ServiceDoubleTest, ReportsCarryTheirOwnSignatureAndAllFields) {
  // Two signatures are in play. The inner one covers the fields plus the secret key and becomes a
  // field of the body; the outer one, made by Sign, then covers that whole body. The inner one
  // must be made first.
  const std::string q = "channel=&event_name=open&source=pc&timestamp=" + std::to_string(std::time(nullptr));
  const std::string body =
      q + "&signature=" + Md5(q + "&secret_key=" + deployment::kBurialPointSecretKey);
  Outgoing report = Sign("POST", "/analysis/external/report/kmv", {}, body);
  AddSession(report, /*withAuth=*/false);
  report.headers.push_back("Content-Type: application/x-www-form-urlencoded");
  Answer ok = Send("POST", report);
  EXPECT_EQ(ok.json["code"].asInt(), 0) << ok.body;

  // The outer signature is correct, but the inner hash was made without the secret key, so the
  // refusal has a code of its own, 10007.
  Outgoing forged = Sign("POST", "/analysis/external/report/kmv", {}, q + "&signature=" + Md5(q));
  AddSession(forged, false);
  EXPECT_EQ(Send("POST", forged).json["code"].asInt(), 10007);

  // The fields may be empty but must be present: "courseId=" is accepted, while the partial body
  // below leaves such names out and gets 400.
  const std::string all =
      "bizId=&content=TeaLogin&courseId=&logUrls=&param1=&source=Server&type=Login";
  Outgoing log = Sign("POST", "/member/external/log/upload", {}, all);
  AddSession(log);
  EXPECT_EQ(Send("POST", log).json["code"].asInt(), 0);
  Outgoing partial = Sign("POST", "/member/external/log/upload", {}, "content=TeaLogin&type=Login");
  AddSession(partial);
  EXPECT_EQ(Send("POST", partial).json["code"].asInt(), 400);

  // A failed sign-in is reported while no session exists: signed is enough for a log
  // report, while the analytics report still wants the token.
  Outgoing failed = Sign("POST", "/member/external/log/upload", {},
                         "bizId=20001&content=TeaServerLoginError&courseId=&logUrls=&param1=&"
                         "source=Server&type=LoginFail");
  EXPECT_EQ(Send("POST", failed).json["code"].asInt(), 0);
  // The very body that was accepted above, now without a token, so the missing session is the
  // reason for the 401.
  Outgoing anonymous = Sign("POST", "/analysis/external/report/kmv", {}, body);
  anonymous.headers.push_back("Content-Type: application/x-www-form-urlencoded");
  EXPECT_EQ(Send("POST", anonymous).json["code"].asInt(), 401);
}

TEST_F(ServiceDoubleTest, StorageHostKeepsFormAndBlockUploads) {
  Outgoing t = Sign("GET", "/third/external/qiniu/get-uploadToken", {{"fileName", "x"}});
  AddSession(t);
  const std::string upToken = Send("GET", t).json["data"]["token"].asString();
  ASSERT_FALSE(upToken.empty());

  // The length is given because the text holds a zero byte: 6 + 1 + 5 + 1 = 13. Built from the
  // literal alone, the string would end after "binary".
  const std::string content("binary\0bytes\xff", 13);
  auto form = [&](const std::string& tok) {
    return g_service->Fetch(
        "POST", "/storage/",
        Multipart("XyZ", {{"token", tok}, {"key", "logs/1.log"}}, "1.log", content),
        {"Content-Type: multipart/form-data; boundary=XyZ"});
  };
  EXPECT_EQ(form("forged").status, 401);
  auto stored = form(upToken);
  EXPECT_EQ(stored.status, 200) << stored.body;
  EXPECT_EQ(ParseJson(stored.body)["key"].asString(), "logs/1.log");
  auto fetched = g_service->Fetch("GET", "/storage/objects/logs/1.log");
  EXPECT_EQ(fetched.body, content);

  // A block upload has two stages. Each block returns a ctx, and the file request names the blocks
  // by their ctx values, joined by commas in the order in which they are to be put together.
  const std::vector<std::string> auth = {"Authorization: UpToken " + upToken};
  auto b0 = g_service->Fetch("POST", "/storage/block/0", "first-", auth);
  auto b1 = g_service->Fetch("POST", "/storage/block/1", "second", auth);
  ASSERT_EQ(b0.status, 200);
  EXPECT_EQ(ParseJson(b0.body)["offset"].asInt(), 6);
  const std::string ctxs = ParseJson(b0.body)["ctx"].asString() + "," + ParseJson(b1.body)["ctx"].asString();
  // The declared size must equal the sum of the blocks, 6 + 6 = 12. The refused request with 99
  // leaves the blocks usable, since the next one sends the same ctx list and succeeds.
  EXPECT_EQ(g_service->Fetch("POST", "/storage/file?key=big.bin&size=99", ctxs, auth).status, 400);
  EXPECT_EQ(g_service->Fetch("POST", "/storage/file?key=big.bin&size=12", ctxs, auth).status, 200);
  EXPECT_EQ(g_service->Fetch("POST", "/storage/block/2", "x", {"Authorization: UpToken no"}).status, 401);

  // The list of stored objects tells how each one came in: by form, or from a number of blocks.
  Json::Value objects = g_service->Storage();
  EXPECT_EQ(objects["logs/1.log"]["size"].asInt(), 13);
  EXPECT_EQ(objects["logs/1.log"]["via"].asString(), "form");
  EXPECT_EQ(objects["big.bin"]["blocks"].asInt(), 2);
  EXPECT_EQ(g_service->Fetch("GET", "/storage/objects/big.bin").body, "first-second");
}

TEST_F(ServiceDoubleTest, DownloadsServeFilesGeneratedBytesAndTruncations) {
  // Read from the same folder on disk, so the download is compared with the real file. The size
  // check makes sure that 40 bytes are a true truncation.
  const std::string png = ReadFile(std::string(KMV_SERVICE_FILES_DIR) + "/portrait.png");
  ASSERT_GT(png.size(), 100u);
  auto whole = g_service->Fetch("GET", "/files/portrait.png");
  EXPECT_EQ(whole.body, png);
  auto cut = g_service->Fetch("GET", "/files/truncated/portrait.png?bytes=40");
  EXPECT_EQ(cut.body, png.substr(0, 40));
  EXPECT_EQ(g_service->Fetch("GET", "/files/missing.png").status, 404);
  // "%2F" is an escaped slash. Once decoded, the name would point to the parent folder, so it has
  // to count as a file that does not exist.
  EXPECT_EQ(g_service->Fetch("GET", "/files/..%2Fservice_double.cpp").status, 404);

  auto gen = g_service->Fetch("GET", "/files/generated/300000?chunk=7000");
  ASSERT_EQ(gen.body.size(), 300000u);
  // Byte i is computed from its position, so the test needs no copy of the data. Positions 6999
  // and 7000 lie on either side of the first chunk border and must be 140 and 15; a chunk that
  // started its count again would show there.
  for (size_t i : {size_t(0), size_t(1), size_t(6999), size_t(7000), size_t(299999)})
    EXPECT_EQ(static_cast<unsigned char>(gen.body[i]), (i * 131 + 7) & 0xFF) << i;
}

// Every manual the demo library lists with a resource is a file of the double's own, in
// the form a manual upload stores and a lesson's manual load reads back with the client's
// own readers: one record of Base64 frames, a board head named as the manual, then moves.
TEST_F(ServiceDoubleTest, DemoManualsAreServedAsManualFiles) {
  Outgoing list = Sign("GET", "/resource/external/user_resources/", {});
  AddSession(list);
  Answer library = Send("GET", list);
  ASSERT_EQ(library.json["code"].asInt(), 0) << library.body;
  struct Manual {
    std::string title;
    std::string url;
  };
  std::vector<Manual> manuals;
  // Walks the folder tree with a list of work instead of recursion. An entry with resType 0 is a
  // folder whose children are queued; any other entry is kept if it has a resource address. The
  // order of the result does not matter, since manuals are looked up by title.
  std::vector<Json::Value> pending = {library.json["data"]["userResourceViews"]};
  while (!pending.empty()) {
    // Copied before the pop, because a reference to the last element would dangle after it.
    const Json::Value views = pending.back();
    pending.pop_back();
    for (const Json::Value& v : views) {
      if (v["resType"].asInt() == 0) pending.push_back(v["userResourceViews"]);
      else if (!v["resource"].asString().empty())
        manuals.push_back({v["title"].asString(), v["resource"].asString()});
    }
  }
  const struct {
    const char* title;
    int headCode;
    int kind;
    size_t moves;
  } expected[] = {{"星位定式", 52, 2, 6}, {"意大利开局", 67, 3, 6}, {"纳道夫变例", 67, 3, 10},
                  {"王兵残局", 67, 3, 4},  {"第一课", 67, 3, 3}};
  // Checked before the single manuals: equal counts, together with each expected title being
  // found, mean that the library offers no further manual that this table does not cover.
  ASSERT_EQ(manuals.size(), std::size(expected));
  const std::string filesUrl = g_service->BaseUrl() + "/files/manual/";
  for (const auto& e : expected) {
    SCOPED_TRACE(e.title);
    auto manual = std::find_if(manuals.begin(), manuals.end(),
                               [&](const Manual& m) { return m.title == e.title; });
    ASSERT_NE(manual, manuals.end());
    // The address must lie on this double, since the next line cuts off the base address by its
    // length and fetches the rest as a path.
    ASSERT_EQ(manual->url.compare(0, filesUrl.size(), filesUrl), 0) << manual->url;
    auto file = g_service->Fetch("GET", manual->url.substr(g_service->BaseUrl().size()));
    ASSERT_EQ(file.status, 200);
    // The process id keeps test runs that share a temporary folder from overwriting each other's
    // file.
    const std::string path = ::testing::TempDir() + "manual_" + std::to_string(getpid()) + ".gz";
    // The stream is a temporary, so it is closed and its data written out at the end of this
    // statement, before the reader opens the file.
    std::ofstream(path, std::ios::binary) << file.body;
    bool whole = false;
    const std::string content = ReadGzipFile(UTF8ToUTF16(path), &whole);
    std::remove(path.c_str());
    ASSERT_TRUE(whole);
    std::vector<WhiteboardRecord> records;
    ASSERT_TRUE(SplitManualRecords(content, true, &records));
    ASSERT_EQ(records.size(), 1u);
    LessonCommandList commands;
    std::string error;
    ASSERT_TRUE(ParseCommandFrames(records[0].payload, kTransportBase64, &commands, &error)) << error;
    // One command more than the moves, for the board head that comes first. The loop below
    // therefore begins at 1.
    ASSERT_EQ(commands.size(), e.moves + 1);
    EXPECT_EQ(commands[0].code, e.headCode);
    // An ASSERT, because the two lines below index into the arguments and must not run on a
    // shorter list.
    ASSERT_GE(commands[0].args.size(), 2u);
    EXPECT_EQ(commands[0].args[0].intValue, e.kind);
    EXPECT_EQ(commands[0].args[1].text, e.title);
    for (size_t i = 1; i < commands.size(); ++i) {
      EXPECT_EQ(commands[i].code, 46) << i;
      EXPECT_EQ(commands[i].args.size(), 5u) << i;
    }
  }
  EXPECT_EQ(g_service->Fetch("GET", "/files/manual/other.gz").status, 404);
  EXPECT_EQ(g_service->Fetch("GET", "/files/manual/..%2Fhello.txt").status, 404);
}

TEST_F(ServiceDoubleTest, ProvokingEndpointsGiveEachOutcome) {
  // The endpoints of this test are called without a signature, so a client's handling of odd
  // replies can be provoked with a plain request.
  auto open = g_service->Fetch("GET", "/test/external/echo-open?a=1");
  EXPECT_EQ(ParseJson(open.body)["code"].asInt(), 0);
  EXPECT_EQ(ParseJson(open.body)["data"]["query"].asString(), "a=1");
  // Both the status and the form of the body are unlike an API reply: 502 with an HTML page, as a
  // gateway might send.
  auto notJson = g_service->Fetch("GET", "/test/external/not-json");
  EXPECT_EQ(notJson.status, 502);
  EXPECT_EQ(notJson.body.find("<html>"), 0u);
  auto empty = g_service->Fetch("POST", "/test/external/empty", "x=1");
  EXPECT_EQ(empty.status, 200);
  EXPECT_TRUE(empty.body.empty());
  // The fixture supplies the body and the query chooses the status, so an envelope code, 10086,
  // can be paired with an HTTP status of the test's choice.
  auto failure = g_service->Fetch("GET", "/test/external/fixture/failure?status=404");
  EXPECT_EQ(failure.status, 404);
  EXPECT_EQ(ParseJson(failure.body)["code"].asInt(), 10086);

  // A steady clock, because a correction of the system time during the request would falsify the
  // measured 300 ms.
  const auto start = std::chrono::steady_clock::now();
  auto delayed = g_service->Fetch("GET", "/test/external/delay?ms=300");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ParseJson(delayed.body)["data"]["delayedMs"].asInt(), 300);
  EXPECT_GE(took, std::chrono::milliseconds(300));
}

TEST_F(ServiceDoubleTest, WrongHostPortFailsVerificationButTheHostNameWorks) {
  // Uses libcurl directly because the test needs the exact CURLcode. The peer is verified against
  // the double's own CA file, and only headers are requested, since the outcome of the handshake
  // is what counts.
  auto fetch = [](const std::string& url) {
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CAINFO, g_service->CaFile().c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
    CURLcode rc = curl_easy_perform(c);
    curl_easy_cleanup(c);
    return rc;
  };
  // The same CA file is used for all three addresses, so what differs is whether the certificate
  // names the host. The last line shows that "localhost" is covered as well as the host in the
  // base address.
  EXPECT_EQ(fetch(g_service->WrongHostBaseUrl() + "/files/hello.txt"), CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_EQ(fetch(g_service->BaseUrl() + "/files/hello.txt"), CURLE_OK);
  EXPECT_EQ(fetch("https://localhost:" + std::to_string(g_service->Port()) + "/files/hello.txt"), CURLE_OK);
}

TEST_F(ServiceDoubleTest, RepliesOnAKeptConnectionComeWithoutDelay) {
  // Reply headers and body leave in separate writes: with Nagle's algorithm on, each
  // reply would wait ~40 ms for the client's delayed acknowledgement.
  CURL* c = curl_easy_init();
  std::string sink;
  curl_easy_setopt(c, CURLOPT_CAINFO, g_service->CaFile().c_str());
  // The plus sign turns the lambda into a plain function pointer. curl_easy_setopt takes variable
  // arguments and would otherwise be handed the lambda object. Returning the full size tells
  // libcurl that the data was consumed.
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
  const std::string url = g_service->BaseUrl() + "/test/external/echo-open";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  ASSERT_EQ(curl_easy_perform(c), CURLE_OK);  // connection and handshake
  const auto start = std::chrono::steady_clock::now();
  // With a delay of about 40 ms each, 100 replies would take some 4 seconds and break the limit of
  // 3 below. The first request is outside the measurement, so the handshake does not count.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(curl_easy_perform(c), CURLE_OK);
  long connects = -1;
  curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects);
  curl_easy_cleanup(c);
  EXPECT_EQ(connects, 0);  // the last request reused the connection
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(ServiceDoubleLauncher, StopEndsTheProcessAndRemovesItsFolder) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  // The paths and the port are copied while the process runs, because they are needed after the
  // stop to show that nothing is left.
  const std::string ca = service.CaFile();
  const std::string folder = service.Folder();
  const int port = service.Port();
  EXPECT_EQ(access(ca.c_str(), R_OK), 0);
  // What users of the folder leave there (a benchmark's configuration) goes with it.
  std::ofstream(folder + "/left.cfg") << "url = x\n";
  EXPECT_EQ(service.Fetch("GET", "/__test/health").body, "ok");
  const auto start = std::chrono::steady_clock::now();
  service.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(service.IsRunning());
  EXPECT_NE(access(ca.c_str(), F_OK), 0);
  EXPECT_NE(access(folder.c_str(), F_OK), 0) << folder;
  CURL* c = curl_easy_init();
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Verification is off because the CA file is gone by now, and the result should depend on the
  // connection alone: nothing may listen on the port any more.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
  EXPECT_EQ(curl_easy_perform(c), CURLE_COULDNT_CONNECT);
  curl_easy_cleanup(c);

  // A failed start has to report a reason and leave no process behind, so that a caller can show
  // the error and carry on.
  kmvtest::ServiceDoubleProcess bad;
  EXPECT_FALSE(bad.Start(&error, {"--no-such-option"}));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(bad.IsRunning());
}

// Each kept connection holds a worker of its own: more of them than any small pool
// still leave room for a new request, and the stop ends them all at once and joins every
// thread (an unjoined one would make a race checker's build exit non-zero).
TEST(ServiceDoubleLauncher, KeptConnectionsNeitherStarveRequestsNorHoldTheStop) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const std::string url = service.BaseUrl() + "/__test/health";
  // Each easy handle keeps its connection in a cache of its own, so 40 handles mean 40 open
  // connections; a single handle would reuse one.
  std::vector<CURL*> kept;
  for (int i = 0; i < 40; ++i) {
    CURL* c = curl_easy_init();
    kept.push_back(c);
    curl_easy_setopt(c, CURLOPT_CAINFO, service.CaFile().c_str());
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
    ASSERT_EQ(curl_easy_perform(c), CURLE_OK) << "connection " << i;
  }
  // Fetch has to be answered while the 40 connections are held, so it would fail or hang if idle
  // connections used up the workers.
  EXPECT_EQ(service.Fetch("GET", "/__test/health").body, "ok");
  const auto start = std::chrono::steady_clock::now();
  service.Stop();  // the 40 connections are still open and idle
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(service.LastExitCode(), 0);
  // Cleaned up only after the stop: doing it earlier would close the connections, and the stop
  // would no longer be tested against open ones.
  for (CURL* c : kept) curl_easy_cleanup(c);
}

// ---- The lesson's start, billing check and end ------------------------------------

// A session request as the client's API caller sends it: GET and PUT carry their fields
// in the signed query, POST in a signed form body.
Answer SessionCall(const std::string& method, const std::string& path,
                   const std::map<std::string, std::string>& fields) {
  // Signing and sending use different methods for a PUT: it is signed as "GET" so that Sign puts
  // the fields into the query, and then sent as PUT, which works because the method is not hashed.
  // The map sorts the fields by name, and nothing is escaped here, so values must already be fit
  // for a URL.
  Outgoing o;
  if (method == "POST") {
    std::string body;
    for (auto& f : fields) body += (body.empty() ? "" : "&") + f.first + "=" + f.second;
    o = Sign("POST", path, {}, body);
  } else {
    o = Sign("GET", path, fields);
  }
  AddSession(o);
  return Send(method, o);
}

// Only the student and the lesson type vary between tests. The channel name is fixed, and the
// first lesson test reads it back from the double's state.
Answer StartLesson(const std::string& parentId, const std::string& type = "balance") {
  return SessionCall("POST", "/course/external/online/start",
                     {{"parentId", parentId}, {"imId", "9001"}, {"channelName", "room-7"}, {"type", type}});
}

Answer CheckLesson(const std::string& courseId) {
  return SessionCall("PUT", "/course/external/online/check", {{"courseId", courseId}});
}

// By default the end is neither automatic nor by another party's code; gmtEnd is a fixed value, so
// a test can check that it is stored exactly as sent.
Answer EndLesson(const std::string& courseId, const std::string& autoEnd = "0",
                 const std::string& endBy = "0") {
  return SessionCall("PUT", "/course/external/online/end",
                     {{"courseId", courseId}, {"autoEnd", autoEnd}, {"gmtEnd", "1700000000123"}, {"endBy", endBy}});
}

// Talks to the test's own control route, not the API, so it is neither signed nor logged in. An
// empty query reads the state with GET; an action is sent with POST and its reply returned. Pass
// expectStatus to test an action that must be refused.
Json::Value LessonControl(const std::string& query = "", long expectStatus = 200) {
  auto r = g_service->Fetch(query.empty() ? "GET" : "POST", "/__test/lesson" + query);
  EXPECT_EQ(r.status, expectStatus) << query << " " << r.body;
  return ParseJson(r.body);
}

void Advance(long long seconds) { LessonControl("?action=advance&seconds=" + std::to_string(seconds)); }

// The lesson tests stop the double's lesson clock: only Advance moves it.
class LessonRoutesTest : public ServiceDoubleTest {
 protected:
  // The pin has to follow the base class's SetUp, because the reset in there also unpins the
  // clock. With a running clock, a slow test could cross a minute border and change the bill.
  void SetUp() override {
    ServiceDoubleTest::SetUp();
    EXPECT_TRUE(LessonControl("?action=pin")["clockPinned"].asBool());
  }
};

TEST_F(LessonRoutesTest, LessonIsStartedCheckedBilledAndEndedOnce) {
  const Answer time = SessionCall("GET", "/course/external/online/server-time", {});
  ASSERT_EQ(time.json["code"].asInt(), 0) << time.body;
  const long long now = static_cast<long long>(std::time(nullptr));
  // The margin is wide because the double's clock is a separate one; exact seconds are compared
  // only between values that the double itself returned.
  EXPECT_NEAR(static_cast<double>(time.json["data"].asUInt64()), static_cast<double>(now), 600.0);

  const Answer start = StartLesson("2001");
  ASSERT_EQ(start.json["code"].asInt(), 0) << start.body;
  const uint64_t courseId = start.json["data"]["courseId"].asUInt64();
  EXPECT_GT(courseId, 0xFFFFFFFFull);  // a client must keep all 64 bits
  const long long begin = start.json["data"]["startTime"].asInt64();
  EXPECT_NEAR(static_cast<double>(begin), static_cast<double>(now), 600.0);
  const std::string id = std::to_string(courseId);

  // Ten minutes and a second later: eleven begun minutes at the default 1.5 a minute.
  Advance(601);
  const Answer check = CheckLesson(id);
  ASSERT_EQ(check.json["code"].asInt(), 0) << check.body;
  const Json::Value& data = check.json["data"];
  EXPECT_EQ(data["beginTime"].asInt64(), begin);
  EXPECT_EQ(data["currentTime"].asInt64() - begin, 601);
  EXPECT_DOUBLE_EQ(data["price"].asDouble(), 1.5);
  EXPECT_DOUBLE_EQ(data["cost"].asDouble(), 16.5);
  // A check only calculates. The balance is still the full 356.5, and relBalance is what would be
  // left after the cost so far: 356.5 - 16.5 = 340. The account itself is charged when the lesson
  // ends, as the last part of this test shows.
  EXPECT_DOUBLE_EQ(data["balance"].asDouble(), 356.5);
  EXPECT_DOUBLE_EQ(data["relBalance"].asDouble(), 340.0);
  EXPECT_FALSE(data["alert"].asBool());
  EXPECT_FALSE(data["autoEnd"].asBool());
  // The server time follows the moved lesson clock.
  EXPECT_EQ(SessionCall("GET", "/course/external/online/server-time", {}).json["data"].asInt64(),
            begin + 601);

  const Answer end = EndLesson(id, "0", "1");
  ASSERT_EQ(end.json["code"].asInt(), 0) << end.body;
  EXPECT_EQ(end.json["data"]["courseId"].asUInt64(), courseId);
  EXPECT_EQ(end.json["data"]["forceAppraise"].asInt(), 0);
  // Ending is not repeatable: a second end and a later check both answer 30005, so a lesson cannot
  // be billed twice.
  EXPECT_EQ(EndLesson(id).json["code"].asInt(), 30005);
  EXPECT_EQ(CheckLesson(id).json["code"].asInt(), 30005);

  const Json::Value state = LessonControl();
  ASSERT_EQ(state["lessons"].size(), 1u);
  const Json::Value& lesson = state["lessons"][0];
  EXPECT_TRUE(lesson["ended"].asBool());
  EXPECT_EQ(lesson["endBy"].asInt(), 1);
  EXPECT_FALSE(lesson["autoEnd"].asBool());
  EXPECT_EQ(lesson["gmtEnd"].asInt64(), 1700000000123LL);
  // The check sent after the end was refused and is not counted, which leaves one.
  EXPECT_EQ(lesson["checks"].asInt(), 1);
  EXPECT_EQ(lesson["channelName"].asString(), "room-7");
  // The bill left the student's account.
  const Answer account = SessionCall("GET", "/trade/external/account/rel", {{"peerId", "2001"}});
  EXPECT_DOUBLE_EQ(account.json["data"]["balance"].asDouble(), 340.0) << account.body;

  // The end reply's forceAppraise is the test's to choose.
  LessonControl("?action=appraise&value=1");
  // The same student can start again once the first lesson is over, and gets a new course id.
  const Answer second = StartLesson("2001");
  const std::string secondId = std::to_string(second.json["data"]["courseId"].asUInt64());
  EXPECT_NE(secondId, id);
  EXPECT_EQ(EndLesson(secondId).json["data"]["forceAppraise"].asInt(), 1);
}

TEST_F(LessonRoutesTest, BillingWarnsThenEndsAsTheBalanceRunsOut) {
  // 356.5 at 30 a minute lasts eleven whole minutes.
  ASSERT_EQ(SessionCall("PUT", "/im/external/tea-stu/price", {{"parentId", "2001"}, {"price", "30"}})
                .json["code"].asInt(), 0);
  const Answer start = StartLesson("2001");
  ASSERT_EQ(start.json["code"].asInt(), 0) << start.body;
  const std::string id = std::to_string(start.json["data"]["courseId"].asUInt64());
  // Begun minutes are billed in full. At 361 seconds the seventh minute has begun: 356.5 - 7 * 30
  // = 146.5, below the 150 that five minutes cost, so the alert is set. At 660 seconds eleven
  // minutes leave 26.5, less than one minute's 30, and autoEnd follows. At 900 seconds fifteen
  // minutes have cost 450 and the rest is negative.
  const struct {
    long long at;  // seconds into the lesson
    double relBalance;
    bool alert;
    bool autoEnd;
  } steps[] = {
      {0, 356.5, false, false},
      {60, 326.5, false, false},
      {360, 176.5, false, false},   // six minutes billed
      {361, 146.5, true, false},    // under five minutes left
      {660, 26.5, true, true},      // less than a minute's price left
      {900, -93.5, true, true},
  };
  long long at = 0;
  for (const auto& step : steps) {
    // The clock is moved by a distance, not set to a time, so the step is the difference from the
    // last position: from 360 to 361 it is 1.
    Advance(step.at - at);
    at = step.at;
    const Answer check = CheckLesson(id);
    ASSERT_EQ(check.json["code"].asInt(), 0) << check.body;
    EXPECT_DOUBLE_EQ(check.json["data"]["relBalance"].asDouble(), step.relBalance) << step.at;
    EXPECT_EQ(check.json["data"]["alert"].asBool(), step.alert) << step.at;
    EXPECT_EQ(check.json["data"]["autoEnd"].asBool(), step.autoEnd) << step.at;
  }
  // autoEnd in a check is advice to the client. The lesson stays open, and was still being checked
  // at 900 seconds, until the client ends it with its own autoEnd flag.
  EXPECT_EQ(EndLesson(id, "1").json["code"].asInt(), 0);
  EXPECT_TRUE(LessonControl()["lessons"][0]["autoEnd"].asBool());
}

TEST_F(LessonRoutesTest, TrialLessonCountsDownItsFreeTime) {
  // A student without money may take a trial lesson; its thirty minutes are free.
  const Answer start = StartLesson("2002", "trial-lesson");
  ASSERT_EQ(start.json["code"].asInt(), 0) << start.body;
  const std::string id = std::to_string(start.json["data"]["courseId"].asUInt64());
  // 30 minutes are 1800 seconds, so one second of free time is left. One second more and the check
  // answers -1010 with no data.
  Advance(1799);
  const Answer check = CheckLesson(id);
  ASSERT_EQ(check.json["code"].asInt(), 0) << check.body;
  EXPECT_EQ(check.json["data"]["remainTime"].asInt64(), 1);
  EXPECT_DOUBLE_EQ(check.json["data"]["cost"].asDouble(), 0.0);
  EXPECT_FALSE(check.json["data"]["autoEnd"].asBool());
  Advance(1);
  const Answer used = CheckLesson(id);
  EXPECT_EQ(used.json["code"].asInt(), -1010) << used.body;
  EXPECT_TRUE(used.json["data"].isNull());
  // The used-up time does not close the lesson by itself; the client still has to end it, and that
  // succeeds.
  EXPECT_EQ(EndLesson(id).json["code"].asInt(), 0);
}

TEST_F(LessonRoutesTest, LessonRequestsRefuseWhatTheServiceRefuses) {
  const struct {
    std::string parentId, type;
    int code;
  } starts[] = {
      {"9999", "balance", 30002},        // no account
      {"2002", "balance", -337},         // no money for a paid lesson
      {"2001", "free", 30001},           // unknown lesson type
      {"12x", "balance", 30001},         // not an id
      {"-2001", "balance", 30001},
  };
  for (const auto& c : starts)
    EXPECT_EQ(StartLesson(c.parentId, c.type).json["code"].asInt(), c.code) << c.parentId << " " << c.type;
  // A missing field is an HTTP 400, whereas a field with a bad value is an envelope code such as
  // 30001.
  EXPECT_EQ(SessionCall("POST", "/course/external/online/start", {{"parentId", "2001"}}).status, 400);

  EXPECT_EQ(CheckLesson("0").json["code"].asInt(), 30004);  // a check before any start
  EXPECT_EQ(CheckLesson("5000000001").json["code"].asInt(), 30004);
  EXPECT_EQ(EndLesson("5000000001").json["code"].asInt(), 30004);
  const std::string id = std::to_string(StartLesson("2001").json["data"]["courseId"].asUInt64());
  // "yes" is no valid autoEnd and "2" no valid endBy. The values are checked before the lesson is
  // touched, as the state below shows.
  EXPECT_EQ(EndLesson(id, "yes").json["code"].asInt(), 30001);
  EXPECT_EQ(EndLesson(id, "0", "2").json["code"].asInt(), 30001);
  EXPECT_FALSE(LessonControl()["lessons"][0]["ended"].asBool());  // refused ends end nothing

  // Without the teacher's session nothing happens.
  Outgoing unsigned_ = Sign("GET", "/course/external/online/check", {{"courseId", id}});
  // Signed as GET for the query form and sent as PUT, as SessionCall does, but without AddSession,
  // so only the session is missing.
  EXPECT_EQ(Send("PUT", unsigned_).status, 401);
}

TEST_F(LessonRoutesTest, ScriptedCheckCodesAnswerInOrderBeforeTheBill) {
  const std::string id = std::to_string(StartLesson("2001").json["data"]["courseId"].asUInt64());
  EXPECT_EQ(LessonControl("?action=script&codes=-337,-207,0,-1012,-1010")["scriptedCodes"].asInt(), 5);
  // A scripted code replaces the answer of one check and is then used up. The 0 in the middle
  // stands for a normal answer, the only one here that carries data.
  for (int code : {-337, -207, 0, -1012, -1010}) {
    const Answer check = CheckLesson(id);
    EXPECT_EQ(check.json["code"].asInt(), code) << check.body;
    EXPECT_EQ(check.json["data"].isObject(), code == 0) << code;
  }
  EXPECT_EQ(CheckLesson(id).json["code"].asInt(), 0);  // the script is used up
  // "clear" forgets what is scripted.
  LessonControl("?action=script&codes=-1012");
  LessonControl("?action=clear");
  EXPECT_EQ(CheckLesson(id).json["code"].asInt(), 0);

  // A bad action is refused with 400: a code that cannot be scripted, an empty list, an empty
  // entry between commas, a negative step, a number with a letter behind it, and an unknown
  // action.
  for (const char* bad : {"?action=script&codes=-5", "?action=script&codes=", "?action=script&codes=0,,0",
                          "?action=advance&seconds=-1", "?action=advance&seconds=9x", "?action=jump"})
    LessonControl(bad, 400);
  // A reset forgets lessons, scripts and the moved clock.
  LessonControl("?action=script&codes=-337");
  Advance(100);
  ASSERT_TRUE(g_service->Reset());
  // Read after the reset: the lesson started above, the script just set and the 100 seconds must
  // all be gone, and the clock runs again.
  const Json::Value state = LessonControl();
  EXPECT_EQ(state["lessons"].size(), 0u);
  EXPECT_EQ(state["scriptedCodes"].asInt(), 0);
  EXPECT_EQ(state["clockOffset"].asInt(), 0);
  EXPECT_FALSE(state["clockPinned"].asBool());
}

}  // namespace

// ---- The chat's requests, answered from the demo teacher's IM world ---------------

TEST_F(ServiceDoubleTest, ProfilesAreAnsweredForKnownAccountsInTheOrderAsked) {
  const Answer one = SessionCall("GET", "/member/external/clients/list", {{"accIds", "kmvstu2001"}});
  ASSERT_EQ(one.json["code"].asInt(), 0) << one.body;
  ASSERT_EQ(one.json["data"].size(), 1u);
  const Json::Value& p = one.json["data"][0];
  EXPECT_EQ(p["accId"].asString(), "kmvstu2001");
  EXPECT_EQ(p["userId"].asInt64(), 2001);
  EXPECT_EQ(p["name"].asString(), "林小雨");
  EXPECT_EQ(p["portraitUrl"].asString(), g_service->BaseUrl() + "/files/portrait.png");

  const Answer some = SessionCall("GET", "/member/external/clients/list",
                                  {{"accIds", "kmvstu2002,nobody,kmvstu2001"}});
  // "nobody" is left out without an error, so two profiles answer three ids. A client must match
  // them by accId and not by position.
  ASSERT_EQ(some.json["data"].size(), 2u) << some.body;
  EXPECT_EQ(some.json["data"][0]["accId"].asString(), "kmvstu2002");
  EXPECT_EQ(some.json["data"][1]["accId"].asString(), "kmvstu2001");

  std::string many;
  // The loop runs from 0 to 100 and so makes 101 ids, too many for one request although they are
  // all the same. The other refused text, a lone comma, names no account at all.
  for (int i = 0; i <= 100; ++i) many += (i ? "," : "") + std::string("kmvstu2001");
  for (const std::string& asked : {std::string(","), many})
    EXPECT_EQ(SessionCall("GET", "/member/external/clients/list", {{"accIds", asked}})
                  .json["code"].asInt(), 30001) << asked.substr(0, 20);
  EXPECT_EQ(SessionCall("GET", "/member/external/clients/list", {}).status, 400);
  Outgoing anonymous = Sign("GET", "/member/external/clients/list", {{"accIds", "kmvstu2001"}});
  EXPECT_EQ(Send("GET", anonymous).status, 401);
}

TEST_F(ServiceDoubleTest, RosterAnswersTheTeachersOwnStudents) {
  // The client sends the JSON array escaped; it is signed as it travels.
  const Answer roster = SessionCall("GET", "/im/external/tea-stu/my-student/accid",
                                    {{"accids", "%5B%22kmvstu2003%22%2C%22other%22%5D"}});
  // Decoded, the array is ["kmvstu2003","other"]. The second is not among the teacher's students
  // and is left out, so one entry comes back.
  ASSERT_EQ(roster.json["code"].asInt(), 0) << roster.body;
  ASSERT_EQ(roster.json["data"].size(), 1u);
  const Json::Value& s = roster.json["data"][0];
  EXPECT_EQ(s["accId"].asString(), "kmvstu2003");
  EXPECT_EQ(s["id"].asInt64(), 2003);
  EXPECT_EQ(s["nickName"].asString(), "王梓涵");
  EXPECT_EQ(s["currentStatus"].asInt(), 0);
  // The refused forms are plain text that is not JSON, then the escaped [1], [] and {}: an array
  // of numbers, an empty array and an object.
  for (const char* bad : {"kmvstu2003", "%5B1%5D", "%5B%5D", "%7B%7D"})
    EXPECT_EQ(SessionCall("GET", "/im/external/tea-stu/my-student/accid", {{"accids", bad}})
                  .json["code"].asInt(), 30001) << bad;
}

// Every route tells the same story of a demo class course: its team's dates (asked by
// the chat and by my students), its students (the team's members, each with a province
// the content items name) and its classroom's title.
TEST_F(ServiceDoubleTest, ClassCourseItemOfEachDemoGroup) {
  // The double's own course data is the yardstick; the routes below are compared with it and not
  // with dates written here.
  const Json::Value world = ParseJson(g_service->Fetch("GET", "/__test/class_course").body);
  // Returns a null value when no course has the id. The isObject assertion below catches that
  // before any date is compared.
  auto course = [&world](long long id) {
    for (const Json::Value& c : world["courses"])
      if (c["courseId"].asInt64() == id) return c;
    return Json::Value();
  };
  Json::Value provinces;
  {
    const Answer items = SessionCall("GET", "/member/external/common-member/content-item/type",
                                     {{"type", "1"}});
    // Maps each province id to its content, so the students' provinceId values can be looked up as
    // names further down.
    for (const Json::Value& item : items.json["data"]) provinces[item["id"].asString()] = item["content"];
  }
  const struct {
    std::string tid;
    int code;
    long long courseId;
    std::vector<std::string> members;
  } cases[] = {
      {"31001", 0, 880001, {"2001", "2002", "2003"}},
      {"31002", 0, 880002, {"2004", "2005"}},
      {"99999", 30004, 0, {}},
      {"", 30004, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tid);
    const Answer a = SessionCall("GET", "/class/external/course_plan/item_id/" + c.tid, {});
    ASSERT_EQ(a.json["code"].asInt(), c.code) << a.body;
    // The unknown team and the empty id end here: a refusal has no course to compare.
    if (c.code != 0) continue;
    const Json::Value plan = course(c.courseId);
    ASSERT_TRUE(plan.isObject());
    const Json::Value& view = a.json["data"]["classCourseView"];
    EXPECT_EQ(view["courseId"].asInt64(), c.courseId);
    EXPECT_EQ(view["startTime"].asInt64(), plan["start"].asInt64());
    EXPECT_EQ(view["endTime"].asInt64(), plan["end"].asInt64());
    // This route takes a list, so the single team is sent as a JSON array, such as [31001]. The
    // brackets are hashed and sent as they are.
    const Answer groups = SessionCall("GET", "/class/external/course_plan/item_ids/",
                                      {{"itemIds", "[" + c.tid + "]"}});
    ASSERT_EQ(groups.json["data"].size(), 1u) << groups.body;
    EXPECT_EQ(groups.json["data"][0]["startTime"].asInt64(), plan["start"].asInt64());
    EXPECT_EQ(groups.json["data"][0]["endTime"].asInt64(), plan["end"].asInt64());
    EXPECT_EQ(groups.json["data"][0]["scholarName"].asString(), plan["title"].asString());

    const Answer intent = SessionCall(
        "GET", "/class/external/course_plan/intent_list/" + std::to_string(c.courseId), {});
    std::vector<std::string> students;
    for (const Json::Value& s : intent.json["data"]["intentStuViewList"]) {
      students.push_back(s["accid"].asString());
      EXPECT_TRUE(provinces.isMember(s["provinceId"].asString()))
          << s["name"].asString() << " province " << s["provinceId"].asString();
    }
    // Compares whole vectors, so the order of the students counts as well as who they are.
    EXPECT_EQ(students, c.members);
    EXPECT_EQ(intent.json["data"]["teamId"].asString(), c.tid);

    // A POST without fields has an empty body, which Sign leaves out of the hashed list; ts and
    // sign still go in the query.
    const Answer room = SessionCall(
        "POST", "/class/external/class_room/enter/course/" + std::to_string(c.courseId), {});
    ASSERT_EQ(room.json["code"].asInt(), 0) << room.body;
    EXPECT_EQ(room.json["data"]["title"].asString(), plan["title"].asString());
  }
}

// The demo courses meet when their names say, on the local calendar the client shows:
// "周六上午" on Saturday mornings (but for the make-up lesson due now, which lets a
// newcomer open its classroom), "寒假" in January and February, "秋季" from September to
// November. No demo lesson starts at night, and a course's lessons follow one another.
TEST_F(ServiceDoubleTest, DemoCoursesMeetWhenTheirNamesSay) {
  const long long now = static_cast<long long>(std::time(nullptr));
  const struct {
    long long id;
    const char* title;
    int weekday;              // 0 Sunday; -1 any
    std::vector<int> months;  // empty: any
    int lastHour;             // the latest hour a lesson starts in
    int makeUps;
  } cases[] = {
      {880001, "围棋启蒙班（周六上午）", 6, {}, 11, 1},
      {880002, "国际象棋提高班", -1, {}, 20, 0},
      {880003, "围棋入门班（寒假）", -1, {1, 2}, 20, 0},
      {880004, "象棋残局专项", -1, {}, 20, 0},
      {880005, "围棋中级班（秋季）", -1, {9, 10, 11}, 20, 0},
      {880006, "国际象棋入门", -1, {}, 20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const Answer a = SessionCall("GET", "/class/external/course_plan/" + std::to_string(c.id), {});
    ASSERT_EQ(a.json["code"].asInt(), 0) << a.body;
    EXPECT_EQ(a.json["data"]["classCourseView"]["title"].asString(), c.title);
    const Json::Value& lessons = a.json["data"]["itemList"];
    ASSERT_GE(lessons.size(), 6u);
    int makeUps = 0;
    // Zero lies before any lesson, so the first comparison passes. Make-up lessons update it too,
    // so they take part in the check that lessons do not overlap.
    long long lastEnd = 0;
    for (const Json::Value& lesson : lessons) {
      const long long start = lesson["startTime"].asInt64();
      SCOPED_TRACE(lesson["title"].asString());
      EXPECT_GE(start, lastEnd) << "after the lesson before";
      lastEnd = lesson["endTime"].asInt64();
      if (lesson["title"].asString().find("补课") != std::string::npos) {
        ++makeUps;
        // The make-up lesson should have begun about two minutes ago. The tolerance of 60 seconds
        // allows a start between 180 and 60 seconds before now.
        EXPECT_LE(std::llabs(start + 120 - now), 60) << "the make-up lesson is due now";
        // Such a lesson follows the present moment and may fall on any weekday, month or hour, so
        // the calendar checks below do not apply to it.
        continue;
      }
      const std::time_t t = static_cast<std::time_t>(start);
      std::tm local{};
      // Hours, weekdays and months are judged in this process's time zone, so the double must lay
      // out its lessons in the same one.
      localtime_r(&t, &local);
      EXPECT_GE(local.tm_hour, 8);
      EXPECT_LE(local.tm_hour, c.lastHour);
      if (c.weekday >= 0) {
        EXPECT_EQ(local.tm_wday, c.weekday);
      }
      if (!c.months.empty()) {
        // tm_mon counts from 0, so 1 is added to compare it with the table, where January is 1.
        EXPECT_NE(std::find(c.months.begin(), c.months.end(), local.tm_mon + 1), c.months.end())
            << "month " << local.tm_mon + 1;
      }
    }
    EXPECT_EQ(makeUps, c.makeUps);
  }
}

TEST_F(ServiceDoubleTest, ChatStartIsKeptForTheTeachersStudents) {
  const struct {
    const char* uid;
    const char* type;
    int code;
  } cases[] = {
      {"2001", "0", 0}, {"9999", "0", 30002}, {"2001", "1", 30001}, {"20x1", "0", 30001},
      {"2004", "0", 0},
  };
  // The bad rows are an unknown student, another peer type and an id with a letter in it. They
  // stand between the two good ones, so a refused request that left a trace would show in the
  // list.
  for (const auto& c : cases)
    EXPECT_EQ(SessionCall("POST", "/im/external/chat/start", {{"peerUid", c.uid}, {"peerType", c.type}})
                  .json["code"].asInt(), c.code) << c.uid << "/" << c.type;
  auto state = g_service->Fetch("GET", "/__test/im");
  const Json::Value chats = ParseJson(state.body)["chats"];
  // Only the two accepted requests are kept, in the order they were sent.
  ASSERT_EQ(chats.size(), 2u) << state.body;
  EXPECT_EQ(chats[0]["peerUid"].asString(), "2001");
  EXPECT_EQ(chats[1]["peerUid"].asString(), "2004");
  ASSERT_TRUE(g_service->Reset());
  // The chats belong to the state that a reset clears, so no test sees those of another.
  EXPECT_EQ(ParseJson(g_service->Fetch("GET", "/__test/im").body)["chats"].size(), 0u);
}
