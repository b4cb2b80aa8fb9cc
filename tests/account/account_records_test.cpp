// How the account reads the service's JSON and shows amounts, times, states and places.
#include <gtest/gtest.h>

#include <json/json.h>

#include <QDateTime>

#include <climits>

#include "account/account_api.h"
#include "account/account_balance_info_form_ex.h"
#include "account/account_top_info_form_ex.h"
#include "common/json_util.h"
#include "login/login_user_info.h"
#include "support/test_env.h"

namespace {

// Text that does not parse is reported with its content and the test goes on with the value as it
// is.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(json_util::ParseJson(text, value)) << text;
  return value;
}

// Reading a bill has no failure result. A key that is missing, of the wrong type or not valid text
// gives the field its default, 0 or empty, and leaves the other fields alone.
TEST(BillReaderTest, ReadsEveryKeyAndDefaultsTheMissingOrMistyped) {
  const BillItemInfo full = ReadBillItem(Parse(
      R"({"gmtModify":1552000000,"title":"课程收入","description":"一对一","amount":4500,)"
      R"("status":"payed","execReasonId":7,"signedAmount":-4500})"));
  EXPECT_EQ(full.gmtModify, 1552000000);
  EXPECT_EQ(full.title, L"课程收入");
  EXPECT_EQ(full.description, L"一对一");
  EXPECT_EQ(full.amount, 4500);
  EXPECT_EQ(full.status, "payed");
  EXPECT_EQ(full.execReasonId, 7);
  EXPECT_EQ(full.signedAmount, -4500);

  const BillItemInfo bare = ReadBillItem(Parse(R"({"status":"payed"})"));
  EXPECT_EQ(bare.status, "payed");
  EXPECT_EQ(bare.gmtModify, 0);
  EXPECT_TRUE(bare.title.empty());
  EXPECT_EQ(bare.signedAmount, 0);

  // A title of broken UTF-8 is empty; the rest of the bill still reads.
  Json::Value broken = Parse(R"({"description":"ok","signedAmount":12})");
  // The byte 0xe8 opens a three-byte UTF-8 sequence, which ends here after two. The title is set
  // on the parsed value, so the parser's own handling of broken text plays no part.
  broken["title"] = std::string("\xe8\xaf", 2);
  const BillItemInfo cut = ReadBillItem(broken);
  EXPECT_TRUE(cut.title.empty());
  EXPECT_EQ(cut.description, L"ok");
  EXPECT_EQ(cut.signedAmount, 12);

  // Wrong types read as absent, never throw.
  const BillItemInfo odd = ReadBillItem(Parse(R"({"signedAmount":[1],"title":{"a":1},"gmtModify":null})"));
  EXPECT_EQ(odd.signedAmount, 0);
  EXPECT_TRUE(odd.title.empty());
}

TEST(BillReaderTest, ListsOnlyArraysAndBoundsTheirLength) {
  EXPECT_TRUE(ReadBillList(Parse("[]")).empty());
  // An object is not taken for a list, even when its key looks like an index.
  EXPECT_TRUE(ReadBillList(Parse(R"({"0":{"status":"payed"}})")).empty());
  EXPECT_TRUE(ReadBillList(Json::Value()).empty());
  // Elements that are no objects still make a bill each: nothing is skipped.
  EXPECT_EQ(ReadBillList(Parse(R"([{}, 3, {"status":"failed"}])")).size(), 3u);
  Json::Value many(Json::arrayValue);
  for (int i = 0; i < 5000; ++i) many.append(Json::Value(Json::objectValue));
  // This shows a cut only while kMaxBillsPerReply stays below the 5000 elements built above; raise
  // that number if the limit grows past it.
  EXPECT_EQ(ReadBillList(many).size(), kMaxBillsPerReply);
}

// The teacher's record is one object for the whole process, so the fields listed in Restore are
// cleared before and after each test. stuNumber, teachMinutes and the portrait are not among them;
// a test must set those before it reads them.
class TeacherRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }
  static void Restore() {
    LoginUserInfo* user = LoginUserInfo::GetInstance();
    user->tagList.clear();
    user->verifyInfo.clear();
    user->SetNickName("");
    user->SetCountry(L"");
    user->SetProvince("");
    user->balance = 0;
    user->totalGain = 0;
  }
};

TEST_F(TeacherRecordTest, ProfileOverwritesScalarsAndReplacesListsOnlyFromArrays) {
  LoginUserInfo* user = LoginUserInfo::GetInstance();
  // The reply is first read into a value of its own and then applied to the user. The text holds
  // teachMinites 125 and teachMinutes 999 side by side, so the result tells which key is read.
  ApplyTeacherDetailView(
      ReadTeacherDetailView(Parse(
          R"({"nickName":"王老师","photoUrl":"https://p/1.png","country":"中国","region":"浙江",)"
          R"("stuNumber":45,"teachMinites":125,"teachMinutes":999,"tagList":["耐心","布局"],)"
          R"("verfiyInfo":["身份认证"],"score":4.5,"coursePrice":1.5,"rank":"5段"})")),
      user);
  EXPECT_EQ(user->GetNickName(), "王老师");
  EXPECT_EQ(user->GetPortraitUrl(), "https://p/1.png");
  EXPECT_EQ(user->GetCountry(), L"中国");
  EXPECT_EQ(user->GetProvince(), "浙江");
  EXPECT_EQ(user->stuNumber, 45);
  EXPECT_EQ(user->teachMinutes, 125) << "the wire's spelling is teachMinites";
  EXPECT_EQ(user->tagList, (std::list<std::wstring>{L"耐心", L"布局"}));
  EXPECT_EQ(user->verifyInfo, (std::list<std::wstring>{L"身份认证"}));

  // Missing or mistyped lists stay; scalars without their key are emptied.
  ApplyTeacherDetailView(ReadTeacherDetailView(Parse(R"({"tagList":"耐心","verifyInfo":[]})")), user);
  EXPECT_EQ(user->tagList.size(), 2u);
  EXPECT_EQ(user->verifyInfo.size(), 1u) << "only \"verfiyInfo\" names the list";
  EXPECT_EQ(user->GetNickName(), "");
  EXPECT_EQ(user->stuNumber, 0);

  // An empty array is still an array, so it clears the list, unlike a missing key.
  ApplyTeacherDetailView(ReadTeacherDetailView(Parse(R"({"tagList":[],"verfiyInfo":[]})")), user);
  EXPECT_TRUE(user->tagList.empty());
  EXPECT_TRUE(user->verifyInfo.empty());
}

TEST_F(TeacherRecordTest, BalanceWithoutTotalGainZeroesIt) {
  LoginUserInfo* user = LoginUserInfo::GetInstance();
  // Set to 99 first, so that the 0 below must have been written by the call.
  user->totalGain = 99;
  ApplyTeacherBalance(Parse(R"({"balance":1234.5})"), user);
  EXPECT_DOUBLE_EQ(user->balance, 1234.5);
  EXPECT_DOUBLE_EQ(user->totalGain, 0.0);
}

// Fen are hundredths of a yuan. The small negatives matter most: -1 divided by 100 is 0 in whole
// numbers, which has no sign, so the minus has to come from the amount itself. INT64_MIN has no
// positive counterpart in 64 bits, so plain negation would overflow. Zero takes a plus.
TEST(AccountTextTest, SignedFenKeepsTheSignWhole) {
  const struct {
    int64_t fen;
    const char* text;
  } cases[] = {
      {0, "+0.00"},
      {1, "+0.01"},
      {-1, "-0.01"},
      {12345, "+123.45"},
      {-1250, "-12.50"},
      {-300, "-3.00"},
      {-150, "-1.50"},
      {INT_MAX, "+21474836.47"},
      {INT_MIN, "-21474836.48"},
      // Beyond 32 bits: whole, never clamped.
      {4294967296LL, "+42949672.96"},
      {-987654321012LL, "-9876543210.12"},
      {INT64_MAX, "+92233720368547758.07"},
      {INT64_MIN, "-92233720368547758.08"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSignedFen(c.fen), QString::fromLatin1(c.text)) << c.fen;
}

// A bill read from the service keeps an amount beyond 32 bits.
TEST(AccountTextTest, BillAmountsBeyond32BitsAreReadWhole) {
  // -987654321012 and 4294967296 do not fit in 32 bits; -1250 shows that ordinary amounts read the
  // same way.
  EXPECT_EQ(ReadBillItem(Parse(R"({"signedAmount":-987654321012})")).signedAmount, -987654321012LL);
  EXPECT_EQ(ReadBillItem(Parse(R"({"signedAmount":4294967296})")).signedAmount, 4294967296LL);
  EXPECT_EQ(ReadBillItem(Parse(R"({"signedAmount":-1250})")).signedAmount, -1250);
}

// The sign is decided after rounding to two decimals: -0.001 and -0.0 become 0.00 without a minus,
// while -0.006 becomes -0.01. There is no plus sign here, unlike in FormatSignedFen, and 1e20 is
// written out in full, not with an exponent.
TEST(AccountTextTest, YuanHasTwoDecimalsAWholeNumberAndNoNegativeZero) {
  const struct {
    double yuan;
    const char* text;
  } cases[] = {
      {1234.5, "1234.50"},
      {0, "0.00"},
      {-3, "-3.00"},
      {10000000, "10000000.00"},
      {12345678901.23, "12345678901.23"},
      {-12345678901.23, "-12345678901.23"},
      // What rounds to no money has no sign.
      {-0.001, "0.00"},
      {-0.0, "0.00"},
      {0.004, "0.00"},
      {-0.006, "-0.01"},
      {0.1 + 0.2, "0.30"},
      {1e20, "100000000000000000000.00"},
      {-1e20, "-100000000000000000000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatYuan(c.yuan), QString::fromLatin1(c.text)) << c.yuan;
  // Far beyond any wallet: still every digit of the whole part, no cut.
  const QString huge = FormatYuan(1e70);
  // 1e70 has 71 digits before the point; the point and two decimals make 74. Only the first ten
  // digits are compared, since a double does not hold all 71 exactly.
  EXPECT_EQ(huge.size(), 74);
  EXPECT_TRUE(huge.startsWith(QLatin1String("1000000000"))) << huge.toStdString();
  EXPECT_TRUE(huge.endsWith(QLatin1String(".00")));
}

// Other case, a trailing space and the empty string all give an empty text, so an unknown status
// shows nothing and is not mapped to a near match.
TEST(AccountTextTest, StatusIsMatchedExactly) {
  const struct {
    const char* status;
    const char* text;
  } cases[] = {{"payed", "交易成功"}, {"failed", "交易失败"}, {"waiting", "交易处理中"},
               {"Payed", ""},        {"payed ", ""},         {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(BillStatusText(c.status), QString::fromUtf8(c.text)) << c.status;
}

TEST(AccountTextTest, BillTimeIsLocalAndNameKeepsTheDash) {
  // 2019-03-07 06:05:42 UTC, in zones on both sides of UTC, so that UTC shown for local
  // time fails on any machine.
  const int64_t modified = 1551938742;
  const struct {
    const char* zone;
    const char* text;
  } cases[] = {{"Asia/Shanghai", "2019-03-07 14:05"},
               {"America/New_York", "2019-03-07 01:05"},
               {"Pacific/Kiritimati", "2019-03-07 20:05"},
               {"America/Anchorage", "2019-03-06 21:05"},
               {"UTC", "2019-03-07 06:05"}};
  for (const auto& c : cases) {
    // Each zone applies to one pass of the loop. From 06:05 UTC, Shanghai at +8 gives 14:05, and
    // Anchorage at -9 gives 21:05 on the day before, so the date has to be local too. The 42
    // seconds are dropped, not rounded up.
    testenv::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(FormatBillTime(modified), QString::fromLatin1(c.text)) << c.zone;
  }
  BillItemInfo bill;
  bill.title = L"课程收入";
  // The dash stays even when there is no description to follow it.
  EXPECT_EQ(BillNameText(bill), QStringLiteral("课程收入-"));
  bill.description = L"一对一";
  EXPECT_EQ(BillNameText(bill), QStringLiteral("课程收入-一对一"));
}

// A country gets the ending 籍 unless it already has it, and a region follows after a colon.
// Without a country, 北海道 alone still yields Japan, while 浙江 alone yields an empty text.
TEST(AccountTextTest, PlaceJoinsCountryAndRegion) {
  const struct {
    const wchar_t* country;
    const wchar_t* region;
    const wchar_t* place;
  } cases[] = {
      {L"中国", L"浙江", L"中国籍: 浙江"}, {L"中国籍", L"", L"中国籍"},
      {L"", L"北海道", L"日本籍: 北海道"}, {L"", L"浙江", L""},
      {L"美国", L"", L"美国籍"},           {L"", L"", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatTeacherPlace(c.country, c.region), c.place) << c.country << "|" << c.region;
}

}  // namespace
