/*
 * Plays one WAV file at a time through a SoundBackend fixed at construction. Init must succeed
 * first: while ready_ is false, Play, Replay and Stop leave the backend alone. Play opens and
 * starts the file, and when the backend reports its end, OnSoundEnded replays it if looping_ is
 * still set.
 */
#include "nim/manager/ring.h"

#include <QCoreApplication>

#include "common/log.h"

namespace nim_comp {

namespace {

std::function<std::unique_ptr<SoundBackend>()>& Factory() {
  static std::function<std::unique_ptr<SoundBackend>()> factory;
  return factory;
}

std::unique_ptr<SoundBackend> MakeBackend() {
  if (Factory()) return Factory()();
  return std::make_unique<QSoundEffectBackend>();
}

}  // namespace

void Ring::SetBackendFactoryForTesting(std::function<std::unique_ptr<SoundBackend>()> factory) {
  // Reaches Rings built afterwards; existing ones keep the backend they were made with.
  Factory() = std::move(factory);
}

Ring::Ring() : Ring(MakeBackend()) {}

Ring::Ring(std::unique_ptr<SoundBackend> backend) : backend_(std::move(backend)) {
  // The Ring owns the backend and cannot be copied, so the captured this stays the backend's
  // owner.
  if (backend_) backend_->SetEndedCallback([this] { OnSoundEnded(); });
}

Ring::~Ring() { Close(); }

QString Ring::SoundPath(unsigned sound) {
  QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/res/audio/");
  if (sound < kRingFiles.size()) path += QString::fromStdWString(kRingFiles[sound]);
  return path;
}

bool Ring::Init(QObject* parent) {
  if (!backend_) return false;
  const int error = backend_->Create(parent);
  if (error != kSoundOk) {
    LOG_ERR(L"MCIWndCreateW error {0}") << error;
    return false;
  }
  ready_ = true;
  return true;
}

void Ring::Play(unsigned sound, bool loop) {
  if (!ready_) return;
  // Cleared first, so that ending the old sound does not replay it.
  looping_ = false;
  backend_->Stop();
  backend_->Close();
  looping_ = loop;
  const int error = backend_->Open(SoundPath(sound));
  if (error != kSoundOk) {
    LOG_ERR(L"MCIWndOpen error {0}") << error;
    return;
  }
  backend_->Play();
}

void Ring::OnSoundEnded() {
  if (looping_) Replay();
}

void Ring::Replay() {
  if (!ready_ || !backend_->CanPlay()) return;
  backend_->SeekToStart();
  backend_->Play();
}

void Ring::Stop() {
  looping_ = false;
  if (!ready_) return;
  backend_->Stop();
  backend_->Close();
}

void Ring::Close() {
  // Stop comes first because it skips the backend once ready_ is false. After Close, Play stays
  // silent until another Init succeeds.
  Stop();
  ready_ = false;
}

}  // namespace nim_comp
