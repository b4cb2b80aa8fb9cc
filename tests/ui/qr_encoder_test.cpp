#include "ui/qr_encoder.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>

#include <memory>

#include "support/test_env.h"
#include "support/zbar_decode.h"

namespace {

// Renders the symbol with a 4-module quiet zone at 4 pixels per module and lets the
// independent decoder read it back. Returns the decoded bytes, or an error text.
std::string DecodeWithZbar(const QImage& symbol, const QString& name) {
  return zbar_decode::Decode(symbol, name);
}

std::unique_ptr<QrEncoder> Encode(int level, int version, bool extend, int mask,
                                  const std::string& text) {
  auto encoder = std::make_unique<QrEncoder>();
  if (!encoder->EncodeData(level, version, extend, mask, text.data(),
                           static_cast<int>(text.size())))
    return nullptr;
  return encoder;
}

QImage ToImage(const QrEncoder& encoder) {
  const int n = encoder.module_count();
  QImage image(n, n, QImage::Format_ARGB32);
  image.fill(Qt::white);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (encoder.IsDark(x, y)) image.setPixel(x, y, qRgb(0, 0, 0));
  return image;
}

// Largest payload of `mode` characters that fits version v at a level (byte mode: bytes).
int ByteCapacity(int version, int level) {
  const int count_bits = version <= 9 ? 8 : 16;
  return (QrEncoder::DataCodewords(version, level) * 8 - 4 - count_bits) / 8;
}

struct DecodeCase {
  const char* name;
  std::string text;
  int level;
  int version;  // 0: automatic
  int expected_version;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.text.size() << " bytes, level " << c.level << ", version " << c.version;
}

class QrDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(QrDecodeTest, ZbarReadsTheTextBack) {
  const DecodeCase& c = GetParam();
  auto encoder = Encode(c.level, c.version, true, -1, c.text);
  ASSERT_TRUE(encoder) << c.name;
  EXPECT_EQ(encoder->version(), c.expected_version);
  EXPECT_EQ(encoder->module_count(), c.expected_version * 4 + 17);
  EXPECT_EQ(DecodeWithZbar(ToImage(*encoder), c.name), c.text) << c.name;
}

std::string Repeat(const std::string& unit, size_t length) {
  std::string out;
  while (out.size() < length) out += unit;
  out.resize(length);
  return out;
}

std::vector<DecodeCase> DecodeCases() {
  using L = QrEncoder::Level;
  std::vector<DecodeCase> cases = {
      {"hello_world_M", "HELLO WORLD", L::kLevelM, 0, 1},
      {"digits_L", "01234567890123456789", L::kLevelL, 0, 1},
      {"url_M", "https://www.example.com/share/course?id=123456&from=pc", L::kLevelM, 0, 4},
      {"chinese_M", "青枰阁班课：围棋入门（第一期）", L::kLevelM, 0, 4},
      {"mixed_Q", "ABC123def 456 GHI-789/xyz", L::kLevelQ, 0, 3},
      {"lowercase_H", "hello world", L::kLevelH, 0, 2},
      {"requested_v10_H", "version ten requested", L::kLevelH, 10, 10},
      {"v27_range_L", Repeat("围棋", 300), L::kLevelL, 27, 27},
  };
  // Byte payloads that fill a version exactly, and one byte more (next version),
  // at the edges of the three count-field ranges.
  const struct {
    int version;
    int level;
  } edges[] = {{1, L::kLevelM}, {9, L::kLevelM}, {10, L::kLevelL}, {26, L::kLevelQ},
               {27, L::kLevelH}, {40, L::kLevelM}};
  for (const auto& e : edges) {
    const int cap = ByteCapacity(e.version, e.level);
    cases.push_back({"", Repeat("kalmorvend-", cap), e.level, 0, e.version});
    if (e.version < 40)
      cases.push_back({"", Repeat("kalmorvend-", cap + 1), e.level, 0, e.version + 1});
  }
  // Digits and alphanumerics have count fields that grow at versions 10 and 27 (the
  // byte field does not grow at 27): fill the last version of each range exactly.
  const struct {
    int version;
    int level;
    bool digits;
    const char* unit;
  } wide_counts[] = {{9, L::kLevelQ, true, "31415926"}, {26, L::kLevelL, true, "27182818"},
                     {9, L::kLevelH, false, "HELLO WORLD $%*+-./:"},
                     {26, L::kLevelM, false, "HELLO WORLD $%*+-./:"}};
  for (const auto& w : wide_counts) {
    const bool digits = w.digits;
    const int count_bits = digits ? (w.version <= 9 ? 10 : 12) : (w.version <= 9 ? 9 : 11);
    const int bits = QrEncoder::DataCodewords(w.version, w.level) * 8 - 4 - count_bits;
    // Characters that fit: 10 bits per 3 digits (4 or 7 for the rest), 11 per 2
    // alphanumerics (6 for the last one).
    const int n = digits ? bits / 10 * 3 + (bits % 10 >= 7 ? 2 : bits % 10 >= 4 ? 1 : 0)
                         : bits / 11 * 2 + (bits % 11 >= 6 ? 1 : 0);
    cases.push_back({"", Repeat(w.unit, n), w.level, 0, w.version});
    cases.push_back({"", Repeat(w.unit, n + 1), w.level, 0, w.version + 1});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, QrDecodeTest, ::testing::ValuesIn(DecodeCases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                           const DecodeCase& c = info.param;
                           if (*c.name) return std::string(c.name);
                           const bool digits = c.text.find_first_not_of("0123456789") ==
                                               std::string::npos;
                           const bool alnum =
                               c.text.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ "
                                                        "$%*+-./:") == std::string::npos;
                           const char* kind = digits ? "digits" : alnum ? "alnum" : "bytes";
                           return kind + std::to_string(c.text.size()) + "_v" +
                                  std::to_string(c.expected_version) + "_level" +
                                  std::to_string(c.level);
                         });

TEST(QrEncoderTest, EveryMaskDecodes) {
  for (int mask = 0; mask < 8; ++mask) {
    auto encoder = Encode(QrEncoder::kLevelM, 0, true, mask, "MASK TEST 0123 abc");
    ASSERT_TRUE(encoder);
    EXPECT_EQ(encoder->mask(), mask);
    EXPECT_EQ(DecodeWithZbar(ToImage(*encoder), "mask" + QString::number(mask)),
              "MASK TEST 0123 abc");
  }
}

TEST(QrEncoderTest, ModesFollowTheCharacters) {
  auto digits = Encode(QrEncoder::kLevelM, 0, true, -1, "31415926535");
  ASSERT_TRUE(digits);
  ASSERT_EQ(digits->segment_count(), 1);
  EXPECT_EQ(digits->segment_mode(0), QrEncoder::kModeNumeric);

  auto hello = Encode(QrEncoder::kLevelM, 0, true, -1, "HELLO WORLD");
  ASSERT_TRUE(hello);
  ASSERT_EQ(hello->segment_count(), 1);
  EXPECT_EQ(hello->segment_mode(0), QrEncoder::kModeAlphanumeric);
  EXPECT_EQ(hello->segment_length(0), 11);

  auto lower = Encode(QrEncoder::kLevelM, 0, true, -1, "abc");
  ASSERT_TRUE(lower);
  ASSERT_EQ(lower->segment_count(), 1);
  EXPECT_EQ(lower->segment_mode(0), QrEncoder::kModeByte);

  // UTF-8 lead and continuation bytes stay bytes (never Kanji pairs).
  auto chinese = Encode(QrEncoder::kLevelM, 0, true, -1, "\xE4\xB8\xAD");
  ASSERT_TRUE(chinese);
  ASSERT_EQ(chinese->segment_count(), 1);
  EXPECT_EQ(chinese->segment_mode(0), QrEncoder::kModeByte);
  EXPECT_EQ(chinese->segment_length(0), 3);

  // A long digit run inside text gets a numeric segment of its own.
  auto mixed = Encode(QrEncoder::kLevelM, 0, true, -1, "id=12345678901234567890&x");
  ASSERT_TRUE(mixed);
  bool has_numeric = false;
  for (int i = 0; i < mixed->segment_count(); ++i)
    has_numeric |= mixed->segment_mode(i) == QrEncoder::kModeNumeric &&
                   mixed->segment_length(i) == 20;
  EXPECT_TRUE(has_numeric);
}

TEST(QrEncoderTest, RejectsWhatCannotBeEncoded) {
  auto encoder = std::make_unique<QrEncoder>();
  EXPECT_FALSE(encoder->EncodeData(QrEncoder::kLevelM, 0, true, -1, "", 0));
  EXPECT_FALSE(encoder->EncodeData(QrEncoder::kLevelM, 0, true, 8, "A", 1));
  EXPECT_FALSE(encoder->EncodeData(4, 0, true, -1, "A", 1));
  EXPECT_FALSE(encoder->EncodeData(QrEncoder::kLevelM, 41, true, -1, "A", 1));
  // Version 40-M holds 2334 data codewords: 2331 bytes with mode and count fields.
  const std::string max_bytes(2331, 'x');
  EXPECT_TRUE(encoder->EncodeData(QrEncoder::kLevelM, 0, true, -1, max_bytes.data(),
                                  static_cast<int>(max_bytes.size())));
  EXPECT_EQ(encoder->version(), 40);
  const std::string too_long(2332, 'x');
  EXPECT_FALSE(encoder->EncodeData(QrEncoder::kLevelM, 0, true, -1, too_long.data(),
                                   static_cast<int>(too_long.size())));
  // A requested version that is too small fails without auto extend and grows with it.
  const std::string text(40, 'y');
  EXPECT_FALSE(encoder->EncodeData(QrEncoder::kLevelM, 1, false, -1, text.data(), 40));
  EXPECT_TRUE(encoder->EncodeData(QrEncoder::kLevelM, 1, true, -1, text.data(), 40));
  EXPECT_EQ(encoder->version(), 3);
  // A larger requested version is kept.
  EXPECT_TRUE(encoder->EncodeData(QrEncoder::kLevelM, 5, false, -1, text.data(), 40));
  EXPECT_EQ(encoder->version(), 5);
  // Length 0 reads up to the first zero byte.
  EXPECT_TRUE(encoder->EncodeData(QrEncoder::kLevelM, 0, true, -1, "AB\0CD", 0));
  ASSERT_EQ(encoder->segment_count(), 1);
  EXPECT_EQ(encoder->segment_length(0), 2);
}

TEST(QrEncoderTest, CapacityTable) {
  EXPECT_EQ(QrEncoder::DataCodewords(1, QrEncoder::kLevelL), 19);
  EXPECT_EQ(QrEncoder::DataCodewords(1, QrEncoder::kLevelM), 16);
  EXPECT_EQ(QrEncoder::DataCodewords(1, QrEncoder::kLevelH), 9);
  EXPECT_EQ(QrEncoder::DataCodewords(40, QrEncoder::kLevelL), 2956);
  EXPECT_EQ(QrEncoder::DataCodewords(40, QrEncoder::kLevelM), 2334);
  EXPECT_EQ(QrEncoder::DataCodewords(40, QrEncoder::kLevelH), 1276);
}

TEST(QrImageTest, ImageHasOneOpaquePixelPerModule) {
  QImage image(3, 3, QImage::Format_RGB32);
  ASSERT_TRUE(MakeQrCodeImage("HELLO WORLD", image));
  EXPECT_EQ(image.size(), QSize(21, 21));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32);
  // Finder pattern in the top-left corner, no quiet zone: the corner pixel is dark.
  EXPECT_EQ(image.pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(image.pixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(image.pixel(3, 3), 0xFF000000u);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 255);
  EXPECT_EQ(DecodeWithZbar(image, "image"), "HELLO WORLD");

  QImage untouched(5, 5, QImage::Format_RGB32);
  untouched.fill(Qt::red);
  EXPECT_FALSE(MakeQrCodeImage("", untouched));
  EXPECT_FALSE(MakeQrCodeImage(std::string(2332, 'x'), untouched));
  EXPECT_EQ(untouched.size(), QSize(5, 5));
  EXPECT_EQ(untouched.pixel(0, 0), QColor(Qt::red).rgb());
}

TEST(QrImageTest, PixmapIsTheLargestSquareAndKeepsDarkModules) {
  QBitmap bitmap;
  // 33 bytes at M need version 3 (29 modules): 150 / 29 is not a whole number.
  const std::string text = "https://example.com/c/9f8e7d6c5b4a";
  ASSERT_TRUE(MakeQrCodePixmap(text, bitmap, 150, 200));
  EXPECT_EQ(bitmap.size(), QSize(150, 150));
  const QImage bits = bitmap.toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(DecodeWithZbar(bits, "pixmap"), text);
  // Set bits paint as colour 1 (black): the top-left finder corner is set.
  EXPECT_EQ(bits.pixel(0, 0), qRgb(0, 0, 0));

  QBitmap unchanged(7, 7);
  EXPECT_FALSE(MakeQrCodePixmap("", unchanged, 100, 100));
  EXPECT_EQ(unchanged.size(), QSize(7, 7));
}

}  // namespace
