#pragma once

// The speaker test: plays "res/audio/soundTest.wav" from the program folder once on the
// playback device of a display name (the default device when no device has that name),
// in the file's own format, through Qt Multimedia. A machine without a sound device is a
// normal state: Play then answers false and logs why. Every Play first tears down the
// previous one. UI thread only.

#include <qwindowdefs.h>

#include <QByteArray>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setting/wave_file.h"

// Where the test sound goes. The player uses Qt Multimedia's; tests record the calls.
class TestSoundOutput {
 public:
  virtual ~TestSoundOutput() = default;
  // The playback devices' display names, in the system's order.
  virtual std::vector<std::string> DeviceNames() = 0;
  // Plays `samples` once on the device of that name ("" = the default device), in
  // `format`; false, with the reason in `error`, when it cannot.
  virtual bool Start(const std::string& device, const WaveFormat& format, const QByteArray& samples,
                     std::string* error) = 0;
  virtual void Stop() = 0;
};

class QtTestSoundOutput;

class SoundTestPlayer {
 public:
  enum PlayError {
    kPlayOk = 0,
    kPlayBadFile = 1,      // the sound file could not be read (WaveFile's error is logged)
    kPlayBadFormat = 2,    // a format that no sound output plays
    kPlayNoDevice = 3,     // the machine has no playback device, or it refused the format
  };

  static SoundTestPlayer* GetInstance();
  ~SoundTestPlayer();

  // Plays the test sound once on the device with this display name; true when it started.
  bool Play(WId window, const std::wstring& description);
  // Stops and releases the current test; true.
  bool Stop();
  // Why the last Play failed (kPlayOk after a good one).
  int last_error() const { return last_error_; }

  // The sound file (default: the program folder's "res/audio/soundTest.wav").
  static std::string DefaultSoundPath();
  // Tests: the output maker and the file.
  using OutputFactory = std::function<std::unique_ptr<TestSoundOutput>()>;
  void SetOutputFactoryForTesting(OutputFactory factory);
  void SetSoundPathForTesting(std::string path);

 private:
  SoundTestPlayer();

  OutputFactory factory_;
  std::unique_ptr<TestSoundOutput> output_;
  std::string path_;
  int last_error_ = kPlayOk;
};

// The system's master playback volume as `percent` (truncated to a whole number).
void SetSystemSpeakerVolume(double percent);

class QAudioFormat;
// The Qt Multimedia format of a WAV format: PCM of 8 (unsigned), 16, 24 or 32 bits or
// 32-bit float, 1-8 channels, 1-384 kHz, with a block size that matches; false otherwise.
bool WaveToAudioFormat(const WaveFormat& wave, QAudioFormat* out);
