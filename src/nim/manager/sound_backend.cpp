/*
 * Plays one WAV file through a QSoundEffect that exists only once Create has found an output
 * device. Until then Open returns an error, and Play, Stop and Close leave the sound alone. The
 * playing_ flag tells a sound that ran out from one that was stopped, and only the first kind
 * reaches the ended callback.
 */
#include "nim/manager/sound_backend.h"

#include <QAudioDeviceInfo>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace nim_comp {

QSoundEffectBackend::QSoundEffectBackend() = default;
QSoundEffectBackend::~QSoundEffectBackend() = default;

int QSoundEffectBackend::Create(QObject* /*parent*/) {
  if (QAudioDeviceInfo::defaultOutputDevice().isNull()) return kSoundNoOutput;
  effect_ = std::make_unique<QSoundEffect>();
  QObject::connect(effect_.get(), &QSoundEffect::playingChanged, [this] {
    // Only an end the player did not ask for is reported.
    if (!effect_->isPlaying() && playing_) {
      playing_ = false;
      NotifyEnded();
    }
  });
  return kSoundOk;
}

int QSoundEffectBackend::CheckWaveFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return kSoundNoFile;
  const QByteArray header = file.read(12);
  // A WAVE file starts with "RIFF", then four length bytes that are not checked here, then "WAVE"
  // at offset 8.
  if (header.size() < 12 || !header.startsWith("RIFF") || header.mid(8, 4) != "WAVE")
    return kSoundNotWave;
  return kSoundOk;
}

int QSoundEffectBackend::Open(const QString& path) {
  const int error = CheckWaveFile(path);
  if (error != kSoundOk || !effect_) return error != kSoundOk ? error : kSoundNoOutput;
  effect_->setSource(QUrl::fromLocalFile(path));
  return kSoundOk;
}

void QSoundEffectBackend::Play() {
  if (!effect_) return;
  playing_ = true;
  effect_->play();
}

void QSoundEffectBackend::Stop() {
  // Cleared before stop(), so that the playingChanged handler finds it false and reports no end.
  playing_ = false;
  if (effect_) effect_->stop();
}

void QSoundEffectBackend::Close() {
  Stop();
  if (effect_) effect_->setSource(QUrl());
}

bool QSoundEffectBackend::CanPlay() {
  return effect_ && !effect_->source().isEmpty() && effect_->status() != QSoundEffect::Error;
}

}  // namespace nim_comp
