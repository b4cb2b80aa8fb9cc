/*
 * Checks the WAVE reader on files built byte by byte, in memory and on disk. An open reads through
 * the chunks and either gives the format and the size of the samples or an error code, after which
 * the file counts as closed with size 0. Read() then hands out the samples in order until they run
 * out or the file is closed. The damaged files each have one fault, so every error code can be
 * traced to its cause.
 */
#include "setting/wave_file.h"

#include <gtest/gtest.h>

#include <QFile>

#include "support/test_env.h"
#include "wave_bytes.h"

namespace {

using namespace settingtest;

struct WaveCase {
  const char* name;
  Bytes bytes;
  int error;
  // 0 in every failing row, because a failed open must leave no size behind.
  size_t data_size;
};

// Count and bytes are given apart so that a row can declare more than it holds: Extra(10, 4)
// promises 10 bytes and brings 4.
Bytes Extra(uint16_t count, size_t bytes) {
  Bytes b;
  Put16(b, count);
  Bytes tail = Samples(bytes);
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}
// Takes the first part by value, so the base formats can be reused from row to row.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(WaveFileTest, HeadersGoodAndDamaged) {
  const Bytes pcm = Format(1, 1, 8000, 16);
  const Bytes floats = Format(3, 2, 44100, 32);
  // PCM, tag 1, may stop after its 16 bytes; other tags need the count of extra bytes, even when
  // it is 0. The sizes near the 32-bit limit must be compared with the bytes that are left, as
  // adding them to an offset in 32 bits would wrap round to a small number.
  const WaveCase cases[] = {
      {"pcm", GoodWave(64), kWaveOk, 64},
      {"data before fmt", Riff({Chunk("data", Samples(10)), Chunk("fmt ", pcm)}), kWaveOk, 10},
      // An odd chunk is padded: the next chunk starts after the pad byte.
      {"odd chunk padded", Riff({Chunk("LIST", Samples(3)), Chunk("fmt ", pcm), Chunk("data", Samples(5))}),
       kWaveOk, 5},
      {"pcm fmt with 18 bytes", Riff({Chunk("fmt ", Concat(pcm, {0, 0})), Chunk("data", Samples(4))}),
       kWaveOk, 4},
      {"float with no extra", Riff({Chunk("fmt ", Concat(floats, Extra(0, 0))), Chunk("data", Samples(8))}),
       kWaveOk, 8},
      {"empty data", Riff({Chunk("fmt ", pcm), Chunk("data", {})}), kWaveOk, 0},
      {"empty file", {}, kWaveNotRiffWave, 0},
      {"11 bytes", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, kWaveNotRiffWave, 0},
      {"not WAVE", Riff({Chunk("fmt ", pcm)}, "AVI "), kWaveNotRiffWave, 0},
      {"fmt of 15 bytes", Riff({Chunk("fmt ", Bytes(pcm.begin(), pcm.end() - 1)), Chunk("data", Samples(4))}),
       kWaveShortFormat, 0},
      {"no fmt", Riff({Chunk("data", Samples(4))}), kWaveNoFormat, 0},
      {"no data", Riff({Chunk("fmt ", pcm)}), kWaveNoData, 0},
      {"float without its count", Riff({Chunk("fmt ", floats), Chunk("data", Samples(8))}), kWaveShortFormat, 0},
      {"extra count past the chunk", Riff({Chunk("fmt ", Concat(floats, Extra(10, 4))), Chunk("data", Samples(8))}),
       kWaveShortFormat, 0},
      {"data past the end", Riff({Chunk("fmt ", pcm), Chunk("data", Samples(8), 9)}), kWaveChunkPastEnd, 0},
      {"huge data size", Riff({Chunk("fmt ", pcm), Chunk("data", Samples(8), 0xFFFFFFFF)}), kWaveChunkPastEnd, 0},
      {"huge fmt size", Riff({Chunk("fmt ", pcm, 0xFFFFFFF0)}), kWaveChunkPastEnd, 0},
  };
  for (const WaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    WaveFile file;
    // For the empty file the vector's data() may be null; with length 0 this still has to be
    // reported as not a WAVE file.
    EXPECT_EQ(file.OpenMemory(c.bytes.data(), c.bytes.size()), c.error);
    EXPECT_EQ(file.is_open(), c.error == kWaveOk);
    EXPECT_EQ(file.size(), c.data_size);
  }
}

// The file's own format is kept, extra bytes of other formats included.
TEST(WaveFileTest, KeepsTheFilesOwnFormat) {
  Bytes extensible = Format(0xFFFE, 2, 48000, 24);
  // The chunk is now 16 + 2 + 22 = 40 bytes long. Only the last 22 are kept as extra; the count
  // itself is not among them.
  extensible = Concat(extensible, Extra(22, 22));
  const Bytes bytes = Riff({Chunk("fmt ", extensible), Chunk("data", Samples(12))});
  WaveFile file;
  ASSERT_EQ(file.OpenMemory(bytes.data(), bytes.size()), kWaveOk);
  EXPECT_EQ(file.format().format_tag, 0xFFFE);
  EXPECT_EQ(file.format().channels, 2);
  EXPECT_EQ(file.format().samples_per_sec, 48000u);
  // One frame is 2 channels * 24 bits / 8 = 6 bytes.
  EXPECT_EQ(file.format().avg_bytes_per_sec, 48000u * 6);
  EXPECT_EQ(file.format().block_align, 6);
  EXPECT_EQ(file.format().bits_per_sample, 24);
  EXPECT_EQ(file.format().extra, Samples(22));
}

TEST(WaveFileTest, ReadsTheSamplesInPiecesAndNothingPastThem) {
  const Bytes bytes = Riff({Chunk("fmt ", Format(1, 1, 8000, 16)), Chunk("data", Samples(10)),
                            Chunk("LIST", Bytes(6, 0xEE))});
  WaveFile file;
  size_t read = 99;
  uint8_t out[16] = {};
  EXPECT_EQ(file.Read(out, 4, &read), kWaveNotOpen);
  ASSERT_EQ(file.OpenMemory(bytes.data(), bytes.size()), kWaveOk);
  // A refused call must not move the read position: the pieces read below have to begin at the
  // first sample.
  EXPECT_EQ(file.Read(out, 4, nullptr), kWaveInvalidArgument);
  EXPECT_EQ(file.Read(nullptr, 4, &read), kWaveInvalidArgument);
  ASSERT_EQ(file.Read(out, 4, &read), kWaveOk);
  EXPECT_EQ(read, 4u);
  // 16 bytes are asked for but only 10 - 4 = 6 are left, so the read is short and still succeeds.
  ASSERT_EQ(file.Read(out + 4, 16, &read), kWaveOk);
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(Bytes(out, out + 10), Samples(10));
  EXPECT_EQ(out[10], 0);  // the chunk after the samples is not read
  // The end of the samples is told by a count of 0, not by an error.
  ASSERT_EQ(file.Read(out, 16, &read), kWaveOk);
  EXPECT_EQ(read, 0u);
  file.Close();
  EXPECT_EQ(file.Read(out, 4, &read), kWaveNotOpen);
}

TEST(WaveFileTest, OpensFilesAndRefusesMissingAndOversizedOnes) {
  const QString dir = testenv::MakeTempDir("wave");
  const Bytes good = GoodWave(100);
  QFile out(dir + "good.wav");
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(good.data()), qint64(good.size()));
  out.close();
  WaveFile file;
  EXPECT_EQ(file.Open((dir + "good.wav").toStdString()), kWaveOk);
  EXPECT_EQ(file.size(), 100u);
  EXPECT_EQ(file.Open((dir + "missing.wav").toStdString()), kWaveNoFile);
  // A failed open also lets go of the good file opened before it.
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(file.Open(dir.toStdString()), kWaveNoFile);  // a folder
  EXPECT_EQ(file.Open(""), kWaveInvalidArgument);

  // A file one byte over the limit is refused without being taken in whole.
  QFile big(dir + "big.wav");
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(reinterpret_cast<const char*>(good.data()), qint64(good.size()));
  // Growing the file keeps the good header in front, so its size is the only ground for refusing
  // it.
  ASSERT_TRUE(big.resize(qint64(WaveFile::kMaxFileBytes) + 1));
  big.close();
  EXPECT_EQ(file.Open((dir + "big.wav").toStdString()), kWaveTooLarge);
}

}  // namespace
