/*
 * Holds the signing code to fixed expected values, from the MD5 digest up to the signed query
 * string, the URL base and the user agent text. The signing tests run with a known secret in the
 * process-wide settings, which is why whole digests can be written out. Signing works on the
 * caller's own map: it adds the time stamp and the signature there, and the query string is then
 * written from that same map. A time stamp is handed in where the digest must be predictable; one
 * test lets the code make its own and takes it apart.
 */
#include <gtest/gtest.h>

#include "api/api_settings.h"
#include "api/endpoint_table.h"
#include "api/request_signing.h"

namespace {

// Known digests, whole and joined from two parts; the joined form may write over its first
// part, as the board log's chain does, and one call leaves nothing behind for the next.
TEST(Md5HexTest, KnownDigestsWholeAndJoinedInPlace) {
  struct Case {
    std::string first, second, hex;
  };
  const Case cases[] = {
      {"", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "", "0cc175b9c0f1b6a831c399e269772661"},
      {"", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message ", "digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The second round would show state kept from the first: its opening case, the empty text, comes
  // right after the 80-byte one.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.first + "|" + c.second);
      EXPECT_EQ(Md5Hex(c.first + c.second), c.hex);
      // The output starts with old text, because the digest must replace it and not be added to
      // it.
      std::string hex = "left over";
      Md5HexOfJoined(c.first, c.second, &hex);
      EXPECT_EQ(hex, c.hex);
      std::string chain = c.first;
      // Input and output are the same string here, so the first part has to be read before the
      // output is written.
      Md5HexOfJoined(chain, c.second, &chain);
      EXPECT_EQ(chain, c.hex);
    }
  }
}

TEST(Md5HexTest, Rfc1321Vectors) {
  // The last text has 80 bytes, more than one 64-byte MD5 block, so it also covers carrying state
  // from block to block.
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.first), c.second) << c.first;
}

TEST(UrlEscapeTest, ByteTable) {
  // This differs from plain percent-encoding: a space becomes "+", and "-", "." and "_" are
  // escaped while "=!~*'()" pass unchanged. Bytes outside ASCII are escaped one by one, and the
  // text ends at the first zero byte, so the five bytes of "ab\0cd" give "ab".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" ", "+"},
      {"&", "%26"},
      {"-._/:?%+", "%2D%2E%5F%2F%3A%3F%25%2B"},
      {"\xC3\xA9", "%C3%A9"},
      {"=!~*'()", "=!~*'()"},
      {"AZaz09", "AZaz09"},
      {std::string("ab\0cd", 5), "ab"},
      {"\x7F\xFF", "%7F%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEscape(c.first), c.second) << c.first;
}

TEST(TimeStampTest, FormatAndRandomPart) {
  // The first number is padded to six digits, 42 to 000042, while the seconds get no padding, as
  // the 5 in the next case shows.
  EXPECT_EQ(MakeTimeStamp(42, 1700000000, "unknowuser00"), "0000421700000000unknowuser00");
  EXPECT_EQ(MakeTimeStamp(999998, 5, "a1b2c3d4e5f6"), "9999985a1b2c3d4e5f6");
  // The seconds are written as a signed 32-bit number.
  EXPECT_EQ(MakeTimeStamp(0, int64_t(1) << 31, ""), "000000-2147483648");

  for (int64_t t : {int64_t(0), int64_t(1700000000), int64_t(1700000001)}) {
    const int r = TimeStampRandom(t);
    EXPECT_GE(r, 0);
    // The largest value is 999998, so the number fits the six digits it gets in the time stamp.
    EXPECT_LT(r, 999999);
    EXPECT_EQ(r, TimeStampRandom(t)) << "same second, same r";
  }
}

// The settings belong to the whole process, so each test saves them first and puts them back, even
// after a failed assertion.
class SigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetApiSettings();
    ApiSettings s = saved_;
    // The secret is sorted in among the signed values, so its capital S places it after digits and
    // before lower case letters.
    s.signSecret = "Secret64";
    s.baseUrl = "https://api.test.example";
    s.port = 80;
    s.pathPrefix = "";
    SetApiSettings(s);
  }
  void TearDown() override { SetApiSettings(saved_); }
  ApiSettings saved_;
};

TEST_F(SigningTest, SignsSortedValuesWithSecretAndPath) {
  std::multimap<std::string, std::string> params{{"name", "a b"}, {"id", "7"}};
  const std::string ts = "0000421700000000unknowuser00";
  // The digest covers the path, the time stamp, the secret and the parameter values, sorted and
  // joined without separators; the names "name" and "id" are not in it.
  const std::string sign = SignRequestParamsWithTimeStamp("/p/x", params, ts);
  // Byte order: "/" < digits < upper case < lower case.
  EXPECT_EQ(sign, Md5Hex("/p/x0000421700000000unknowuser007Secret64a b"));
  // The literal digest also catches an error in Md5Hex, which the comparison above would have on
  // both sides.
  EXPECT_EQ(sign, "3d556fdfd66a5dc0e34219043c95cb9d");
  ASSERT_EQ(params.count("ts"), 1u);
  EXPECT_EQ(params.find("ts")->second, ts);
  EXPECT_EQ(params.find("sign")->second, sign);
  // The query is ordered by name, not by value, and nothing is escaped: the space in "a b" stays.
  EXPECT_EQ(ToQueryString(params),
            "?id=7&name=a b&sign=3d556fdfd66a5dc0e34219043c95cb9d&ts=" + ts);
}

TEST_F(SigningTest, EmptyAndEqualValuesTakePart) {
  std::multimap<std::string, std::string> none;
  const std::string ts = "0000011unknowuser00";
  EXPECT_EQ(SignRequestParamsWithTimeStamp("/e", none, ts), Md5Hex("/e0000011unknowuser00Secret64"));
  EXPECT_EQ(ToQueryString(none), "?sign=" + none.find("sign")->second + "&ts=" + ts);

  // Equal values are both kept, which gives "xx" at the end; the empty value adds no bytes.
  std::multimap<std::string, std::string> twins{{"a", "x"}, {"b", "x"}, {"c", ""}};
  EXPECT_EQ(SignRequestParamsWithTimeStamp("/e", twins, ts),
            Md5Hex("/e0000011unknowuser00Secret64xx"));
}

TEST_F(SigningTest, ReusedMapCarriesTwoPairs) {
  std::multimap<std::string, std::string> params{{"k", "v"}};
  const std::string first = SignRequestParamsWithTimeStamp("/r", params, "1");
  // Signing adds its pairs without replacing earlier ones, so a map meant to carry one signature
  // must be signed once.
  SignRequestParamsWithTimeStamp("/r", params, "2");
  EXPECT_EQ(params.count("ts"), 2u);
  EXPECT_EQ(params.count("sign"), 2u);
  EXPECT_EQ(params.find("ts")->second, "1");  // the old pair comes first
  EXPECT_EQ(params.find("sign")->second, first);
}

TEST_F(SigningTest, FreshTimeStampIsWellFormed) {
  SetClientFactsSource([] { return ClientFacts{"a1b2c3d4e5f6", "Linux", 601, ""}; });
  std::multimap<std::string, std::string> params;
  const int64_t before = time(nullptr);
  SignRequestParams("/t", params);
  const int64_t after = time(nullptr);
  // The facts source is shared too, so it is reset before the first assertion that could leave the
  // test early.
  SetClientFactsSource(nullptr);
  const std::string ts = params.find("ts")->second;
  ASSERT_EQ(ts.size(), 6 + 10 + 12u) << ts;
  EXPECT_EQ(ts.substr(16), "a1b2c3d4e5f6");
  const int64_t t = std::stoll(ts.substr(6, 10));
  EXPECT_TRUE(t >= before && t <= after);
  // The six leading digits can be worked out again from the seconds that follow them.
  EXPECT_EQ(std::stoi(ts.substr(0, 6)), TimeStampRandom(t));
}

TEST_F(SigningTest, SignValueListHasNoPathOrTimeStamp) {
  EXPECT_EQ(SignValueList({{"b", "2"}, {"a", "1"}}), Md5Hex("12Secret64"));
  // With no values the secret alone is digested.
  EXPECT_EQ(SignValueList({}), Md5Hex("Secret64"));
}

TEST_F(SigningTest, UrlBaseWritesPortUnless80) {
  ApiSettings s = GetApiSettings();
  // Port 80 is left out although the scheme is https; any other port goes before the path prefix,
  // as in ":8080/pre".
  EXPECT_EQ(ApiUrlBase(s) + PATH_TEACHER_LOGIN,
            "https://api.test.example/member/external/teacher/login");
  s.port = 8080;
  s.pathPrefix = "/pre";
  EXPECT_EQ(ApiUrlBase(s) + PATH_TEACHER_LOGIN,
            "https://api.test.example:8080/pre/member/external/teacher/login");
}

TEST(UserAgentTest, FieldsInOrder) {
  ApiSettings s;
  s.daVersion = "1";
  s.appVersion = "2.4.5.0";
  s.apiVersion = "1";
  // An empty channel still writes its field as "channel/", so the number and order of fields stay
  // the same.
  EXPECT_EQ(BuildUserAgent(s, ClientFacts{"0a1b2c3d4e5f", "Linux", 601, ""}),
            "os/Linux da_version/1 os_version/601 app_version/2.4.5.0 device_code/0a1b2c3d4e5f "
            "device_model/pc api_version/1 channel/ browser/PCWebView");
  EXPECT_EQ(BuildUserAgent(s, ClientFacts{"unknowuser00", "Linux", 1000, "store"}),
            "os/Linux da_version/1 os_version/1000 app_version/2.4.5.0 device_code/unknowuser00 "
            "device_model/pc api_version/1 channel/store browser/PCWebView");
}

TEST(UserAgentTest, MachineFactsAreThisMachines) {
  const ClientFacts facts = GetClientFacts();
  EXPECT_EQ(facts.osName.rfind("Linux", 0), 0u) << facts.osName;
  EXPECT_GT(facts.osVersion, 0);
  // The device code is either the fixed fallback or lower case hex digits, and both forms are 12
  // characters long, which the time stamp's layout relies on.
  EXPECT_TRUE(facts.deviceCode == "unknowuser00" ||
              facts.deviceCode.find_first_not_of("0123456789abcdef") == std::string::npos);
  EXPECT_EQ(facts.deviceCode.size(), 12u);
  EXPECT_EQ(GetClientFacts().deviceCode, facts.deviceCode) << "stable across calls";
}

}  // namespace
