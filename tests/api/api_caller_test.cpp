/*
 * Drives ApiCaller against a local HTTPS server and checks both ends: the raw request that arrived
 * and the ApiResult the callback received. A test typically passes a ResultSink's callback, blocks
 * in Wait, then takes the recorded request from Seen. Expected signatures are recomputed here from
 * the secret, the path, the values or body, and the ts that was sent. Parameter maps are in-out
 * arguments: GET, PUT and DELETE with a relative path write ts and sign into them, while form
 * posts put those two in the URL alone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <regex>

#include "api/api_meta_types.h"
#include "api/endpoint_table.h"
#include "api/log_capture.h"
#include "api/loopback_fixture.h"
#include "api/request_signing.h"
#include "api/result_relay.h"
#include "api/sign_out.h"
#include "base/utf_util.h"
#include "base/config_map.h"
#include "common/log_record.h"
#include "support/test_env.h"

namespace {

// Builds the text to be hashed: the pieces are sorted as plain strings and joined without a
// separator, so callers may list them in any order. For instance "7", "a_b" and "/s" give
// "/s7a_b", since '/' sorts before digits and digits before letters.
std::string SortedJoin(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  std::string joined;
  for (const auto& t : texts) joined += t;
  return joined;
}

class ApiCallerTest : public LoopbackTest {
 protected:
  // The request the server saw, after waiting for it.
  RawRequest Seen(size_t index = 0) {
    // The index counts from zero, so request 1 needs two arrivals. A timeout only records a
    // failure and carries on, which is why the size is checked again below and an empty request is
    // returned instead of reading past the end.
    EXPECT_TRUE(server_->WaitForRequests(index + 1, std::chrono::seconds(10)));
    const auto all = server_->Requests();
    return all.size() > index ? all[index] : RawRequest();
  }
  static std::string Secret() { return GetApiSettings().signSecret; }
  // Header lines the client itself chose, in wire order.
  static std::vector<std::string> OwnLines(const RawRequest& r) {
    std::vector<std::string> lines;
    for (const auto& line : r.headerLines) {
      const std::string name = line.substr(0, line.find(':'));
      // These four are left out so that tests can compare the remaining lines as an exact ordered
      // list.
      if (name != "Host" && name != "User-Agent" && name != "Content-Length" &&
          name != "Accept-Encoding")
        lines.push_back(line);
    }
    return lines;
  }
  static std::map<std::string, std::string> QueryMap(const std::string& query) {
    std::map<std::string, std::string> map;
    // A name needs at least one character but a value may be empty. Nothing is unescaped, so
    // "a+b%26c" comes back exactly as it was on the wire, and a repeated name keeps its last
    // value.
    std::regex pair("([^&=]+)=([^&]*)");
    for (auto it = std::sregex_iterator(query.begin(), query.end(), pair);
         it != std::sregex_iterator(); ++it)
      map[(*it)[1]] = (*it)[2];
    return map;
  }
  std::string Base() { return "https://127.0.0.1:" + std::to_string(server_->port()); }
};

TEST_F(ApiCallerTest, GetSignsTheQueryAndSendsTheHeaders) {
  ResultSink sink;
  // Listed name first, yet the query below expects id first: parameters go out in key order.
  ApiParams params{{"name", "a_b"}, {"id", "7"}};
  ApiCaller().AsyncGet("/member/external/x", params, sink.Callback(), false);
  EXPECT_TRUE(sink.Wait().IsSuccess());
  const RawRequest r = Seen();
  EXPECT_EQ(r.method, "GET");
  const std::string ts = params["ts"];
  const std::string sign = params["sign"];
  EXPECT_EQ(params.size(), 4u);
  EXPECT_EQ(r.target, "/member/external/x?id=7&name=a_b&sign=" + sign + "&ts=" + ts);
  // Only the values are signed, not the parameter names: the hash covers the secret, the path,
  // "7", "a_b" and ts.
  EXPECT_EQ(sign, Md5Hex(SortedJoin({Secret(), "/member/external/x", "7", "a_b", ts})));
  EXPECT_EQ(OwnLines(r), (std::vector<std::string>{"Accept: */*", "zr-nonce: " + ts,
                                                  "zr-sign: " + sign, "zr-access-key: vlmt"}));
  EXPECT_EQ(r.Header("User-Agent").value_or(""), BuildUserAgent());
  EXPECT_EQ(r.body, "");
}

TEST_F(ApiCallerTest, GetEscapesValuesBeforeSigning) {
  ResultSink sink;
  ApiParams params{{"q", "a b&c"}};
  // The last argument asks for escaping; the space becomes '+' and '&' becomes "%26".
  ApiCaller().AsyncGet(PATH_CLIENTS_LIST, params, sink.Callback(), true);
  sink.Wait();
  EXPECT_EQ(params["q"], "a+b%26c") << "the caller's map holds the escaped value";
  const RawRequest r = Seen();
  EXPECT_EQ(QueryMap(r.Query())["q"], "a+b%26c");
  // The hash is taken over the escaped text, the same form as on the wire; signing "a b&c" instead
  // would give another value.
  EXPECT_EQ(params["sign"],
            Md5Hex(SortedJoin({Secret(), PATH_CLIENTS_LIST, "a+b%26c", params["ts"]})));
}

TEST_F(ApiCallerTest, EmptyGetCarriesSignThenTs) {
  ResultSink sink;
  ApiParams params;
  ApiCaller().AsyncGet(PATH_TEACHER_DETAIL, params, sink.Callback(), false);
  sink.Wait();
  EXPECT_EQ(Seen().Query(), "sign=" + params["sign"] + "&ts=" + params["ts"]);
}

TEST_F(ApiCallerTest, LoginValuesTravelAsHeaders) {
  SetLoginToken("T-1");
  SetAuthValue("A-1");
  SetCookieValue("C-1");
  ResultSink sink;
  ApiParams params;
  ApiCaller().AsyncGet(PATH_TEACHER_DETAIL, params, sink.Callback(), false);
  sink.Wait();
  const auto lines = OwnLines(Seen());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Accept: */*");
  EXPECT_EQ(lines[1], "auth: A-1");
  EXPECT_EQ(lines[2], "token: T-1");
  // The cookie value set above must not show up as a Cookie line on this request.
  for (const auto& line : lines) EXPECT_EQ(line.find("Cookie"), std::string::npos);
}

TEST_F(ApiCallerTest, AbsoluteUrlIsSentUnsigned) {
  ResultSink sink;
  ApiParams params{{"a", "1"}};
  ApiCaller().AsyncGet(Base() + "/config/x", params, sink.Callback(), false);
  sink.Wait();
  const RawRequest r = Seen();
  // The parameter still joins the query, but without ts and sign. The nonce and sign headers are
  // gone too; of the zr- lines only the access key remains.
  EXPECT_EQ(r.target, "/config/x?a=1");
  EXPECT_EQ(OwnLines(r), (std::vector<std::string>{"Accept: */*", "zr-access-key: vlmt"}));
  EXPECT_EQ(params.size(), 1u);

  ApiParams putParams{{"a", "1"}};
  ResultSink putSink;
  ApiCaller().AsyncPut(Base() + "/config/y", putParams, putSink.Callback(), false);
  putSink.Wait();
  EXPECT_EQ(Seen(1).target, "/config/y") << "PUT to a whole URL drops its parameters";
  // operator[] inserts a missing key with an empty value, so this holds when no ts was written.
  EXPECT_EQ(putParams["ts"], "");
}

TEST_F(ApiCallerTest, PostSignsBodyAndTimeStamp) {
  ResultSink sink;
  ApiParams params{{"mobile", "13800000000"}, {"domainCode", DOMAIN_CODE}, {"password", "p w"}};
  ApiCaller().AsyncPost(PATH_TEACHER_LOGIN, params, sink.Callback(), false);
  sink.Wait();
  const RawRequest r = Seen();
  EXPECT_EQ(r.method, "POST");
  // Form fields go in key order, and with escaping off the space in the password stays a raw
  // space.
  EXPECT_EQ(r.body, "domainCode=1&mobile=13800000000&password=p w");
  const auto query = QueryMap(r.Query());
  ASSERT_EQ(r.Query().rfind("ts=", 0), 0u) << "ts comes first: " << r.Query();
  // The whole body enters the hash as one piece, unlike a GET, where the values are separate
  // pieces. at() throws on a missing key, so an absent sign fails the test.
  EXPECT_EQ(query.at("sign"), Md5Hex(SortedJoin({Secret(), PATH_TEACHER_LOGIN, r.body, query.at("ts")})));
  EXPECT_EQ(OwnLines(r), (std::vector<std::string>{
                             "Accept: */*", "zr-nonce: " + query.at("ts"),
                             "zr-sign: " + query.at("sign"), "zr-access-key: vlmt",
                             "Content-Type: application/x-www-form-urlencoded"}));
  EXPECT_EQ(params.size(), 3u) << "the form map gains no ts or sign";
}

TEST_F(ApiCallerTest, JsonKindsCarryTheirBodyAndContentType) {
  struct Case {
    const char* method;
    std::function<void(ApiCaller&, const std::string&, const ApiResultCallback&)> send;
  };
  // Holds a non-ASCII character, so the body comparison also shows that the UTF-8 bytes arrive
  // unchanged.
  const std::string json = R"({"name":"局","n":1})";
  const Case cases[] = {
      {"POST", [](ApiCaller& c, const std::string& j, const ApiResultCallback& cb) {
         c.AsyncPostJson(PATH_USER_RESOURCES, j, cb, false);
       }},
      {"PUT", [](ApiCaller& c, const std::string& j, const ApiResultCallback& cb) {
         c.AsyncPutJson(PATH_USER_RESOURCES, j, cb, false);
       }},
      {"DELETE", [](ApiCaller& c, const std::string& j, const ApiResultCallback& cb) {
         c.AsyncDeleteJson(PATH_USER_RESOURCES, j, cb, false);
       }},
  };
  size_t index = 0;
  for (const auto& c : cases) {
    ResultSink sink;
    ApiCaller caller;
    c.send(caller, json, sink.Callback());
    EXPECT_TRUE(sink.Wait().IsSuccess()) << c.method;
    const RawRequest r = Seen(index++);
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.body, json);
    const auto query = QueryMap(r.Query());
    EXPECT_EQ(query.at("sign"),
              Md5Hex(SortedJoin({Secret(), PATH_USER_RESOURCES, json, query.at("ts")})));
    // For JSON the content type comes straight after Accept and has no space after its colon; in
    // form posts it is the last line and has one. The comparison is exact in text and order.
    EXPECT_EQ(OwnLines(r), (std::vector<std::string>{
                               "Accept: */*", "Content-Type:application/json;charset=UTF-8",
                               "zr-nonce: " + query.at("ts"), "zr-sign: " + query.at("sign"),
                               "zr-access-key: vlmt"}))
        << c.method;
  }
}

TEST_F(ApiCallerTest, PutAndDeleteSignTheQueryAndSendNoBody) {
  ResultSink putSink, deleteSink;
  ApiParams putParams{{"price", "100"}};
  ApiCaller().AsyncPut(PATH_STUDENT_PRICE, putParams, putSink.Callback(), false);
  putSink.Wait();
  ApiParams deleteParams{{"id", "9"}};
  ApiCaller().AsyncDelete(PATH_MY_STUDENT, deleteParams, deleteSink.Callback(), false);
  deleteSink.Wait();
  const RawRequest put = Seen(0);
  const RawRequest del = Seen(1);
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.body, "");
  EXPECT_EQ(put.target, PATH_STUDENT_PRICE + "?price=100&sign=" + putParams["sign"] + "&ts=" +
                            putParams["ts"]);
  EXPECT_EQ(del.method, "DELETE");
  EXPECT_EQ(del.Path(), "/im/external/tea-stu/my-sudent");
  EXPECT_EQ(deleteParams["sign"],
            Md5Hex(SortedJoin({Secret(), PATH_MY_STUDENT, "9", deleteParams["ts"]})));
  // With no body there is no content type line, so the access key comes last.
  EXPECT_EQ(OwnLines(del).back(), "zr-access-key: vlmt");
}

TEST_F(ApiCallerTest, CaptchaPostAddsItsHeaders) {
  ResultSink sink;
  ApiParams captcha{{"gt-challenge", "c1"}, {"gt-validate", "v1"}, {"gt-seccode", "s1"}};
  ApiParams params{{"mobile", "1"}};
  ApiCaller().AsyncPostWithCaptcha(captcha, PATH_SEND_VERIFY_CODE, params, sink.Callback(), false);
  sink.Wait();
  // The captcha lines are expected as challenge, validate, seccode, which is not key order, and
  // gt-id gets no line. The nonce is cut from the query by position: in "ts=123&sign=x" the value
  // starts at 3 and the '&' is at 6, so 6 - 3 = 3 characters are taken.
  const auto lines = OwnLines(Seen());
  // libcurl adds its own form content type after the caller's lines.
  EXPECT_EQ(lines, (std::vector<std::string>{"Accept: */*", "zr-nonce: " + Seen().Query().substr(3, Seen().Query().find('&') - 3),
                                             "zr-sign: " + QueryMap(Seen().Query())["sign"],
                                             "zr-access-key: vlmt", "gt-challenge: c1",
                                             "gt-validate: v1", "gt-seccode: s1",
                                             "Content-Type: application/x-www-form-urlencoded"}));
  // Must come before the operator[] lookup below, which would itself insert the key.
  EXPECT_EQ(captcha.count("gt-id"), 1u);
  EXPECT_EQ(captcha["gt-id"], "");
}

TEST_F(ApiCallerTest, EnvelopeOutcomes) {
  struct Case {
    int status;
    std::string body;
    int code;
    std::string msg;
    bool success;
  };
  // The code is read from the JSON body, also when it is text such as "10011". A body that is not
  // JSON, or is cut short, gives -1 with one message, and an empty body gives -1 with the
  // connection failure message. An object without a code reads as 0 and so as success.
  const Case cases[] = {
      {200, R"({"code":0,"msg":"ok","data":{"v":5}})", 0, "ok", true},
      {401, R"({"code":401,"msg":"请重新登录"})", 401, "请重新登录", false},
      {200, R"({"code":"10011","msg":"x"})", 10011, "x", false},
      {502, "<html>Bad Gateway</html>", -1, "服务器未响应", false},
      {200, R"({"code":0,"da)", -1, "服务器未响应", false},
      {200, "", -1, "连接服务器失败", false},
      {200, "{}", 0, "", true},
  };
  for (const auto& c : cases) {
    server_->SetHandler([&](const RawRequest&) { return RawReply{c.status, c.body}; });
    ResultSink sink;
    ApiParams params;
    ApiCaller().AsyncGet(PATH_TEACHER_DETAIL, params, sink.Callback(), false);
    const ApiResult r = sink.Wait();
    EXPECT_EQ(r.GetCode(), c.code) << c.body;
    EXPECT_EQ(r.GetMsg(), c.msg) << c.body;
    EXPECT_EQ(r.IsSuccess(), c.success) << c.body;
  }
}

TEST_F(ApiCallerTest, TransportFailuresReachTheCallback) {
  LogCapture log;
  SetApiPort(ClosedPort());
  ResultSink refused;
  ApiParams params;
  ApiCaller().AsyncPost(PATH_TEACHER_LOGOUT, params, refused.Callback(), false);
  const ApiResult r = refused.Wait();
  EXPECT_EQ(r.GetCode(), -1);
  EXPECT_EQ(r.GetMsg(), "连接服务器失败");
  EXPECT_FALSE(r.IsParsed());
  EXPECT_TRUE(log.Starting(L"aysnc").empty()) << "no reply, no result line";

  // A certificate nobody trusts is no reply either.
  SetApiPort(server_->port());
  CHttpClient::SetCaFile("");
  ResultSink untrusted;
  ApiParams params2;
  ApiCaller().AsyncGet(PATH_TEACHER_DETAIL, params2, untrusted.Callback(), false);
  EXPECT_EQ(untrusted.Wait().GetMsg(), "连接服务器失败");
  // The TLS handshake fails before any HTTP request is sent, so the server has nothing to record.
  EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(ApiCallerTest, ResultLinesNameFamilyAndUrl) {
  LogCapture log;
  ResultSink a, b, c;
  ApiParams p1, p2, p3;
  ApiCaller().AsyncPost(PATH_DEMAND_PICK, p1, a.Callback(), false);
  a.Wait();
  ApiCaller().AsyncGet("/demand/list/x", p2, b.Callback(), false);
  b.Wait();
  // A nonzero code makes the third result a failure, whose line carries the body, while a success
  // writes only "ok".
  server_->SetHandler([](const RawRequest&) { return RawReply{200, R"({"code":3})"}; });
  ApiCaller().AsyncPut(PATH_ONLINE_END, p3, c.Callback(), false);
  c.Wait();
  const auto lines = log.Starting(L"aysnc");
  ASSERT_EQ(lines.size(), 2u) << "a successful demand-list GET writes no line";
  EXPECT_EQ(lines[0].level, api_log::kMsg);
  EXPECT_EQ(lines[0].source, "api_caller");
  // Ends at "?ts=" because the time stamp value is not known here; a POST puts ts first.
  const std::string postUrl = Base() + PATH_DEMAND_PICK + "?ts=";
  EXPECT_EQ(lines[0].message.rfind(L"aysnc post api " + UTF8ToUTF16(postUrl), 0), 0u);
  EXPECT_NE(lines[0].message.find(L" result ok"), std::wstring::npos);
  // A PUT is logged under the get family; its line is told apart by the URL.
  EXPECT_EQ(lines[1].message.rfind(L"aysnc get api " + UTF8ToUTF16(Base() + PATH_ONLINE_END), 0), 0u);
  EXPECT_NE(lines[1].message.find(L" result {\"code\":3}"), std::wstring::npos);
}

// A large error page is logged as a bounded prefix and its size, never whole.
TEST_F(ApiCallerTest, LargeRepliesAreLoggedAsAPrefixAndTheirSize) {
  // 2 << 20 is 2,097,152, and the two tags add 6 and 7, so the page is 2,097,165 bytes.
  const std::string page = "<html>" + std::string(2 << 20, 'e') + "</html>";
  server_->SetHandler([&](const RawRequest&) { return RawReply{502, page, "text/html"}; });
  LogCapture log;
  ResultSink sink;
  ApiParams params;
  ApiCaller().AsyncGet(PATH_TEACHER_DETAIL, params, sink.Callback(), false);
  EXPECT_EQ(sink.Wait().GetMsg(), "服务器未响应");
  ApiParams syncParams;
  ApiResult syncResult;
  ApiCaller caller;
  EXPECT_EQ(caller.SyncRequest("/s", syncParams, syncResult), "服务器未响应");
  EXPECT_EQ(caller.response.size(), page.size()) << "the blocking request keeps the body";

  const std::wstring size = L"(" + std::to_wstring(page.size()) + L" bytes)";
  int withBody = 0;
  for (const auto& line : log.Lines()) {
    EXPECT_LT(line.message.size(), 2000u) << line.source;
    if (line.message.find(L"<html>eee") == std::wstring::npos) continue;
    ++withBody;
    EXPECT_NE(line.message.find(size), std::wstring::npos) << line.source;
  }
  EXPECT_EQ(withBody, 4) << "parse failure and result line of each request";

  // Short bodies are logged whole, as before; a cut never splits a character.
  EXPECT_EQ(api_log::Excerpt(std::string("{\"code\":3}\0tail", 16)), L"{\"code\":3}");
  // The three-byte character fills bytes 1024 to 1026, so a cut after 1024 would split it; the
  // excerpt backs up to 1023. The size in the note is that of the full input: 1023 + 3 + 1 = 1027.
  const std::wstring cut = api_log::Excerpt(std::string(1023, 'a') + "局" + "b");
  EXPECT_EQ(cut, std::wstring(1023, L'a') + L"... (1027 bytes)");

  // Every argument a line fills in is bounded, also one its caller forgot to cut.
  EXPECT_EQ(api_log::Fill(L"{0}|{1}", {std::wstring(1 << 20, L'x'), L"y"}),
            std::wstring(kLogArgumentMaxUnits, L'x') + L"... (1048576 chars)|y");
}

// A reply past the limit is no reply: the caller hears of a failure.
TEST_F(ApiCallerTest, OversizeReplyIsAFailure) {
  CHttpClient::GetInstance().SetReplyLimit(1 << 20);  // 32 MiB in use
  server_->SetHandler([](const RawRequest&) {
    // One byte more than the limit once unpacked. Gzip shrinks a run of zeros to a small fraction,
    // so this trips the limit only if unpacked bytes are counted.
    return RawReply{200, GzipOfZeros((1 << 20) + 1), "application/json", {"Content-Encoding: gzip"}};
  });
  LogCapture log;
  ResultSink sink;
  ApiParams params{{"price", "1"}};
  ApiCaller().AsyncPut(PATH_STUDENT_PRICE, params, sink.Callback(), false);
  const ApiResult r = sink.Wait();
  // The client instance is shared, so the small limit must not outlast this request.
  CHttpClient::GetInstance().SetReplyLimit(0);
  EXPECT_EQ(r.GetCode(), -1);
  EXPECT_FALSE(r.IsSuccess());
  bool logged = false;
  for (const auto& line : log.Lines())
    logged = logged || (line.source == "HttpsClient" && line.message.find(L"reply over") == 0);
  EXPECT_TRUE(logged);
}

TEST_F(ApiCallerTest, AnalyticsReportIsSignedTwice) {
  SetKeyConfig("BURIALPOINT_SECRET_KEY", "k123");
  SetLoginToken("T");
  SetAuthValue("A");
  ResultSink sink;
  ApiParams params{{"source", "pc"}, {"event_name", "TeaImLaunch"}, {"timestamp", "1"}};
  const int64_t before = time(nullptr);
  ApiCaller().ReportBurialPoint(PATH_ANALYSIS_REPORT, params, sink.Callback());
  sink.Wait();
  const RawRequest r = Seen();
  const std::string q = "event_name=TeaImLaunch&source=pc&timestamp=" + params["timestamp"];
  EXPECT_GE(std::stoll(params["timestamp"]), before) << "a given timestamp is replaced";
  // The inner signature hashes the form text with the key appended, but the body carries only the
  // hash; the next check makes sure the key itself stays out.
  EXPECT_EQ(r.body, q + "&signature=" + Md5Hex(q + "&secret_key=k123"));
  EXPECT_EQ(r.body.find("k123"), std::string::npos);
  EXPECT_EQ(r.Path(), "/analysis/external/report/kmv");
  const auto query = QueryMap(r.Query());
  // The outer signature covers the body with the inner one already in it, so the inner one has to
  // be made first.
  EXPECT_EQ(query.at("sign"),
            Md5Hex(SortedJoin({Secret(), PATH_ANALYSIS_REPORT, r.body, query.at("ts")})));
  // An auth value is set above, but this report carries only the token.
  EXPECT_EQ(OwnLines(r), (std::vector<std::string>{
                             "Accept: */*", "token: T", "zr-nonce: " + query.at("ts"),
                             "zr-sign: " + query.at("sign"), "zr-access-key: vlmt",
                             "Content-Type: application/x-www-form-urlencoded"}));
  SetKeyConfig("BURIALPOINT_SECRET_KEY", "");
}

TEST_F(ApiCallerTest, SignOutPostsAnEmptyForm) {
  SetLoginToken("T");
  PostTeacherLogout();
  PostTeacherLogout();
  // Sign-out hands back no result to wait for, so the server's count is awaited; the assertion
  // also keeps the loop from passing on an empty list.
  ASSERT_TRUE(server_->WaitForRequests(2, std::chrono::seconds(10)));
  for (const RawRequest& r : server_->Requests()) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.Path(), "/member/external/teacher/teacher/logout");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.Header("token").value_or(""), "T");
  }
}

TEST_F(ApiCallerTest, SyncRequestIsABlockingSignedPut) {
  server_->SetHandler([](const RawRequest&) { return RawReply{200, R"({"code":5,"msg":"no"})"}; });
  ApiParams params{{"a", "1"}};
  ApiResult result;
  ApiCaller caller;
  EXPECT_EQ(caller.SyncRequest("/s", params, result), "no");
  EXPECT_EQ(result.GetCode(), 5);
  const RawRequest r = Seen();
  EXPECT_EQ(r.method, "PUT");
  EXPECT_EQ(r.target, "/s?a=1&sign=" + params["sign"] + "&ts=" + params["ts"]);
  EXPECT_EQ(r.Header("Content-Type").value_or(""), "text/plain");
}

TEST_F(ApiCallerTest, QueuedSignalsBringTheResultToTheUiThread) {
  // Qt can only copy an argument into a queued call if its type is registered, so this must come
  // before the signal is emitted.
  RegisterApiMetaTypes();
  ResultRelay relay;
  // The default connection type picks a queued call when the emitting thread is not the receiver's
  // thread, which is the case here.
  QObject::connect(&relay, &ResultRelay::SignalAfterRequest, &relay, &ResultRelay::SlotAfterRequest);
  QObject::connect(&relay, &ResultRelay::SignalAfterRequest, &relay,
                   &ResultRelay::SlotAfterRequestToo);
  server_->SetHandler([](const RawRequest&) {
    return RawReply{200, R"({"code":0,"data":{"who":"teacher"}})"};
  });
  std::atomic<bool> onCompletionThread{false};
  QThread* ui = QThread::currentThread();
  ApiParams params;
  ApiCaller().AsyncGet(PATH_TEACHER_DETAIL, params,
                       [&relay, &onCompletionThread, ui](ApiResult r) {
                         onCompletionThread = QThread::currentThread() != ui;
                         emit relay.SignalAfterRequest(r);
                       },
                       false);
  // Queued slots run only while this thread handles events, so a plain blocking wait would not let
  // them in.
  ASSERT_TRUE(testenv::SpinUntil([&] { return !relay.first.empty() && !relay.second.empty(); }));
  EXPECT_TRUE(onCompletionThread);
  for (const auto* seen : {&relay.first, &relay.second}) {
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ(seen->front().thread, ui);
    EXPECT_TRUE(seen->front().result.IsSuccess()) << "every queued receiver sees the reply";
    EXPECT_EQ(seen->front().result.GetDataString("who"), "teacher");
  }
}

}  // namespace
