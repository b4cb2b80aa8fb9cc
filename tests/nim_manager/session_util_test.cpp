// Session texts: the message time texts on a fixed clock and time zone, the upload copy
// of a picture, lenient JSON parsing.
#include "nim/manager/session_util.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "support/test_env.h"

namespace {

using nim_comp::GetMessageTimeText;

// Local seconds of a calendar moment in the test's time zone.
int64_t Local(int year, int month, int day, int hour, int minute) {
  // Seconds are fixed at 0, so cases differ by whole minutes. The result depends on the zone in
  // force, so call this only after SetUp has switched TZ.
  return nbase::Time(true, year, month, day, hour, minute, 0).ToTimeT();
}

// The zone and the message clock are both process-wide. Every change made here therefore has to be
// undone in TearDown, or later tests would format times under this fixture's settings.
class SessionTimeTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer getenv returned. had_tz_ keeps an unset variable apart from one set to an empty
    // text.
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
    setenv("TZ", "Asia/Shanghai", 1);
    // Changing the environment alone is not enough: tzset makes the C library read TZ again.
    tzset();
  }
  void TearDown() override {
    // Drops the fixed clock so that its frozen time does not leak into other tests.
    nim_comp::SetMessageTimeClockForTesting(nullptr);
    // A variable that was unset is removed again, since an empty TZ does not mean the same as
    // none.
    if (had_tz_)
      setenv("TZ", saved_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // Takes seconds, while GetMessageTimeText takes milliseconds. The lambda captures by value
  // because it is called after SetNow has returned.
  void SetNow(int64_t seconds) {
    nim_comp::SetMessageTimeClockForTesting([seconds] { return seconds; });
  }

 private:
  std::string saved_tz_;
  bool had_tz_ = false;
};

// One row: a fixed present, a message time, and the text expected for each value of the second
// argument of GetMessageTimeText. Mind the two different units.
struct TimeCase {
  const char* name;
  int64_t now;       // seconds
  int64_t message;   // milliseconds
  const wchar_t* long_form;
  const wchar_t* short_form;
};

TEST_F(SessionTimeTextTest, DayWordsWeekdaysAndDates) {
  // 2026-12-13 is a Sunday; 12-14 a Monday; 12-16 a Wednesday.
  const int64_t sunday = Local(2026, 12, 13, 10, 0);
  // Three presents are needed to pin the week's edge. 12-07 is six days before Sunday 12-13 and in
  // the same Monday-based week, so it shows a weekday; from Monday 12-14 it lies in the week
  // before and shows a date.
  const int64_t monday = Local(2026, 12, 14, 10, 0);
  const int64_t wednesday = Local(2026, 12, 16, 10, 0);
  const auto ms = [](int64_t seconds) { return seconds * 1000; };
  // The day words win over weekdays: Monday 12-14 seen on Wednesday is two days back, so it reads
  // 前天 and not 星期一. The long date drops the year when it is the current one, while the short date
  // keeps it. Zero, negative and unrepresentable times give empty texts.
  const TimeCase cases[] = {
      {"zero", sunday, 0, L"", L""},
      {"negative", sunday, -5, L"", L""},
      {"midnight today", sunday, ms(Local(2026, 12, 13, 0, 0)), L"今天 00:00", L"00:00"},
      {"noon today shows its clock", sunday, ms(Local(2026, 12, 13, 12, 30)), L"今天 12:30",
       L"12:30"},
      {"later today (clock skew)", sunday, ms(Local(2026, 12, 13, 23, 0)), L"今天 23:00",
       L"23:00"},
      {"yesterday late", sunday, ms(Local(2026, 12, 12, 23, 59)), L"昨天 23:59", L"昨天"},
      {"day before yesterday", sunday, ms(Local(2026, 12, 11, 8, 0)), L"前天 08:00", L"前天"},
      {"Monday of this week", sunday, ms(Local(2026, 12, 7, 9, 5)), L"星期一 09:05",
       L"星期一"},
      {"Wednesday of this week", sunday, ms(Local(2026, 12, 9, 18, 30)), L"星期三 18:30",
       L"星期三"},
      {"Sunday of last week", sunday, ms(Local(2026, 12, 6, 7, 0)), L"12月06日 07:00",
       L"2026/12/06"},
      {"tomorrow", sunday, ms(Local(2026, 12, 14, 8, 0)), L"12月14日 08:00", L"2026/12/14"},
      {"last year", sunday, ms(Local(2025, 12, 31, 23, 59)), L"2025年12月31日 23:59",
       L"2025/12/31"},
      {"last Monday seen on Monday", monday, ms(Local(2026, 12, 7, 9, 5)), L"12月07日 09:05",
       L"2026/12/07"},
      {"Monday seen on Wednesday", wednesday, ms(Local(2026, 12, 14, 9, 5)), L"前天 09:05",
       L"前天"},
      {"beyond the calendar", sunday, INT64_MAX, L"", L""},
      {"year 9999", sunday, ms(Local(9999, 1, 2, 3, 4)), L"9999年01月02日 03:04", L"9999/01/02"},
      {"milliseconds dropped", sunday, ms(Local(2026, 12, 13, 9, 59)) + 999, L"今天 09:59",
       L"09:59"},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock has to be set before both calls, as each row brings its own present.
    SetNow(c.now);
    EXPECT_EQ(GetMessageTimeText(c.message, false), c.long_form);
    // In the short form only a message of the same day keeps its clock time; older ones show just
    // the day word, weekday or date.
    EXPECT_EQ(GetMessageTimeText(c.message, true), c.short_form);
  }
}

// Days count from 1 for Monday to 7 for Sunday, unlike tm_wday, where Sunday is 0. Here 0 is out
// of range and gives an empty text, as 8 and -1 do.
TEST(SessionWeekdayText, TableAndOutOfRange) {
  EXPECT_EQ(nim_comp::GetWeekdayText(1), L"星期一");
  EXPECT_EQ(nim_comp::GetWeekdayText(7), L"星期日");
  EXPECT_EQ(nim_comp::GetWeekdayText(0), L"");
  EXPECT_EQ(nim_comp::GetWeekdayText(8), L"");
  EXPECT_EQ(nim_comp::GetWeekdayText(-1), L"");
}

TEST(SessionStringToJson, ParsesOrAnswersFalse) {
  Json::Value value;
  ASSERT_TRUE(nim_comp::StringToJson("{\"id\":3}", value));
  EXPECT_EQ(value["id"].asInt(), 3);
  EXPECT_FALSE(nim_comp::StringToJson("{\"id\":", value));
  EXPECT_FALSE(nim_comp::StringToJson("", value));
  // An array is accepted at the top level too, and it replaces the object that value held from the
  // first parse.
  ASSERT_TRUE(nim_comp::StringToJson("[1,2]", value));
  EXPECT_TRUE(value.isArray());
}

// ---- upload copies ----

class UploadImageTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testenv::MakeTempDir("upload"); }
  // No separator is added, so dir_ has to end in one for the files to land inside the directory.
  std::wstring Path(const char* name) const { return (dir_ + name).toStdWString(); }
  // ASSERT_TRUE needs a void function and leaves only this helper when it fails; the calling test
  // goes on.
  static void WritePicture(const std::wstring& path, int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 150, 90));
    ASSERT_TRUE(image.save(QString::fromStdWString(path), format));
  }
  // A file that cannot be opened reads as empty, which then fails a comparison with real contents.
  static QByteArray Bytes(const std::wstring& path) {
    QFile file(QString::fromStdWString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The targets end in .out, which names no picture type, so the format found reflects the
  // contents and not the file name.
  static QByteArray Format(const std::wstring& path) {
    QImageReader reader(QString::fromStdWString(path));
    return reader.format();
  }
  static QSize Size(const std::wstring& path) {
    QImageReader reader(QString::fromStdWString(path));
    return reader.size();
  }

  QString dir_;
};

TEST_F(UploadImageTest, GifIsCopiedWholeOverAnExistingTarget) {
  // A 1 x 1 GIF: Qt reads GIFs but does not write them.
  static const unsigned char kGif[] = {
      'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00,
      0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
      0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  const std::wstring src = Path("anim.gif");
  // The length is passed explicitly because the data holds zero bytes, at which a C string would
  // end.
  const QByteArray gif(reinterpret_cast<const char*>(kGif), sizeof kGif);
  {
    // The inner scope closes the file, so its bytes are flushed before GenerateUploadImage reads
    // it.
    QFile file(QString::fromStdWString(src));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gif);
  }
  const std::wstring dest = Path("out.img");
  {
    // The old target has 55 bytes and the GIF 35. Writing over it without truncating would leave
    // 20 old bytes at the end and fail the comparison.
    QFile file(QString::fromStdWString(dest));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old contents that are longer than the picture itself...");
  }
  nim_comp::GenerateUploadImage(src, dest);
  EXPECT_EQ(Bytes(dest), gif);
}

TEST_F(UploadImageTest, LargePngIsReducedToTheAreaAsPng) {
  const std::wstring src = Path("big.png");
  WritePicture(src, 4000, 4000, "png");
  const std::wstring dest = Path("big.out");
  nim_comp::GenerateUploadImage(src, dest);
  EXPECT_EQ(Format(dest), "png");
  // 4000 x 4000 is 16,000,000 pixels and 1280 x 1280 is 1,638,400, so each side shrinks to 0.32 of
  // its length.
  EXPECT_EQ(Size(dest), QSize(1280, 1280));
}

TEST_F(UploadImageTest, SmallPicturesAreRewrittenAtTheirSize) {
  // PNG stays PNG, while BMP comes out as JPEG. At 100 x 100 the pictures must not be enlarged
  // either.
  struct Case {
    const char* name;
    const char* format;
    const char* expected;
  } cases[] = {{"small.bmp", "bmp", "jpeg"}, {"small.png", "png", "png"},
               {"small.jpg", "jpeg", "jpeg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring src = Path(c.name);
    WritePicture(src, 100, 100, c.format);
    // All passes share one target, so the second and third also check that an earlier result of
    // another format is replaced.
    const std::wstring dest = Path("small.out");
    nim_comp::GenerateUploadImage(src, dest);
    EXPECT_EQ(Format(dest), c.expected);
    EXPECT_EQ(Size(dest), QSize(100, 100));
  }
}

TEST_F(UploadImageTest, NotAPictureLeavesTheTargetAlone) {
  const std::wstring src = Path("notes.txt");
  {
    QFile file(QString::fromStdWString(src));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text, no picture");
  }
  // The target does not exist beforehand, so the checks show that neither an unreadable nor a
  // missing source creates one.
  const std::wstring dest = Path("kept.out");
  nim_comp::GenerateUploadImage(src, dest);
  EXPECT_FALSE(QFile::exists(QString::fromStdWString(dest)));
  nim_comp::GenerateUploadImage(Path("missing.png"), dest);
  EXPECT_FALSE(QFile::exists(QString::fromStdWString(dest)));
}

}  // namespace
