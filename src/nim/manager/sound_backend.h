#pragma once

// What the ring player needs of a sound output: open one WAV file, play it from the
// start, stop and close it, and tell when it ended by itself. Tests put a recorder in
// its place (Ring::SetBackendFactoryForTesting).

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QSoundEffect;

namespace nim_comp {

// Error codes of Create and Open, logged by the player.
enum SoundError {
  kSoundOk = 0,
  kSoundNoOutput = 1,  // no sound output device on this machine
  kSoundNoFile = 2,    // missing or unreadable file
  kSoundNotWave = 3,   // not a RIFF/WAVE file
};

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  // Makes the output; a SoundError on failure.
  virtual int Create(QObject* parent) = 0;
  // Loads the file; kSoundOk or a SoundError.
  virtual int Open(const QString& path) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual bool CanPlay() = 0;
  virtual void SeekToStart() = 0;

  // Called when the sound came to its end by itself (not after Stop or Close).
  void SetEndedCallback(std::function<void()> ended) { ended_ = std::move(ended); }

 protected:
  void NotifyEnded() {
    if (ended_) ended_();
  }

 private:
  std::function<void()> ended_;
};

// Qt Multimedia's QSoundEffect. No output device is a normal state: Create fails.
class QSoundEffectBackend : public SoundBackend {
 public:
  QSoundEffectBackend();
  ~QSoundEffectBackend() override;
  int Create(QObject* parent) override;
  int Open(const QString& path) override;
  void Play() override;
  void Stop() override;
  void Close() override;
  bool CanPlay() override;
  void SeekToStart() override {}  // every play starts at the beginning

  // kSoundOk when the file is a readable RIFF/WAVE file.
  static int CheckWaveFile(const QString& path);

 private:
  std::unique_ptr<QSoundEffect> effect_;
  bool playing_ = false;  // asked to play and not asked to stop
};

}  // namespace nim_comp
