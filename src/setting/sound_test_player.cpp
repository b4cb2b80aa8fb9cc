/*
 * Plays a WAV file on a chosen playback device and sets the system's speaker volume. Play reads
 * the whole file, checks its format, asks a factory for a fresh output, looks for the wanted
 * device name and starts the sound. The output is kept in the single player object until the next
 * Play, Stop or the end of the application. Each failure sets last_error_ and is logged, and
 * leaves no output behind.
 */
#include "setting/sound_test_player.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QBuffer>
#include <QCoreApplication>

#include <cmath>

#include "base/file_util.h"
#include "base/utf_util.h"
#include "common/log.h"
#include "setting/vol_controller.h"

bool WaveToAudioFormat(const WaveFormat& wave, QAudioFormat* out) {
  uint16_t tag = wave.format_tag;
  // The extensible format names the real one in the first two bytes of its sub-format,
  // which follows 6 bytes of valid bits and channel mask.
  if (tag == WaveFormat::kExtensible) {
    // The real tag sits at bytes 6 and 7, so at least 8 extra bytes are needed. It is stored low
    // byte first: bytes 03 00 give 3.
    if (wave.extra.size() < 8) return false;
    tag = static_cast<uint16_t>(wave.extra[6] | (wave.extra[7] << 8));
  }
  const int bits = wave.bits_per_sample;
  const bool pcm = tag == WaveFormat::kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floats = tag == WaveFormat::kIeeeFloat && bits == 32;
  if (!pcm && !floats) return false;
  if (wave.channels < 1 || wave.channels > 8) return false;
  if (wave.samples_per_sec < 1000 || wave.samples_per_sec > 384000) return false;
  // Only tightly packed samples pass: 2 channels of 16 bits need a block of 4 bytes. A 24-bit mono
  // file padded to 4 bytes fails, since 1 * 24 / 8 is 3.
  if (wave.block_align != wave.channels * bits / 8) return false;
  QAudioFormat format;
  format.setCodec("audio/pcm");
  format.setByteOrder(QAudioFormat::LittleEndian);
  format.setChannelCount(wave.channels);
  format.setSampleRate(static_cast<int>(wave.samples_per_sec));
  format.setSampleSize(bits);
  format.setSampleType(floats ? QAudioFormat::Float
                              : bits == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
  // A null `out` turns the call into a plain check, which is how Play uses it.
  if (out) *out = format;
  return true;
}

// Qt Multimedia's output: the samples stay in a buffer that the output reads from.
class QtTestSoundOutput : public TestSoundOutput {
 public:
  ~QtTestSoundOutput() override { Stop(); }

  std::vector<std::string> DeviceNames() override {
    std::vector<std::string> names;
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
      names.push_back(device.deviceName().toStdString());
    return names;
  }

  bool Start(const std::string& device, const WaveFormat& wave, const QByteArray& samples,
             std::string* error) override {
    Stop();
    // The default device stays chosen when the name is empty or no longer matches a device.
    QAudioDeviceInfo info = QAudioDeviceInfo::defaultOutputDevice();
    if (!device.empty()) {
      for (const QAudioDeviceInfo& candidate :
           QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        if (candidate.deviceName().toStdString() == device) {
          info = candidate;
          break;
        }
    }
    QAudioFormat format;
    if (!WaveToAudioFormat(wave, &format)) {
      *error = "a format no sound output plays";
      return false;
    }
    if (info.isNull()) {
      *error = "no playback device";
      return false;
    }
    if (!info.isFormatSupported(format)) {
      *error = "the device \"" + info.deviceName().toStdString() + "\" does not play the format";
      return false;
    }
    // The output pulls from this buffer while it plays, so the buffer is a member and must outlive
    // the output.
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(samples);
    buffer_->open(QIODevice::ReadOnly);
    output_ = std::make_unique<QAudioOutput>(info, format);
    output_->start(buffer_.get());
    // start() returns nothing, so a refusal shows only in the output's error state.
    if (output_->error() != QAudio::NoError) {
      *error = "the device \"" + info.deviceName().toStdString() + "\" refused to start";
      Stop();
      return false;
    }
    return true;
  }

  void Stop() override {
    // The output goes before the buffer it reads from; the other order would leave it with a
    // dangling pointer.
    if (output_) output_->stop();
    output_.reset();
    buffer_.reset();
  }

 private:
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QAudioOutput> output_;
};

SoundTestPlayer* SoundTestPlayer::GetInstance() {
  static SoundTestPlayer player;
  return &player;
}

SoundTestPlayer::SoundTestPlayer()
    : factory_([] { return std::make_unique<QtTestSoundOutput>(); }),
      path_(DefaultSoundPath()) {}

SoundTestPlayer::~SoundTestPlayer() = default;

std::string SoundTestPlayer::DefaultSoundPath() {
  // The two parts are joined as they are, so the directory has to end with a separator.
  return UTF16ToUTF8(GetAppDirectory()) + "res/audio/soundTest.wav";
}

void SoundTestPlayer::SetOutputFactoryForTesting(OutputFactory factory) {
  // Releases the output made by the old factory before the factory is replaced. An empty factory
  // brings back the Qt one.
  Stop();
  factory_ = factory ? std::move(factory) : [] { return std::make_unique<QtTestSoundOutput>(); };
}

void SoundTestPlayer::SetSoundPathForTesting(std::string path) {
  path_ = path.empty() ? DefaultSoundPath() : std::move(path);
}

bool SoundTestPlayer::Play(WId /*window*/, const std::wstring& description) {
  // The player outlives the application object; its output must not.
  static const bool stop_at_exit = [] {
    qAddPostRoutine([] { SoundTestPlayer::GetInstance()->Stop(); });
    return true;
  }();
  (void)stop_at_exit;
  // Comes before the first check that can fail, so a failed Play also ends the earlier sound.
  Stop();
  WaveFile file;
  const int read = file.Open(path_);
  if (read != kWaveOk) {
    last_error_ = kPlayBadFile;
    LOG_WAR(L"speaker test: cannot read {0}: {1}") << path_ << WaveErrorText(read);
    return false;
  }
  // Checked here as well as in Start, whose failures are all reported as kPlayNoDevice; this keeps
  // a bad format distinguishable.
  if (!WaveToAudioFormat(file.format(), nullptr)) {
    last_error_ = kPlayBadFormat;
    LOG_WAR(L"speaker test: {0} has a format no sound output plays (tag {1}, {2} bits)")
        << path_ << file.format().format_tag << file.format().bits_per_sample;
    return false;
  }
  QByteArray samples(static_cast<int>(file.size()), Qt::Uninitialized);
  size_t got = 0;
  file.Read(reinterpret_cast<uint8_t*>(samples.data()), file.size(), &got);
  // Drops the tail that a short read did not fill, because the array started uninitialized.
  samples.truncate(static_cast<int>(got));

  // Held locally until it has started, so output_ never holds one that failed; on failure it is
  // destroyed on return.
  std::unique_ptr<TestSoundOutput> output = factory_();
  // A name no device has plays on the default device.
  const std::string wanted = UTF16ToUTF8(description);
  // Stays empty, meaning the default device, when the description is empty or matches no name.
  std::string device;
  for (const std::string& name : output->DeviceNames())
    if (!wanted.empty() && name == wanted) {
      device = name;
      break;
    }
  std::string error;
  if (!output->Start(device, file.format(), samples, &error)) {
    last_error_ = kPlayNoDevice;
    LOG_WAR(L"speaker test: no sound on \"{0}\": {1}") << (device.empty() ? "default" : device)
                                                         << error;
    return false;
  }
  output_ = std::move(output);
  last_error_ = kPlayOk;
  return true;
}

bool SoundTestPlayer::Stop() {
  if (output_) output_->Stop();
  output_.reset();
  return true;
}

void SetSystemSpeakerVolume(double percent) {
  // Negative, not-a-number and huge inputs become 0 or the top; the controller clamps to 100.
  unsigned whole = 0;
  // The fraction is cut off, so 49.9 gives 49 and 0.5 gives 0. Not-a-number fails the first
  // comparison and stays 0. The cap matters because converting a double beyond unsigned's range is
  // undefined.
  if (percent >= 1.0) whole = percent >= 1e9 ? 1000000000u : static_cast<unsigned>(percent);
  CVolController::SetSpeakerVolume(whole);
}
