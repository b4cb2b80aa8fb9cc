/*
 * Pins down constants and a lookup that other code relies on: values that follow a key in an
 * argument list, the text of some window keys, and the chess piece tables. The expected values are
 * written out here, so a change to a constant fails the test.
 */
#include <gtest/gtest.h>

#include "api/chess_tables.h"
#include "api/named_constants.h"

namespace {

TEST(NamedConstantsTest, RelaunchValueLookup) {
  const std::vector<std::wstring> crash = {L"prog", L"AppCrash", L"/d/1.dmp", L"Account", L"a",
                                           L"ErrCode", L"b", L"LoginCookie", L"", L"UserId", L"9"};
  EXPECT_EQ(CommandLineValue(kRelaunchKeyAppCrash, crash), L"/d/1.dmp");
  EXPECT_EQ(CommandLineValue(L"UserId", crash), L"9");
  // An empty value and a missing one both come back as an empty string.
  EXPECT_EQ(CommandLineValue(L"LoginCookie", crash), L"");
  EXPECT_EQ(CommandLineValue(kRelaunchKeyAppCrash, {L"prog", L"AppCrash"}), L"")
      << "a key as the last argument has no value";
  // For a repeated key the first value wins.
  EXPECT_EQ(CommandLineValue(L"k", {L"k", L"1", L"k", L"2"}), L"1");
}

TEST(NamedConstantsTest, KeysThatDifferFromTheirClasses) {
  EXPECT_EQ(window_keys::kLoginWindow, L"LoginWindow");
  EXPECT_EQ(window_keys::kGoBoardRecordWindows, L"GoBoardRecordWindows");
  EXPECT_EQ(window_keys::kClassPopupStudent, L"ClassPopupStudent");
}

TEST(ChessTablesTest, PieceLettersAndValues) {
  ASSERT_EQ(sizeof(kPieceToChar) - 1, 15u);
  for (int code : {0, 7, 8}) EXPECT_EQ(kPieceToChar[code], ' ');
  EXPECT_EQ(kPieceToChar[1], 'P');
  EXPECT_EQ(kPieceToChar[14], 'k');
  // The two tables are indexed differently: the letters start with 'P' at 1, while the first
  // nonzero values stand at 2 and 3.
  const int32_t expected[14] = {0, 0, 100, 100, 320, 320, 330, 330, 500, 500, 900, 900, 0, 0};
  for (int code = 0; code < 14; ++code) EXPECT_EQ(kNotationPieceValues[code], expected[code]);
}

}  // namespace
