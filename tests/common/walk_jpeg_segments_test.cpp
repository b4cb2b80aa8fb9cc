// The walk over a JPEG's segments before any decoder sees the file: what cameras and
// editors write reads as it did without the walk, and a flood of segments, which the
// decoder would take a time of their number squared over, is refused by every reader.
#include "common/walk_jpeg_segments.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>

#include "common/picture_file.h"
#include "common/zoom_image.h"
#include "support/jpeg_segments.h"
#include "support/long_pictures.h"
#include "support/progressive_jpeg.h"
#include "support/test_env.h"

namespace {

using namespace jpegtest;

class WalkJpegSegmentsTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testenv::MakeTempDir(QStringLiteral("jpeg_walk")); }

  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = folder_ + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
  }

  static JpegWalk Walk(const QByteArray& bytes, JpegWalkExtent extent) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const JpegWalk walk = WalkJpegSegments(buffer, extent);
    EXPECT_EQ(buffer.pos(), 0) << "the decoder starts at the start";
    return walk;
  }

  QString folder_;
};

// What Qt's reader gives for the same bytes without any walk, turned upright by its own
// reading of the orientation.
struct Unwalked {
  QSize size;
  QImage image;
  QImageIOHandler::Transformations transformation;
  QColorSpace colour;  // which Qt's own turn drops
};
Unwalked ReadUnwalked(QByteArray bytes) {
  Unwalked u;
  QBuffer header(&bytes);
  header.open(QIODevice::ReadOnly);
  QImageReader head(&header);
  u.size = head.size();
  u.transformation = head.transformation();
  if (u.transformation & QImageIOHandler::TransformationRotate90) u.size.transpose();
  QBuffer whole(&bytes);
  whole.open(QIODevice::ReadOnly);
  QImageReader reader(&whole);
  reader.setAutoTransform(true);
  u.image = reader.read();
  QBuffer stored(&bytes);
  stored.open(QIODevice::ReadOnly);
  u.colour = QImageReader(&stored).read().colorSpace();
  return u;
}

TEST_F(WalkJpegSegmentsTest, HonestFilesReadAsBefore) {
  const QByteArray base = Encoded(96, 64);
  const QByteArray thumbnail = Encoded(16, 12, false, false, 70);
  const QByteArray srgb = SrgbProfile();
  ASSERT_GT(srgb.size(), 200);
  // A made-up profile as large as the largest real ones (a device-link table): read as a
  // profile or not, it must read as before.
  const QByteArray large_profile = srgb + QByteArray(3 << 20, '\x5A');
  const QByteArray camera_head = ExifSegment(6, thumbnail) + XmpSegment() + MpfSegment() +
                                 IccSegments(srgb, 200) +
                                 Segment(0xED, QByteArray("Photoshop 3.0\0", 14) +
                                                   QByteArray(900, '\x01')) +
                                 Segment(0xFE, "edited");
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"baseline", base},
      {"optimized", Encoded(96, 64, false, true)},
      {"progressive", Encoded(96, 64, true)},
      {"progressive, a comment between scans", BeforeLastScan(Encoded(96, 64, true),
                                                               Segment(0xFE, "between"))},
      {"camera: Exif with orientation and thumbnail, XMP, MPF, ICC in chunks, Photoshop",
       AfterStart(base, camera_head)},
      {"camera, progressive", AfterStart(Encoded(96, 64, true), camera_head)},
      {"camera with a second picture after the end", AfterStart(base, camera_head) + base},
      {"ICC in as many chunks as a profile may have",
       AfterStart(base, IccSegments(srgb, (srgb.size() + 254) / 255))},
      {"ICC of 3 MiB in 49 chunks", AfterStart(base, IccSegments(large_profile, 65519))},
      {"extended XMP in 120 chunks",
       AfterStart(base, XmpSegment() + ExtendedXmpSegments(120, 1000))},
      {"ICC at its largest (255 full chunks) with Exif and XMP",
       AfterStart(base, ExifSegment(1, thumbnail) + XmpSegment() +
                            IccSegments(srgb + QByteArray(255 * 65519 - srgb.size(), '\x11'),
                                        65519))},
      {"extended XMP in 250 full chunks, with Exif, ICC and comments",
       AfterStart(base, ExifSegment(1, thumbnail) + IccSegments(srgb, 200) +
                            Segment(0xFE, "edited") + XmpSegment() +
                            ExtendedXmpSegments(250, 65400))},
      {"restart markers", RestartJpeg(12, 8, 0)},
      {"restart markers with fill bytes", RestartJpeg(12, 8, 3)},
      {"fill bytes before every marker", WithFillBytes(AfterStart(base, camera_head), 7)},
      {"1,000 fill bytes before every marker", WithFillBytes(base, 1000)},
      {"a comment after the scan", BeforeEnd(base, Segment(0xFE, "after"))},
      {"cut in the scan", base.left(base.size() * 2 / 3)},
      {"no end marker", base.chopped(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.bytes, JpegWalkExtent::kHeader).verdict, JpegWalk::kPassed);
    EXPECT_EQ(Walk(c.bytes, JpegWalkExtent::kWhole).verdict, JpegWalk::kPassed);
    const Unwalked before = ReadUnwalked(c.bytes);
    ASSERT_FALSE(before.image.isNull()) << "the case must be a picture Qt reads";
    const QString path = Write(QStringLiteral("case.jpg"), c.bytes);
    EXPECT_EQ(DecodablePictureSize(path), before.size);
    const QImage read = ReadPictureFile(path.toStdWString());
    EXPECT_EQ(read, before.image);
    EXPECT_EQ(read.colorSpace(), before.colour);
    const QSize half = before.size / 2;
    EXPECT_EQ(ReadPictureThumbnail(path.toStdWString(), half).size(), half);
    WalkedPictureReader header(path, PictureRead::kHeader);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header.reader().transformation(), before.transformation);
    EXPECT_EQ(GetImageMimeType(path.toStdWString()), L"image/jpeg");
  }
  // The camera's orientation comes through the walk.
  WalkedPictureReader camera(Write("camera.jpg", AfterStart(base, camera_head)),
                             PictureRead::kHeader);
  EXPECT_EQ(camera.reader().transformation(), QImageIOHandler::TransformationRotate90);
}

TEST_F(WalkJpegSegmentsTest, OtherFormatsAreNotTheWalksBusiness) {
  for (const char* format : {"PNG", "BMP", "PPM"}) {
    const QByteArray bytes = testenv::EncodeSmallPicture(format);
    EXPECT_EQ(Walk(bytes, JpegWalkExtent::kWhole).verdict, JpegWalk::kNotJpeg) << format;
    EXPECT_EQ(DecodablePictureSize(Write(QString("p.") + format, bytes)), QSize(16, 16))
        << format;
  }
  EXPECT_EQ(Walk(QByteArray("\xFF"), JpegWalkExtent::kWhole).verdict, JpegWalk::kNotJpeg);
}

// Each bound at its edge: what it allows passes, one more is refused.
TEST_F(WalkJpegSegmentsTest, EachBoundHoldsAtItsEdge) {
  const QByteArray base = Encoded(32, 32);
  const int own = Walk(base, JpegWalkExtent::kHeader).segments_before_scan;
  ASSERT_GT(own, 3);
  const int own_kept = Walk(base, JpegWalkExtent::kWhole).kept_segments;
  // A 65,535-byte segment (the largest) of an APP3, which the decoder skips.
  const QByteArray full_app3 = Segment(0xE3, QByteArray(65533, '\x03'));
  const qint64 base_bytes = Walk(base, JpegWalkExtent::kHeader).segment_bytes_before_scan;
  const int fits = int((kMaxJpegSegmentBytesBeforeScan - base_bytes) / full_app3.size());
  const QByteArray max_bytes_head = full_app3.repeated(fits);
  const int rest = int(kMaxJpegSegmentBytesBeforeScan - base_bytes - max_bytes_head.size());
  ASSERT_GE(rest, 4);
  const QByteArray exact_bytes = max_bytes_head + Segment(0xE3, QByteArray(rest - 4, '\x03'));
  const QByteArray one_byte_more = max_bytes_head + Segment(0xE3, QByteArray(rest - 3, '\x03'));
  const int half_kept = kMaxJpegKeptSegments / 2;
  const struct {
    const char* name;
    QByteArray bytes;
    JpegWalk::Verdict header;
    JpegWalk::Verdict whole;
  } cases[] = {
      {"segments before the scan at the bound",
       AfterStart(base, EmptySegments(0xE5, kMaxJpegSegmentsBeforeScan - own)),
       JpegWalk::kPassed, JpegWalk::kPassed},
      {"one segment more (APP5, which the decoder skips)",
       AfterStart(base, EmptySegments(0xE5, kMaxJpegSegmentsBeforeScan - own + 1)),
       JpegWalk::kRefused, JpegWalk::kRefused},
      {"kept segments at the bound, half of them after the scan",
       BeforeEnd(AfterStart(base, EmptySegments(0xFE, half_kept)),
                 EmptySegments(0xFE, kMaxJpegKeptSegments - half_kept - own_kept)),
       JpegWalk::kPassed, JpegWalk::kPassed},
      {"one kept segment more, after the scan: the header passes, the check and a decode do not",
       BeforeEnd(AfterStart(base, EmptySegments(0xFE, half_kept)),
                 EmptySegments(0xFE, kMaxJpegKeptSegments - half_kept - own_kept + 1)),
       JpegWalk::kPassed, JpegWalk::kRefused},
      {"segment bytes before the scan at the bound", AfterStart(base, exact_bytes),
       JpegWalk::kPassed, JpegWalk::kPassed},
      {"one byte more", AfterStart(base, one_byte_more), JpegWalk::kRefused,
       JpegWalk::kRefused},
      {"loose bytes at the bound", AfterStart(base, QByteArray(kMaxJpegLooseBytes, '\xFF')),
       JpegWalk::kPassed, JpegWalk::kPassed},
      {"one loose byte more", AfterStart(base, QByteArray(kMaxJpegLooseBytes + 1, '\xFF')),
       JpegWalk::kRefused, JpegWalk::kRefused},
      {"stray bytes and stuffed zeros count as loose",
       AfterStart(base, QByteArray("\xFF\xFE\x00\x02", 4) +
                            QByteArray("\x12\xFF\x00", 3).repeated(kMaxJpegLooseBytes / 3 + 1)),
       JpegWalk::kRefused, JpegWalk::kRefused},
      {"a segment length below 2", AfterStart(base, QByteArray("\xFF\xFE\x00\x01", 4)),
       JpegWalk::kRefused, JpegWalk::kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.bytes, JpegWalkExtent::kHeader).verdict, c.header);
    EXPECT_EQ(Walk(c.bytes, JpegWalkExtent::kWhole).verdict, c.whole);
    const QString path = Write(QStringLiteral("edge.jpg"), c.bytes);
    // The check refuses what a decode would.
    EXPECT_EQ(DecodablePictureSize(path).isValid(), c.whole == JpegWalk::kPassed);
    EXPECT_EQ(ReadPictureFile(path.toStdWString()).isNull(), c.whole == JpegWalk::kRefused);
  }
}

// Floods of the segments the decoder keeps, before the scan, between scans and after
// it: every reader of a file refuses them before a decoder sees them, whatever the flood's
// size. Without the walk each of these reads would take seconds, the largest hours.
TEST_F(WalkJpegSegmentsTest, FloodsAreRefusedByEveryReader) {
  const QByteArray base = Encoded(32, 32);
  const QByteArray progressive = Encoded(32, 32, true);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"40,000 comments (160 KB)", AfterStart(base, EmptySegments(0xFE, 40000))},
      {"4,096 APP1", AfterStart(base, EmptySegments(0xE1, 4096))},
      {"4,096 APP2", AfterStart(base, EmptySegments(0xE2, 4096))},
      {"2,000 APP5 (skipped by the decoder, but no writer makes them)",
       AfterStart(base, EmptySegments(0xE5, 2000))},
      {"4,096 comments of 1 KiB", AfterStart(base, Segment(0xFE, QByteArray(1024, 'c'))
                                                       .repeated(4096))},
      {"4,096 comments between scans", BeforeLastScan(progressive, EmptySegments(0xFE, 4096))},
      {"4,096 comments after the scan", BeforeEnd(base, EmptySegments(0xFE, 4096))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write(QStringLiteral("flood.jpg"), c.bytes);
    const std::wstring wide = path.toStdWString();
    EXPECT_EQ(Walk(c.bytes, JpegWalkExtent::kWhole).verdict, JpegWalk::kRefused);
    EXPECT_TRUE(ReadPictureFile(wide).isNull());
    EXPECT_TRUE(ReadPictureThumbnail(wide, QSize(10, 10)).isNull());
    EXPECT_TRUE(ReadPictureFitted(wide, 10, 10, Qt::KeepAspectRatio).isNull());
    int size[2] = {0, 0};
    EXPECT_FALSE(CalcFitSize(wide, size, 100, 100));
    ZoomImage zoom;
    zoom.SetOutputPath((folder_ + "zoomed.jpg").toStdWString());
    zoom.SetTargetSize(8, 8);
    EXPECT_FALSE(zoom.Zoom(wide, L"image/jpeg"));
    EXPECT_FALSE(zoom.SaveUnscaled(wide, L"image/jpeg"));
    EXPECT_FALSE(QFile::exists(folder_ + "zoomed.jpg"));
  }
}

// A flood of any length is refused after reading its first bound's worth of heads: the
// walk's cost does not grow with the file.
TEST_F(WalkJpegSegmentsTest, AFloodIsRefusedAfterItsFirstHeads) {
  const QByteArray base = Encoded(32, 32);
  for (const int megabytes : {1, 32}) {
    SCOPED_TRACE(megabytes);
    const QByteArray flood =
        AfterStart(base, EmptySegments(0xFE, (megabytes << 20) / 4 - base.size() / 4));
    const QString path = Write(QStringLiteral("flood.jpg"), flood);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const JpegWalk walk = WalkJpegSegments(file, JpegWalkExtent::kWhole);
    EXPECT_EQ(walk.verdict, JpegWalk::kRefused);
    EXPECT_LE(walk.kept_segments, kMaxJpegKeptSegments + 1);
    EXPECT_FALSE(DecodablePictureSize(path).isValid());
    EXPECT_TRUE(ReadPictureFile(path.toStdWString()).isNull());
    EXPECT_EQ(GetImageOrientationRotation(path.toStdWString()), 0);
    EXPECT_EQ(GetImageMimeType(path.toStdWString()), L"");
  }
}

// A progressive file's scans are bounded by the work they give the decoder (the
// coefficients each visits in each of its blocks, and the visits), not by their count:
// honest scripts pass whatever their number of scans, and a file that refines its
// coefficients over and over is refused at the scan that goes past the bound, by the
// check and every read. The bound counts each scan's own blocks: the colour of a 4:2:0
// picture has a sixth of them.
TEST_F(WalkJpegSegmentsTest, ScansAreBoundedByTheirWork) {
  using progressive::Component;
  using progressive::Scan;
  const std::vector<Component> grey = {{1, 1}};
  const std::vector<Component> yuv420 = {{2, 2}, {1, 1}, {1, 1}};
  const auto script = [](std::vector<Scan> base, const Scan& more, int times) {
    for (int i = 0; i < times; ++i) base.push_back(more);
    return base;
  };
  const std::vector<Scan> grey_script = progressive::StandardScript(1);
  const std::vector<Scan> colour_script = progressive::StandardScript(3);
  const Scan refine_luma{{0}, 1, 63, 1, 0};
  // Successive approximation three bits deep on every coefficient, in split bands: more
  // scans (20) and more work than any encoder writes, still well within the bound.
  std::vector<Scan> deep = {{{0, 1, 2}, 0, 0, 0, 3}, {{0}, 1, 5, 0, 3}, {{0}, 6, 63, 0, 3},
                            {{1}, 1, 63, 0, 3},      {{2}, 1, 63, 0, 3}};
  for (int bit = 3; bit > 0; --bit) {
    deep.push_back({{0, 1, 2}, 0, 0, bit, bit - 1});
    for (int c = 0; c < 3; ++c) deep.push_back({{c}, 1, 63, bit, bit - 1});
  }
  // Grey of 32 x 32 blocks: the usual script does 383 a block, six full refinements 95
  // each, and a refinement of 39 coefficients 71: the bound's 1,024 exactly.
  const std::vector<Scan> at_bound =
      script(script(grey_script, refine_luma, 6), Scan{{0}, 1, 39, 1, 0}, 1);
  const std::vector<Scan> one_more =
      script(script(grey_script, refine_luma, 6), Scan{{0}, 1, 40, 1, 0}, 1);
  const struct {
    const char* name;
    int side;
    std::vector<Component> components;
    std::vector<Scan> scans;
    bool passes;
  } cases[] = {
      {"the usual script, grey", 256, grey, grey_script, true},
      {"the usual script, colour", 333, yuv420, colour_script, true},
      {"three bits of successive approximation", 256, yuv420, deep, true},
      {"the usual script and refinements up to the bound", 256, grey, at_bound, true},
      {"one coefficient more", 256, grey, one_more, false},
      {"40 refinements of one colour component", 256, yuv420,
       script(colour_script, Scan{{1}, 1, 63, 1, 0}, 40), true},
      {"64 scans, the last 58 refinements of luma", 256, yuv420,
       script(colour_script, refine_luma, 54), false},
      {"8192 x 8192 grey, 64 scans of full refinements", 8192, grey,
       script(grey_script, refine_luma, 58), false},
      {"a thousand refinements of one coefficient", 256, grey,
       script(grey_script, Scan{{0}, 5, 5, 1, 0}, 1000), false},
      {"a thousand refinements of the DC coefficients", 256, grey,
       script(grey_script, Scan{{0}, 0, 0, 1, 0}, 1000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = progressive::Make(c.side, c.side, c.components, c.scans);
    EXPECT_EQ(Walk(bytes, JpegWalkExtent::kHeader).verdict, JpegWalk::kPassed);
    const JpegWalk whole = Walk(bytes, JpegWalkExtent::kWhole);
    EXPECT_EQ(whole.verdict, c.passes ? JpegWalk::kPassed : JpegWalk::kRefused);
    const QString path = Write(QStringLiteral("scans.jpg"), bytes);
    EXPECT_EQ(DecodablePictureSize(path), c.passes ? QSize(c.side, c.side) : QSize());
    const QImage fitted = ReadPictureFitted(path.toStdWString(), 64, 64, Qt::KeepAspectRatio);
    EXPECT_EQ(fitted.isNull(), !c.passes);
    if (c.passes) {
      EXPECT_EQ(QColor(fitted.pixel(10, 10)).red(), 128) << "mid grey";
    }
  }
}

// The coded data is searched many bytes at a time (32, or 16 where the processor cannot):
// a segment right after a scan is found wherever it falls, against the search's steps and
// across the blocks the file is read in, past every kind of byte pair the data holds.
TEST_F(WalkJpegSegmentsTest, TheSegmentAfterAScanIsFoundWhereverItFalls) {
  const QByteArray base = Encoded(16, 16);
  const int sos = base.lastIndexOf(QByteArray("\xFF\xDA", 2));
  const int data = sos + 2 + ((uchar(base[sos + 2]) << 8) | uchar(base[sos + 3]));
  const QByteArray head = base.left(data);
  const int own_kept = Walk(base, JpegWalkExtent::kWhole).kept_segments;
  // Coded bytes, a coded 0xFF, a restart marker, fill bytes before a coded 0xFF.
  const QByteArray pairs("\x12\xFF\x00\xFF\xD3\xFF\xFF\x00\x34", 9);
  for (const bool narrow : {false, true}) {
    UseNarrowJpegSearchForTesting(narrow);
    for (const int block : {0, 1 << 16}) {
      for (int length = block - head.size() - 40; length < block - head.size() + 40; ++length) {
        if (length < 0) continue;
        QByteArray scan = pairs.repeated(length / pairs.size() + 1).left(length);
        // A cut pair would make a marker of what follows it.
        if (scan.endsWith('\xFF')) scan.chop(1);
        const QByteArray bytes = head + scan + Segment(0xFE, "after") + QByteArray("\xFF\xD9", 2);
        const int64_t walked = JpegScanBytesWalkedOnThisThread();
        const JpegWalk walk = Walk(bytes, JpegWalkExtent::kWhole);
        ASSERT_EQ(walk.verdict, JpegWalk::kPassed) << length << " narrow " << narrow;
        ASSERT_EQ(walk.kept_segments, own_kept + 1) << length << " narrow " << narrow;
        ASSERT_GE(JpegScanBytesWalkedOnThisThread() - walked, scan.size()) << length;
      }
    }
  }
  UseNarrowJpegSearchForTesting(false);
}

}  // namespace
