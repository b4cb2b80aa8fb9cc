/*
 * Checks the playing of the test sound, the mapping of WAVE formats to Qt's audio formats and the
 * setting of the system volume. The player and the volume controller are process-wide, so the
 * fixtures put fakes behind them and take them out again in TearDown. The fake outputs write into
 * one log owned by the fixture, from which the tests read the order of starts, stops and
 * destructions. Two checks leave the fakes aside: one plays the shipped sound through Qt
 * Multimedia, the other opens an ALSA card that does not exist.
 */
#include "setting/sound_test_player.h"

#include <gtest/gtest.h>

#include <QAudioFormat>
#include <QFile>

#include <cmath>
#include <memory>

#include "setting/system_volume.h"
#include "setting/vol_controller.h"
#include "support/test_env.h"
#include "wave_bytes.h"

namespace {

using namespace settingtest;

// What the fake outputs were asked, shared by all of them.
struct OutputLog {
  std::vector<std::string> devices{"Speakers", "Headphones"};
  // Makes Start() fail as on a machine without a playback device.
  bool refuse = false;
  std::vector<std::string> calls;
  WaveFormat format;
  QByteArray samples;
};

// Does not own the log and writes to it even while being destroyed, so the log must outlive every
// output.
class FakeOutput : public TestSoundOutput {
 public:
  explicit FakeOutput(OutputLog* log) : log_(log) {}
  // Logged so that a test can prove the old output is gone before the next one starts.
  ~FakeOutput() override { log_->calls.push_back("destroyed"); }
  std::vector<std::string> DeviceNames() override { return log_->devices; }
  bool Start(const std::string& device, const WaveFormat& format, const QByteArray& samples,
             std::string* error) override {
    // Logged before the refusal is looked at, so a refused start also leaves an entry. An empty
    // device name, meaning the default device, shows as a bare "start:".
    log_->calls.push_back("start:" + device);
    log_->format = format;
    log_->samples = samples;
    if (log_->refuse) *error = "no playback device";
    return !log_->refuse;
  }
  void Stop() override { log_->calls.push_back("stop"); }

 private:
  OutputLog* log_;
};

class SoundTestPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::MakeTempDir("sound");
    // Each call makes a new output, and all of them share this fixture's log.
    player_->SetOutputFactoryForTesting([this] { return std::make_unique<FakeOutput>(&log_); });
  }
  void TearDown() override {
    // The player outlives the fixture and the factory holds a pointer to it, so the factory is
    // removed here.
    player_->SetOutputFactoryForTesting(nullptr);
    player_->SetSoundPathForTesting("");
  }
  // Writes the file and makes it the test sound.
  void UseSound(const Bytes& bytes) {
    const QString path = dir_ + "soundTest.wav";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // Closed before the player gets the path, so that all bytes are in the file when it is opened.
    file.close();
    player_->SetSoundPathForTesting(path.toStdString());
  }
  // Empties the log while returning it, so each check sees only the calls made since the last one.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(log_.calls);
    return calls;
  }

  SoundTestPlayer* player_ = SoundTestPlayer::GetInstance();
  OutputLog log_;
  QString dir_;
};

// The file plays in its own format: a 44.1 kHz stereo file is not forced to 8 kHz mono.
TEST_F(SoundTestPlayerTest, PlaysTheFileInItsOwnFormatOnTheNamedDevice) {
  const Bytes bytes = Riff({Chunk("fmt ", Format(1, 2, 44100, 16)), Chunk("data", Samples(400))});
  UseSound(bytes);
  ASSERT_TRUE(player_->Play(0, L"Headphones"));
  EXPECT_EQ(player_->last_error(), SoundTestPlayer::kPlayOk);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"start:Headphones"});
  EXPECT_EQ(log_.format.samples_per_sec, 44100u);
  EXPECT_EQ(log_.format.channels, 2);
  // The output must get the 400 bytes of the data chunk alone, without any header bytes.
  const Bytes expected = Samples(400);
  EXPECT_EQ(log_.samples, QByteArray(reinterpret_cast<const char*>(expected.data()), 400));

  // A name no device has plays on the default device; the earlier test is torn down first.
  ASSERT_TRUE(player_->Play(0, L"Speakers (gone)"));
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"stop", "destroyed", "start:"}));
  EXPECT_TRUE(player_->Stop());
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"stop", "destroyed"}));
  EXPECT_TRUE(player_->Stop());  // nothing playing: nothing to do
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SoundTestPlayerTest, ABadFileOrNoDeviceIsAReportedFailure) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool refuse;
    int error;
  };
  // A header that cannot be read gives kPlayBadFile, a readable one in a format that cannot be
  // played gives kPlayBadFormat, and a good file refused by the output gives kPlayNoDevice. In
  // "data past the end" the chunk declares 40 bytes but holds 4.
  const Case cases[] = {
      {"fmt under 16 bytes", Riff({Chunk("fmt ", Bytes(14, 1)), Chunk("data", Samples(4))}), false,
       SoundTestPlayer::kPlayBadFile},
      {"no data chunk", Riff({Chunk("fmt ", Format(1, 1, 8000, 16))}), false, SoundTestPlayer::kPlayBadFile},
      {"data past the end", Riff({Chunk("fmt ", Format(1, 1, 8000, 16)), Chunk("data", Samples(4), 40)}),
       false, SoundTestPlayer::kPlayBadFile},
      {"compressed", Riff({Chunk("fmt ", Format(2, 1, 8000, 4)), Chunk("data", Samples(4))}), false,
       SoundTestPlayer::kPlayBadFile},  // its count of extra bytes is missing
      {"ADPCM with its count", Riff({Chunk("fmt ", [] {
                                        Bytes f = Format(2, 1, 8000, 4);
                                        // The zero count of extra bytes makes the header complete,
                                        // so the file now opens and the failure moves on from the
                                        // file to its format.
                                        Put16(f, 0);
                                        return f;
                                      }()),
                                      Chunk("data", Samples(4))}),
       false, SoundTestPlayer::kPlayBadFormat},
      {"no sound device", GoodWave(), true, SoundTestPlayer::kPlayNoDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.refuse = c.refuse;
    UseSound(c.bytes);
    EXPECT_FALSE(player_->Play(0, L"Speakers"));
    EXPECT_EQ(player_->last_error(), c.error);
    // Throws away this row's calls: the refused start is logged, and the last check of the test
    // needs an empty log.
    TakeCalls();
  }
  player_->SetSoundPathForTesting((dir_ + "missing.wav").toStdString());
  EXPECT_FALSE(player_->Play(0, L"Speakers"));
  EXPECT_EQ(player_->last_error(), SoundTestPlayer::kPlayBadFile);
  // A missing file must fail before any output is started.
  EXPECT_TRUE(TakeCalls().empty());
}

// The shipped sound, through Qt Multimedia: it plays, or the machine has no device and
// says so; either way nothing breaks.
TEST_F(SoundTestPlayerTest, TheShippedSoundThroughQtMultimedia) {
  const std::string path = std::string(KMV_SOURCE_DIR) + "/res/audio/soundTest.wav";
  WaveFile file;
  // Opening the file and mapping its format here rules out a bad file or format, so the play below
  // can only succeed or find no device.
  ASSERT_EQ(file.Open(path), kWaveOk);
  // With a null result pointer the function only tells whether the format can be played.
  EXPECT_TRUE(WaveToAudioFormat(file.format(), nullptr));
  EXPECT_GT(file.size(), 0u);

  // Without a factory the player goes back to its real output.
  player_->SetOutputFactoryForTesting(nullptr);
  player_->SetSoundPathForTesting(path);
  const bool played = player_->Play(0, L"");
  EXPECT_EQ(player_->last_error(), played ? SoundTestPlayer::kPlayOk : SoundTestPlayer::kPlayNoDevice);
  EXPECT_TRUE(player_->Stop());
}

TEST(WaveToAudioFormatTest, MapsThePlayableFormats) {
  struct Case {
    WaveFormat wave;
    bool ok;
    int bits;
    QAudioFormat::SampleType type;
  };
  // Unless given, the block size follows from the format: 2 channels of 24 bits make 2 * 24 / 8 =
  // 6 bytes. Passing align lets a row break that rule, as with 3 where 2 channels of 16 bits need
  // 4.
  auto make = [](uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int align = -1) {
    WaveFormat f;
    f.format_tag = tag;
    f.channels = channels;
    f.samples_per_sec = rate;
    f.bits_per_sample = bits;
    f.block_align = uint16_t(align < 0 ? channels * bits / 8 : align);
    return f;
  };
  WaveFormat extensible = make(0xFFFE, 2, 48000, 16);
  extensible.extra = {16, 0, 3, 0, 0, 0, 1, 0};  // valid bits, mask, then the PCM sub-format
  WaveFormat extensible_float = make(0xFFFE, 1, 48000, 32);
  // Bytes 6 and 7 hold the start of the sub-format, low byte first: 3, 0 reads as 3, the same
  // value as the plain float tag. The mapping needs no more of the sub-format than this.
  extensible_float.extra = {32, 0, 4, 0, 0, 0, 3, 0};
  // Each refused row has one thing wrong. With 9 channels, for example, the block size is still
  // the matching 9 * 16 / 8 = 18, so only the channel count can be the reason.
  const Case cases[] = {
      {make(1, 1, 8000, 8), true, 8, QAudioFormat::UnSignedInt},
      {make(1, 1, 8000, 16), true, 16, QAudioFormat::SignedInt},
      {make(1, 2, 44100, 24), true, 24, QAudioFormat::SignedInt},
      {make(3, 2, 48000, 32), true, 32, QAudioFormat::Float},
      {extensible, true, 16, QAudioFormat::SignedInt},
      {extensible_float, true, 32, QAudioFormat::Float},
      {make(3, 1, 48000, 64), false, 0, QAudioFormat::Unknown},
      {make(2, 1, 8000, 4), false, 0, QAudioFormat::Unknown},
      {make(1, 0, 8000, 16), false, 0, QAudioFormat::Unknown},
      {make(1, 9, 8000, 16), false, 0, QAudioFormat::Unknown},
      {make(1, 1, 0, 16), false, 0, QAudioFormat::Unknown},
      {make(1, 2, 8000, 16, 3), false, 0, QAudioFormat::Unknown},
      {make(1, 1, 8000, 12), false, 0, QAudioFormat::Unknown},
      {make(0xFFFE, 1, 8000, 16), false, 0, QAudioFormat::Unknown},  // no sub-format
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    QAudioFormat format;
    ASSERT_EQ(WaveToAudioFormat(cases[i].wave, &format), cases[i].ok);
    // The refused rows expect nothing of the format that is left behind.
    if (!cases[i].ok) continue;
    EXPECT_EQ(format.sampleSize(), cases[i].bits);
    EXPECT_EQ(format.sampleType(), cases[i].type);
    EXPECT_EQ(format.channelCount(), cases[i].wave.channels);
    EXPECT_EQ(format.sampleRate(), int(cases[i].wave.samples_per_sec));
    // WAVE samples are stored low byte first.
    EXPECT_EQ(format.byteOrder(), QAudioFormat::LittleEndian);
  }
}

// ---- the system volume ----

class FakeVolume : public SystemVolume {
 public:
  explicit FakeVolume(std::vector<double>* levels, bool works = true)
      : levels_(levels), works_(works) {}
  bool SetMasterLevel(double level) override {
    // Recorded even when the fake is set to fail.
    levels_->push_back(level);
    return works_;
  }
  double GetMasterLevel() override { return levels_->empty() ? -1 : levels_->back(); }
  std::string LastError() const override { return works_ ? "" : "no mixer"; }

 private:
  std::vector<double>* levels_;
  bool works_;
};

class VolumeTest : public ::testing::Test {
 protected:
  // Drops the fake, which points at levels_, before the fixture is destroyed.
  void TearDown() override { CVolController::SetSystemVolume(nullptr); }
  std::vector<double> levels_;
};

TEST_F(VolumeTest, PercentsBecomeLevelsClampedToTheTop) {
  CVolController::SetSystemVolume(std::make_unique<FakeVolume>(&levels_));
  // The last value fits an unsigned int but would be negative as a signed one, so the clamp has to
  // work on the unsigned value to give 1.0 and not 0.0.
  for (unsigned percent : {50u, 0u, 100u, 101u, 255u, 4000000000u})
    EXPECT_EQ(CVolController::SetSpeakerVolume(percent), CVolController::kVolumeSet) << percent;
  EXPECT_EQ(levels_, (std::vector<double>{0.5, 0.0, 1.0, 1.0, 1.0, 1.0}));

  // The NIM check's entry: a percentage truncated to a whole number.
  levels_.clear();
  // 57.9 is cut to 57 and gives 0.57, not 0.58. Negative values and NaN become 0 and 1e12 becomes
  // the top; they must be caught before the conversion, since C++ leaves casting a double outside
  // the integer's range undefined.
  for (double percent : {57.9, 0.4, -3.0, 1e12, std::nan("")}) SetSystemSpeakerVolume(percent);
  EXPECT_EQ(levels_, (std::vector<double>{0.57, 0.0, 0.0, 1.0, 0.0}));
}

TEST_F(VolumeTest, AMachineWithoutAMixerIsANoOp) {
  CVolController::SetSystemVolume(std::make_unique<FakeVolume>(&levels_, false));
  EXPECT_EQ(CVolController::SetSpeakerVolume(30), CVolController::kVolumeNotSet);

  // ALSA on a card that does not exist: refused with a reason, nothing thrown.
  AlsaSystemVolume missing("kmv-no-such-card");
  EXPECT_FALSE(missing.SetMasterLevel(0.5));
  EXPECT_FALSE(missing.LastError().empty());
  // -1 lies outside the range of levels and means that none could be read.
  EXPECT_EQ(missing.GetMasterLevel(), -1);
}

}  // namespace
