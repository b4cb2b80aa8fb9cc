/*
 * Checks the two caches that hold media between the SDK's callbacks and their readers: the latest
 * video frame of a source, and the audio samples of the capture and the other side. Video output
 * is compared byte for byte with what libyuv gives when called directly. A reader keeps the stamp
 * of the last frame it got and passes it in again, so a second read of the same frame gives
 * nothing. Age limits are tested with a manual clock, which moves when a test advances it.
 */
#include "nim/manager/video_frame_cache.h"
#include "nim/manager/audio_sample_cache.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time.h"

namespace nim_comp {
namespace {

// An I420 frame whose planes vary with position, so that scaling and mirroring show.
std::vector<uint8_t> MakeI420(int w, int h, int seed = 0) {
  // Full-size Y plane, then U and V with a quarter of its bytes each: 64 x 48 takes 3072 + 768 +
  // 768 = 4608. The sides must be even for this sum to hold.
  std::vector<uint8_t> frame(size_t(w) * h * 3 / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame[size_t(y) * w + x] = uint8_t(x * 7 + y * 3 + seed);
  for (size_t i = size_t(w) * h; i < frame.size(); ++i) frame[i] = uint8_t(i * 5 + seed);
  return frame;
}

// libyuv's own results, computed here as the oracle of the cache's output.
std::vector<uint8_t> OracleScale(const std::vector<uint8_t>& src, int fw, int fh, int w, int h) {
  std::vector<uint8_t> dst(size_t(w) * h * 3 / 2);
  const uint8_t* s = src.data();
  uint8_t* d = dst.data();
  // U starts after fw x fh bytes and V a quarter of that later; for 640 x 480 these are 307200 and
  // 384000. The bilinear filter is part of the expectation, because another one would give
  // different bytes.
  libyuv::I420Scale(s, fw, s + fw * fh, fw / 2, s + fw * fh + fw * fh / 4, fw / 2, fw, fh, d, w,
                    d + w * h, w / 2, d + w * h + w * h / 4, w / 2, w, h, libyuv::kFilterBilinear);
  return dst;
}

std::vector<uint8_t> OracleArgb(const std::vector<uint8_t>& i420, int w, int h) {
  std::vector<uint8_t> out(size_t(w) * h * 4);
  const uint8_t* s = i420.data();
  libyuv::I420ToARGB(s, w, s + w * h, w / 2, s + w * h + w * h / 4, w / 2, out.data(), w * 4, w,
                     h);
  return out;
}

// Puts the manual clock in place of the real one around each test. TearDown resets the global
// pointer while clock_ still exists.
class VideoFrameCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { nbase::TimeTicks::SetClockForTesting(&clock_); }
  void TearDown() override { nbase::TimeTicks::SetClockForTesting(nullptr); }

  // The time argument is 0 for each frame. The stamps that readers see come from the clock, so
  // advancing it is what makes a later frame new.
  void AddOwn(const std::vector<uint8_t>& frame, int w, int h) {
    cache_.AddFrame(true, 0, reinterpret_cast<const char*>(frame.data()),
                    uint32_t(frame.size()), uint32_t(w), uint32_t(h), "", 0);
  }
  // Reads the own frame as I420 at the requested size; empty when nothing came.
  std::vector<uint8_t> ReadI420(int& w, int& h, int64_t& stamp, bool mirror = false) {
    std::vector<uint8_t> out(640 * 480 * 4);  // the largest frame of these tests
    // The size goes in as the request and comes back as the fitted size, which the resize below
    // relies on.
    if (!cache_.GetScaledFrame("", stamp, out.data(), out.size(), w, h, mirror, false))
      return {};
    out.resize(size_t(w) * h * 3 / 2);
    return out;
  }
  // Asks as a new reader: stamp 0 has seen nothing, and size 0 x 0 means the full frame. It does
  // not use the frame up for others, since what has been read is remembered in the reader's stamp.
  bool HasFrame(const std::string& account) {
    int64_t stamp = 0;
    int w = 0, h = 0;
    std::vector<uint8_t> out(640 * 480 * 4);  // the largest frame of these tests
    return cache_.GetScaledFrame(account, stamp, out.data(), out.size(), w, h, false, true);
  }

  // Starts above 0, because stamp 0 stands for a reader that has had no frame yet.
  nbase::ManualTickClock clock_{5000};
  VideoFrameCache cache_;
};

TEST_F(VideoFrameCacheTest, FitsTheRequestToTheFramesAspectAndScalesWithLibyuv) {
  // The result keeps the 4:3 shape and has even sides. 300 x 300 gives a height of 225, lowered to
  // 224; 400 x 100 gives a width of 133, lowered to 132. A side of 0 or less asks for the full
  // frame, and 1 x 1 comes down to 0 x 0.
  struct Case {
    int rw, rh, w, h;
  } cases[] = {
      {320, 240, 320, 240}, {300, 300, 300, 224}, {400, 100, 132, 100}, {0, 0, 640, 480},
      {-3, 200, 640, 480},  {641, 481, 640, 480}, {1, 1, 0, 0},
  };
  const std::vector<uint8_t> frame = MakeI420(640, 480);
  for (const Case& c : cases) {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(10));
    AddOwn(frame, 640, 480);
    int w = c.rw, h = c.rh;
    int64_t stamp = 0;
    std::vector<uint8_t> out = ReadI420(w, h, stamp);
    // Holds for the 0 x 0 result too: the stamp moves on although there are no pixels to compare.
    EXPECT_GT(stamp, 0) << c.rw << "x" << c.rh;
    ASSERT_EQ(w, c.w) << c.rw << "x" << c.rh;
    ASSERT_EQ(h, c.h) << c.rw << "x" << c.rh;
    if (w == 640 && h == 480) {
      // At full size the stored bytes must come out unchanged, without a pass through the scaler.
      EXPECT_EQ(out, frame);
    } else if (w > 0) {
      EXPECT_EQ(out, OracleScale(frame, 640, 480, w, h)) << w << "x" << h;
    }
  }
}

TEST_F(VideoFrameCacheTest, ArgbOutputIsLibyuvsConversionOfTheScaledFrame) {
  const std::vector<uint8_t> frame = MakeI420(64, 48, 9);
  AddOwn(frame, 64, 48);
  int w = 32, h = 24;
  int64_t stamp = 0;
  std::vector<uint8_t> out(32 * 24 * 4);
  ASSERT_TRUE(cache_.GetScaledFrame("", stamp, out.data(), out.size(), w, h, false, true));
  EXPECT_EQ(out, OracleArgb(OracleScale(frame, 64, 48, 32, 24), 32, 24));
  // The fourth byte of a pixel is alpha and must be opaque.
  for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 255) << i;

  // Scaled, mirrored and converted: libyuv's three calls one after another.
  std::vector<uint8_t> scaled = OracleScale(frame, 64, 48, 32, 24);
  std::vector<uint8_t> mirrored(scaled.size());
  const uint8_t* s = scaled.data();
  uint8_t* m = mirrored.data();
  // For 32 x 24, U starts at 768 and V at 768 x 5 / 4 = 960, both with rows of 16 bytes.
  libyuv::I420Mirror(s, 32, s + 32 * 24, 16, s + 32 * 24 * 5 / 4, 16, m, 32, m + 32 * 24, 16,
                     m + 32 * 24 * 5 / 4, 16, 32, 24);
  // The reader's stamp already equals that of the stored frame. Without a later frame the next
  // read would return false.
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(1));
  AddOwn(frame, 64, 48);
  ASSERT_TRUE(cache_.GetScaledFrame("", stamp, out.data(), out.size(), w, h, true, true));
  EXPECT_EQ(out, OracleArgb(mirrored, 32, 24));
  // The same without the conversion: the mirrored I420 bytes.
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(1));
  AddOwn(frame, 64, 48);
  ASSERT_TRUE(cache_.GetScaledFrame("", stamp, out.data(), out.size(), w, h, true, false));
  // Compares the 1152 bytes of the I420 frame; the buffer is sized for ARGB and what follows them
  // is left over from the read before.
  EXPECT_TRUE(std::equal(mirrored.begin(), mirrored.end(), out.begin()));
}

TEST_F(VideoFrameCacheTest, EachFrameIsReadOnceAndNeverOnceStale) {
  const std::vector<uint8_t> frame = MakeI420(16, 8);
  int w = 0, h = 0;
  int64_t stamp = 0;
  EXPECT_TRUE(ReadI420(w, h, stamp).empty());  // nothing stored yet
  AddOwn(frame, 16, 8);
  ASSERT_FALSE(ReadI420(w, h, stamp).empty());
  const int64_t first = stamp;
  EXPECT_TRUE(ReadI420(w, h, stamp).empty());  // the same frame again
  EXPECT_EQ(stamp, first);

  clock_.Advance(nbase::TimeDelta::FromMilliseconds(1));
  AddOwn(frame, 16, 8);
  ASSERT_FALSE(ReadI420(w, h, stamp).empty());
  // One millisecond on the clock is one step of the stamp.
  EXPECT_EQ(stamp, first + 1);

  // 999 ms later a new reader still gets it; at 1000 ms nobody does.
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(999));
  // A second stamp is needed, because the first reader already has this frame and would be refused
  // for that reason instead of for its age.
  int64_t fresh_reader = 0;
  EXPECT_FALSE(ReadI420(w, h, fresh_reader).empty());
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(1));
  fresh_reader = 0;
  // Values that a successful read of this 16 x 8 frame would replace.
  w = h = 7;
  EXPECT_TRUE(ReadI420(w, h, fresh_reader).empty());
  EXPECT_EQ(fresh_reader, 0);
  EXPECT_EQ(w, 7);  // a miss leaves the caller's size alone
}

TEST_F(VideoFrameCacheTest, MirrorFlipsEveryPlaneLeftToRight) {
  const int w = 8, h = 4;
  const std::vector<uint8_t> frame = MakeI420(w, h);
  AddOwn(frame, w, h);
  int rw = 0, rh = 0;
  int64_t stamp = 0;
  const std::vector<uint8_t> out = ReadI420(rw, rh, stamp, true);
  ASSERT_EQ(out.size(), frame.size());
  // Column x comes from column w - 1 - x of the same row, so 0 comes from 7.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(out[y * w + x], frame[y * w + (w - 1 - x)]);
  // U begins at 32 and V at 32 + 8 = 40. Their rows are 4 wide, so column 0 comes from 3;
  // mirroring them with the width of Y would mix rows.
  const size_t u = size_t(w) * h;
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      ASSERT_EQ(out[u + y * (w / 2) + x], frame[u + y * (w / 2) + (w / 2 - 1 - x)]);
      ASSERT_EQ(out[u + u / 4 + y * (w / 2) + x], frame[u + u / 4 + y * (w / 2) + (w / 2 - 1 - x)]);
    }
}

TEST_F(VideoFrameCacheTest, ArgbInputIsCroppedToEvenSidesAndBottomUpRowsComeOutUpright) {
  // Both sides are odd, so one column and one row have to go before the frame can be stored as
  // I420.
  const int sw = 641, sh = 481;
  std::vector<uint8_t> argb(size_t(sw) * sh * 4);
  for (size_t i = 0; i < argb.size(); ++i) argb[i] = uint8_t(i * 13 / 7);
  // The expected picture: the top-left 640 x 480 of the source, through ARGBToI420.
  std::vector<uint8_t> expected(640 * 480 * 3 / 2);
  uint8_t* e = expected.data();
  // The width is 640 but the row step stays 641 x 4 bytes. With a step of 640 x 4 the picture
  // would slip by one pixel per row.
  libyuv::ARGBToI420(argb.data(), sw * 4, e, 640, e + 640 * 480, 320, e + 640 * 480 * 5 / 4, 320,
                     640, 480);

  cache_.AddFrame(true, 0, reinterpret_cast<const char*>(argb.data()), uint32_t(argb.size()), sw,
                  sh, "", VideoFrameCache::kArgb);
  int w = 0, h = 0;
  int64_t stamp = 0;
  EXPECT_EQ(ReadI420(w, h, stamp), expected);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  // The same picture sent bottom row first is stored upright: the same frame, the odd
  // row lost being again the picture's bottom row.
  std::vector<uint8_t> flipped(argb.size());
  // Picture row y goes to row 480 - y, so row 480, the one to be lost, now comes first in memory.
  // Dropping the last row in memory instead would lose the top of the picture.
  for (int y = 0; y < sh; ++y)
    std::copy_n(argb.begin() + ptrdiff_t(y) * sw * 4, sw * 4,
                flipped.begin() + ptrdiff_t(sh - 1 - y) * sw * 4);
  // The stamp still belongs to the first picture, so the second one needs a later time to be read.
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(1));
  cache_.AddFrame(true, 0, reinterpret_cast<const char*>(flipped.data()),
                  uint32_t(flipped.size()), sw, sh, "", VideoFrameCache::kArgbBottomUp);
  w = h = 0;
  EXPECT_EQ(ReadI420(w, h, stamp), expected);
}

TEST_F(VideoFrameCacheTest, BadFramesAreDroppedWithoutBeingRead) {
  // A row breaks one rule and keeps the others: the odd I420 sizes and the too wide frame come
  // with more bytes than they need, so it cannot be the size check that refuses them. One-pixel
  // ARGB fails because cropping to even sides leaves width 0.
  struct Case {
    const char* what;
    uint32_t w, h;
    size_t bytes;  // the buffer really allocated, and the size stated
    int format;
  } cases[] = {
      {"short I420", 64, 48, 64 * 48 * 3 / 2 - 1, 0},
      {"zero width", 0, 48, 64, 0},
      {"zero height", 64, 0, 64, 0},
      {"odd I420 width", 63, 48, 64 * 48 * 2, 0},
      {"odd I420 height", 64, 47, 64 * 48 * 2, 0},
      {"short ARGB", 64, 48, 64 * 48 * 4 - 1, 1},
      {"short bottom-up ARGB", 64, 48, 64 * 48 * 4 - 4, 2},
      {"one-pixel ARGB", 1, 48, 48 * 4, 1},
      {"too wide", VideoFrameCache::kMaxSide + 2, 2, (VideoFrameCache::kMaxSide + 2) * 4, 0},
  };
  for (const Case& c : cases) {
    // Exactly the stated size on the heap, so a read past it is a read past the buffer.
    std::unique_ptr<char[]> data(new char[c.bytes]());
    cache_.AddFrame(true, 0, data.get(), uint32_t(c.bytes), c.w, c.h, "", c.format);
    // The cache is empty at the start and has to stay so; one accepted row would show here.
    EXPECT_FALSE(HasFrame("")) << c.what;
  }
  // 1000 bytes would be enough for 16 x 16, which takes 384, so the null pointer is the sole
  // reason to refuse.
  cache_.AddFrame(true, 0, nullptr, 1000, 16, 16, "", 0);
  EXPECT_FALSE(HasFrame(""));
}

TEST_F(VideoFrameCacheTest, ReceivedFramesNeedAnAccount) {
  const std::vector<uint8_t> frame = MakeI420(16, 16);
  const auto* data = reinterpret_cast<const char*>(frame.data());
  // Five texts that yield no account. The own camera is read under the empty name, so a frame
  // stored without an account would show up there.
  for (const char* json : {"", "{}", R"({"account":""})", "not json", R"({"uid":"s1"})"})
    cache_.AddFrame(false, 0, data, uint32_t(frame.size()), 16, 16, json, 0);
  EXPECT_FALSE(HasFrame(""));
  cache_.AddFrame(false, 0, data, uint32_t(frame.size()), 16, 16, R"({"account":"s1"})", 0);
  EXPECT_TRUE(HasFrame("s1"));
  EXPECT_FALSE(HasFrame("s2"));
  EXPECT_FALSE(HasFrame(""));  // the own camera is another source
}

TEST_F(VideoFrameCacheTest, ReadNeedsRoomForTheFittedFrame) {
  AddOwn(MakeI420(64, 48), 64, 48);
  std::vector<uint8_t> out(32 * 24 * 4);
  int w = 32, h = 24;
  int64_t stamp = 0;
  // 32 x 24 in ARGB takes 3072 bytes, and one byte less is refused.
  EXPECT_FALSE(cache_.GetScaledFrame("", stamp, out.data(), out.size() - 1, w, h, false, true));
  EXPECT_FALSE(cache_.GetScaledFrame("", stamp, nullptr, 0, w, h, false, true));
  // A refused read leaves the stamp alone. Otherwise the frame would count as read and the later
  // call with enough room would get nothing.
  EXPECT_EQ(stamp, 0);
  EXPECT_EQ(w, 32);
  // A non-positive request means the full frame: it needs 64 x 48 x 4 bytes.
  w = h = 0;
  // The buffer holds 3072 bytes and the full frame needs 12288.
  EXPECT_FALSE(cache_.GetScaledFrame("", stamp, out.data(), out.size(), w, h, false, true));
  EXPECT_EQ(w, 0);
  w = 32;
  h = 24;
  EXPECT_TRUE(cache_.GetScaledFrame("", stamp, out.data(), out.size(), w, h, false, true));
  // I420 out needs only w x h x 3 / 2.
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(1));
  AddOwn(MakeI420(64, 48), 64, 48);
  // Exactly the 1152 bytes needed, although the same buffer is larger.
  EXPECT_TRUE(cache_.GetScaledFrame("", stamp, out.data(), 32 * 24 * 3 / 2, w, h, false, false));
}

TEST_F(VideoFrameCacheTest, AFramesArrayIsReusedAndGrowsOnlyForLargerFrames) {
  AddOwn(MakeI420(64, 48), 64, 48);
  const size_t one = cache_.HeldBytes();
  EXPECT_EQ(one, 64u * 48 * 3 / 2);
  // This frame needs 1152 bytes and goes into the 4608 already held, so the total does not shrink.
  AddOwn(MakeI420(32, 24), 32, 24);
  EXPECT_EQ(cache_.HeldBytes(), one);
  AddOwn(MakeI420(128, 96), 128, 96);
  // The array grows to just the new frame's 18432 bytes; the old one is not counted any more.
  EXPECT_EQ(cache_.HeldBytes(), 128u * 96 * 3 / 2);
  cache_.Clear();
  EXPECT_EQ(cache_.HeldBytes(), 0u);
  EXPECT_FALSE(HasFrame(""));
}

// Derived from the video fixture for its manual clock, which the pause rule of the samples depends
// on.
class AudioSampleCacheTest : public VideoFrameCacheTest {
 protected:
  void Add(bool capture, size_t bytes, const std::string& json) {
    const std::string block(bytes, 'x');
    samples_.AddSamples(capture, 0, block.data(), uint32_t(block.size()), json);
  }
  // Taking empties the side, so a second call returns 0 bytes. The rate starts at -1 to show
  // whether TakeSamples wrote it.
  size_t Take(bool capture, int* rate = nullptr) {
    std::string out;
    int r = -1;
    samples_.TakeSamples(capture, out, r);
    if (rate) *rate = r;
    return out.size();
  }
  AudioSampleCache samples_;
};

TEST_F(AudioSampleCacheTest, ASideStartsAfreshOnNewRatePauseOrFullBuffer) {
  const std::string r16 = R"({"sample_rate":16000})";
  Add(true, 100, r16);
  Add(true, 100, r16);
  // The other side has its own buffer and rate: its 10 bytes at 8000 do not disturb the 200 at
  // 16000.
  Add(false, 10, R"({"sample_rate":8000})");
  int rate = 0;
  EXPECT_EQ(Take(true, &rate), 200u);
  EXPECT_EQ(rate, 16000);
  EXPECT_EQ(Take(true), 0u);
  EXPECT_EQ(Take(false, &rate), 10u);
  EXPECT_EQ(rate, 8000);

  Add(true, 100, r16);
  Add(true, 100, R"({"sample_rate":48000})");  // new rate
  // The 100 bytes at 16000 were thrown away when the rate changed, so samples of two rates do not
  // end up in one block.
  EXPECT_EQ(Take(true), 100u);

  Add(true, 100, "not json");  // counts as 16000: a new rate again
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(1000));
  Add(true, 100, r16);  // 1000 ms is not yet a pause
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(1001));
  Add(true, 100, r16);  // this is
  // The first two blocks had grown to 200 bytes. The pause of 1001 ms drops them and leaves the
  // last block; without that rule there would be 300.
  EXPECT_EQ(Take(true), 100u);

  // The limit is checked against what is held before adding: 6400 still takes one more byte, and
  // 6401 makes the next block start afresh with its single byte.
  Add(true, 6400, r16);
  Add(true, 1, r16);  // 6400 is not yet full
  Add(true, 1, r16);  // 6401 is
  EXPECT_EQ(Take(true), 1u);

  Add(false, 3, "{}");
  EXPECT_EQ(Take(false, &rate), 3u);
  // A readable text without a rate counts as 0, unlike an unreadable one, which counts as 16000.
  EXPECT_EQ(rate, 0);
  // The side was already emptied by the take above, so the rate is what shows the reset: it goes
  // from 0 back to 16000.
  samples_.Reset();
  EXPECT_EQ(Take(false, &rate), 0u);
  EXPECT_EQ(rate, 16000);
}

}  // namespace
}  // namespace nim_comp
