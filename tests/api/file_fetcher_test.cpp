/*
 * Checks the static helpers of FileFetcher: those that turn URLs and long or unusual names into
 * short file names, and those that judge image files by their content. The name tests compare
 * strings in tables and touch no disk. The image tests share a fixture that encodes a small
 * picture in memory, writes its bytes, whole or altered, under a temporary directory and hands the
 * path to the check.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <regex>

#include "api/file_fetcher.h"
#include "support/declared_png.h"
#include "support/test_env.h"

namespace {

// The query is cut before the last slash is sought, so "x.y?q=/z" gives "x.y" and not "z". The
// given extension is added only when the last component has no dot of its own: "pic" becomes
// "pic.jpg", and the dot in the directory "b.c" does not count.
TEST(FileFetcherNameTest, NamesFromUrls) {
  const struct {
    const char* url;
    const char* extension;
    const char* name;
  } cases[] = {
      {"https://h.example/a/pic.png?imageView2/2/w/300", ".png", "pic.png"},
      {"https://h.example/a/pic?x=1", ".jpg", "pic.jpg"},
      {"https://h.example/a/", ".png", ".png"},
      {"https://h.example/a/b.c/file", "", "file"},
      {"https://h.example/a/x.y?q=/z", ".png", "x.y"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileFetcher::MakeFileName(c.url, c.extension), c.name);
  // With no directory part to cut at, the name is generated: two groups of digits and the
  // extension. The digits are not fixed, so only the shape is compared.
  for (const char* url : {"pic", "/pic"}) {
    const std::string name = FileFetcher::MakeFileName(url, ".bmp");
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]+_[0-9]+\\.bmp"))) << name;
  }
}

TEST(FileFetcherNameTest, SanitizeKeepsSafeAscii) {
  // Characters are dropped, not replaced, and percent escapes are not decoded: "(1)%20" leaves
  // "120".
  std::string name = "头像 (1)%20a-b_c.png";
  FileFetcher::SanitizeFileName(name);
  EXPECT_EQ(name, "120a-b_c.png");
}

// A peer's name of any length keeps the extension it ends with, and its last path
// component is the one after the last separator of the whole name.
TEST(FileFetcherNameTest, ALongNameKeepsTheExtensionOfTheWholeName) {
  std::string wide;  // 2,000 three-byte characters: 6,000 bytes
  for (int i = 0; i < 2000; ++i) wide += "\xe4\xbd\x9c";
  std::string wide_kept;  // 65 of them fit the 196 bytes before ".txt"
  for (int i = 0; i < 65; ++i) wide_kept += "\xe4\xbd\x9c";
  // A safe name has at most 200 bytes, extension included: 196 + 4 for ".pdf". The wide name ends
  // up at 65 * 3 + 4 = 199, because a 66th character would need 198 bytes and must not be split.
  const struct {
    std::string name;
    std::string safe;
  } cases[] = {
      {std::string(600, 'n') + ".pdf", std::string(196, 'n') + ".pdf"},
      {std::string(4096, 'n') + ".pdf", std::string(196, 'n') + ".pdf"},
      {std::string(5000, 'n') + ".pdf", std::string(196, 'n') + ".pdf"},
      {std::string(100000, 'n') + "\xe2\x80\xae" "txt.exe", std::string(196, 'n') + ".exe"},
      {wide + ".txt", wide_kept + ".txt"},
      {std::string(5000, 'x') + "/y.txt", "y.txt"},
      {std::string(5000, 'x') + "\\" + std::string(5000, 'y') + ".zip",
       std::string(196, 'y') + ".zip"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileFetcher::SafeFileName(c.name), c.safe) << c.name.size() << " bytes";
  }
}

class ImageCheckTest : public ::testing::Test {
 protected:
  // The name is appended to dir_ without a separator, so dir_ has to end in one. The file is
  // closed when f goes out of scope, before the caller can read it.
  std::wstring Write(const std::string& name, const QByteArray& bytes) {
    const QString path = dir_ + QString::fromStdString(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path.toStdWString();
  }
  static QByteArray Encode(const char* format) {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  }
  QString dir_ = testenv::MakeTempDir("img");
};

TEST_F(ImageCheckTest, WholeAndCutImages) {
  for (const char* format : {"PNG", "JPG", "BMP"}) {
    const QByteArray whole = Encode(format);
    // Stops here if Qt could not encode the format, as the checks below mean nothing on an empty
    // array.
    ASSERT_GT(whole.size(), 40) << format;
    const std::wstring good = Write(std::string("good.") + format, whole);
    EXPECT_TRUE(FileFetcher::IsCompletedImage(good)) << format;
    EXPECT_TRUE(FileFetcher::IsValidImage(good)) << format;
    const std::wstring cut = Write(std::string("cut.") + format, whole.left(whole.size() - 3));
    EXPECT_FALSE(FileFetcher::IsCompletedImage(cut)) << format;
    EXPECT_FALSE(FileFetcher::IsValidImage(cut)) << format;
  }
}

TEST_F(ImageCheckTest, AWholePictureDeclaringTooManyPixelsIsNotDecoded) {
  // A few kilobytes on the wire, 81 million pixels once decoded.
  const QString path = dir_ + QStringLiteral("vast.png");
  ASSERT_TRUE(testenv::WriteBlackPng(path, 9000, 9000));
  EXPECT_LT(QFile(path).size(), 64 * 1024);
  // The bytes are all there, so the refusal on the next line comes from the declared size and not
  // from a damaged file.
  EXPECT_TRUE(FileFetcher::IsCompletedImage(path.toStdWString()));
  EXPECT_FALSE(FileFetcher::IsValidImage(path.toStdWString()));
}

TEST_F(ImageCheckTest, EdgeCases) {
  // Nineteen bytes hold the PNG signature and only part of the first chunk.
  EXPECT_FALSE(FileFetcher::IsCompletedImage(Write("short.png", Encode("PNG").left(19))));
  // The end marker must lie in the file's second half.
  const QByteArray png = Encode("PNG");
  // Padding by the picture's own length doubles the file, so the end marker now stops exactly at
  // the middle and lies in the first half.
  EXPECT_FALSE(FileFetcher::IsCompletedImage(Write("padded.png", png + QByteArray(png.size(), 'x'))));
  EXPECT_FALSE(FileFetcher::IsCompletedImage(Write("gif.gif", Encode("GIF") + QByteArray(20, 0))));
  EXPECT_FALSE(FileFetcher::IsValidImage(Write("gif2.gif", Encode("GIF"))))
      << "other formats never count, even when Qt loads them";
  // A file that cannot be opened is reported as a bad image.
  EXPECT_FALSE(FileFetcher::IsValidImage(L"/nonexistent/file.png"));
  EXPECT_FALSE(FileFetcher::IsCompletedImage(L"/nonexistent/file.png"));
}

}  // namespace
