/*
 * Feeds reply bodies to ParseApiResult and checks what the ApiResult getters make of them, from
 * number conversions to missing fields. Reading is lenient: JSON of an unexpected shape gives
 * defaults, while a body that cannot be parsed gives -1 and a log line. Other cases pin down how
 * handles share, copy and give up their record, and how the json_util readers convert odd values.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "api/api_log.h"
#include "api/log_capture.h"
#include "api/api_result.h"
#include "common/json_util.h"
#include "common/log_writer.h"
#include "support/test_env.h"

#include <QFile>

namespace {

ApiResult Parse(const std::string& body) {
  ApiResult r;
  ParseApiResult(body, r);
  return r;
}

TEST(ApiResultTest, CodeConversions) {
  // Text gives its leading number after any spaces, so "  12ab" reads as 12 and "x1" as 0.
  // Fractions drop towards zero (-2.7 gives -2), and numbers too large for an int stop at
  // 2147483647. Null, arrays and objects give 0, which the loop below then expects to count as
  // success.
  const std::pair<const char*, int> cases[] = {
      {R"({"code":0})", 0},        {R"({"code":"0"})", 0},     {R"({"code":"  12ab"})", 12},
      {R"({"code":1.9})", 1},      {R"({"code":-2.7})", -2},   {R"({"code":true})", 1},
      {R"({"code":[1]})", 0},      {R"({"code":{}})", 0},      {R"({"code":null})", 0},
      {R"({"code":"-7"})", -7},    {R"({"code":"x1"})", 0},    {R"({"code":401})", 401},
      {R"({"code":99999999999})", 2147483647},                 {R"({"code":1e300})", 2147483647},
  };
  for (const auto& c : cases) {
    const ApiResult r = Parse(c.first);
    EXPECT_EQ(r.GetCode(), c.second) << c.first;
    EXPECT_TRUE(r.IsParsed()) << c.first;
    EXPECT_EQ(r.IsSuccess(), c.second == 0) << c.first;
  }
}

TEST(ApiResultTest, EnvelopeFields) {
  const ApiResult r =
      Parse(R"({"code":0,"msg":"好","data":{"n":5,"s":"true","o":{},"r":2.5,"b":true,"big":4294967297},"otherMsg":12})");
  EXPECT_TRUE(r.IsSuccess());
  EXPECT_FALSE(r.IsFailed());
  EXPECT_EQ(r.GetMsg(), "好");
  EXPECT_EQ(r.GetOtherMsg(), "12");
  EXPECT_EQ(r.GetDataInt("n"), 5);
  EXPECT_EQ(r.GetDataString("n"), "5");
  EXPECT_EQ(r.GetDataString("o"), "");
  // The text "true" is not a JSON boolean and reads as false.
  EXPECT_FALSE(r.GetDataBool("s"));
  EXPECT_TRUE(r.GetDataBool("b"));
  EXPECT_DOUBLE_EQ(r.GetDataDouble("r"), 2.5);
  // This is 2^32 + 1, which would come out as 1 if cut to 32 bits.
  EXPECT_EQ(r.GetDataInt64("big"), 4294967297LL);
  EXPECT_TRUE(r.HasDataKey("o"));
  EXPECT_FALSE(r.HasDataKey("missing"));
  EXPECT_TRUE(r.IsDataNull("missing"));
  EXPECT_TRUE(r.GetExtraData().isNull());
}

TEST(ApiResultTest, NonObjectsReadAsDefaults) {
  for (const char* body : {"{}", "null", "[1,2]", "7", "\"text\"", "true"}) {
    const ApiResult r = Parse(body);
    EXPECT_EQ(r.GetCode(), 0) << body;
    EXPECT_EQ(r.GetMsg(), "") << body;
    EXPECT_TRUE(r.IsSuccess()) << body;
  }
  const ApiResult r = Parse(R"({"data":[1,2]})");
  EXPECT_EQ(r.GetDataInt("x"), 0);
  EXPECT_FALSE(r.HasDataKey("x"));
}

TEST(ApiResultTest, CaptchaSwitchIsCopiedIntoData) {
  const ApiResult flat = Parse(R"({"captcha.enabled":"true"})");
  EXPECT_EQ(flat.GetDataString("captcha.enabled"), "true");
  EXPECT_TRUE(flat.IsSuccess());

  // The top-level switch replaces an entry of the same name in data, "x" here, and leaves the
  // other entry alone.
  const ApiResult merged = Parse(R"({"captcha.enabled":"false","data":{"a":1,"captcha.enabled":"x"}})");
  EXPECT_EQ(merged.GetDataString("captcha.enabled"), "false");
  EXPECT_EQ(merged.GetDataInt("a"), 1);

  const ApiResult nested = Parse(R"({"captcha":{"enabled":"true"}})");
  EXPECT_FALSE(nested.HasDataKey("captcha.enabled"));

  const ApiResult arrayData = Parse(R"({"captcha.enabled":"true","data":[1]})");
  EXPECT_TRUE(arrayData.GetData().isArray());
}

TEST(ApiResultTest, BodyEndsAtNulAndTrailingTextIsIgnored) {
  // The length is given because the literal would otherwise end at the NUL: 10 + 1 + 7 = 18 bytes.
  const ApiResult withNul = Parse(std::string("{\"code\":3}\0garbage", 18));
  EXPECT_EQ(withNul.GetCode(), 3);
  EXPECT_TRUE(withNul.IsParsed());
  const ApiResult trailing = Parse("{\"code\":4} and more");
  EXPECT_EQ(trailing.GetCode(), 4);
  EXPECT_TRUE(trailing.IsParsed());
  const ApiResult comment = Parse("// note\n{\"code\":5}");
  EXPECT_EQ(comment.GetCode(), 5);
}

TEST(ApiResultTest, UnreadableBodyIsCodeMinusOneAndLogged) {
  LogCapture log;
  // The last body is 5000 nested arrays left open, which must end as an ordinary parse failure
  // too, without an exception reaching the caller.
  for (const std::string& body : {std::string("<html>502 Bad Gateway</html>"),
                                 std::string("{\"code\":0,\"da"), std::string(),
                                 std::string(5000, '[')}) {
    const ApiResult r = Parse(body);
    EXPECT_EQ(r.GetCode(), -1);
    EXPECT_EQ(r.GetMsg(), "服务器未响应");
    EXPECT_FALSE(r.IsParsed());
    EXPECT_FALSE(r.IsSuccess());
    EXPECT_TRUE(r.IsFailed());
  }
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].level, api_log::kErr);
  EXPECT_EQ(lines[0].source, "api_result");
  EXPECT_EQ(lines[0].message, L"parse failed: <html>502 Bad Gateway</html>");
}

TEST(ApiResultTest, ParseFailureReachesTheGeneralLog) {
  const QString path = testenv::MakeTempDir("log") + "log.txt";
  LogWriter* writer = LogCommon::Instance()->GetWriter();
  const std::wstring saved = writer->GetPath();
  writer->SetPath(path.toStdWString());
  Parse("<p>oops {0}</p>");
  // Put back before the assertion below, which may leave the test early; the writer is shared.
  writer->SetPath(saved);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  EXPECT_NE(text.find(" api_result:"), std::string::npos) << text;
  // The braces in the body must come out as they went in, not be taken as a placeholder of the log
  // format.
  EXPECT_NE(text.find("LV_ERR] parse failed: <p>oops {0}</p>"), std::string::npos) << text;
}

TEST(ApiResultTest, CopiesShareTheReplyAndMovesEmptyTheSource) {
  ApiResult original = Parse(R"({"code":0,"msg":"m","data":{"k":"v"}})");
  ApiResult copy(original);
  ApiResult assigned;
  assigned = original;
  for (const ApiResult* r : {&original, &copy, &assigned}) {
    EXPECT_TRUE(r->IsSuccess());
    EXPECT_EQ(r->GetDataString("k"), "v");
  }
  EXPECT_EQ(&copy.GetData(), &original.GetData()) << "one record, not a deep copy";

  // Passing false asks for a record of its own: equal values at another address.
  ApiResult deep(original, false);
  EXPECT_NE(&deep.GetData(), &original.GetData());
  EXPECT_EQ(deep.GetDataString("k"), "v");

  // A setter changes only its own handle's view.
  copy.SetCode(7);
  EXPECT_EQ(copy.GetCode(), 7);
  EXPECT_EQ(original.GetCode(), 0);

  // Takes the record away from original. Its getters then fall back to defaults and a setter has
  // no effect, until a new parse gives it a record again.
  ApiResult moved(std::move(original));
  EXPECT_EQ(moved.GetDataString("k"), "v");
  EXPECT_FALSE(original.HasRecord());
  EXPECT_FALSE(original.IsSuccess());
  EXPECT_EQ(original.GetCode(), 0);
  EXPECT_EQ(&original.GetData(), &kApiNullValue);
  original.SetCode(5);  // ignored without a record
  EXPECT_EQ(original.GetCode(), 0);
  ParseApiResult(R"({"code":2})", original);
  EXPECT_EQ(original.GetCode(), 2);
}

TEST(ApiResultTest, ClientFailureTexts) {
  ApiResult r;
  EXPECT_FALSE(r.IsSuccess()) << "a default result was never parsed";
  r.SetCode(-1);
  r.SetMsg(L"连接服务器失败");
  EXPECT_EQ(r.GetMsg(), "连接服务器失败");
  EXPECT_TRUE(r.IsFailed());
}

TEST(JsonUtilTest, LenientReaders) {
  Json::Value root;
  // The integer reader stops at the '.', giving -12, while the double reader goes on through the
  // exponent, -12.5 * 10 = -125, and stops at the x. The unsigned value 2^64 - 1 does not fit and
  // is held at INT64_MAX.
  ASSERT_TRUE(json_util::ParseJson(R"({"s":" -12.5e1x","u":18446744073709551615,"a":[],"n":null})", root));
  EXPECT_EQ(json_util::GetInt(root, "s"), -12);
  EXPECT_DOUBLE_EQ(json_util::GetDouble(root, "s"), -125.0);
  EXPECT_EQ(json_util::GetInt64(root, "u"), INT64_MAX);
  EXPECT_EQ(json_util::GetString(root, "a"), "");
  EXPECT_EQ(json_util::GetString(root, "n"), "");
  EXPECT_FALSE(json_util::GetBool(root, "a"));
  EXPECT_EQ(json_util::GetInt(Json::Value("7"), "x"), 0) << "not an object";
  EXPECT_FALSE(json_util::ParseJson("{", root));
  // root held values from the parse above, so a failed parse has to clear it.
  EXPECT_TRUE(root.isNull());
}

}  // namespace
