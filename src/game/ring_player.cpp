/*
 * Turns a ring type into a sound resource and plays it through a single QSoundEffect. Boards get
 * their player from CreateRingPlayer, which an installed factory can redirect, and call Init
 * before Play. Without an output device Init makes no effect, and Play then returns at once.
 */
#include "game/ring_player.h"

#include "api/named_constants.h"
#include "game/game_resources.h"
#include "common/log.h"

#include <QAudioDeviceInfo>
#include <QSoundEffect>
#include <QUrl>

#include <atomic>

namespace game {

namespace {

std::function<std::unique_ptr<RingPlayer>()>& Factory() {
  // Built at first use, so a factory can be installed whatever the order of static initialisation.
  static std::function<std::unique_ptr<RingPlayer>()> factory;
  return factory;
}

}  // namespace

QString RingSoundUrl(int type) {
  InitGameResources();
  if (type < 0 || type >= static_cast<int>(kRingFiles.size())) return QString();
  return QStringLiteral("qrc:/audio/") + QString::fromStdWString(kRingFiles[type]);
}

std::unique_ptr<RingPlayer> CreateRingPlayer() {
  if (Factory()) return Factory()();
  return std::make_unique<QtRingPlayer>();
}

void SetRingPlayerFactory(std::function<std::unique_ptr<RingPlayer>()> factory) {
  Factory() = std::move(factory);
}

QtRingPlayer::QtRingPlayer() = default;
QtRingPlayer::~QtRingPlayer() = default;

bool QtRingPlayer::Init(QWidget* /*window*/) {
  if (QAudioDeviceInfo::defaultOutputDevice().isNull()) {
    // Reported once per process: every board makes a player.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) LOG_WAR(L"Ring::Init no sound output device; sounds are off");
    return false;
  }
  effect_ = std::make_unique<QSoundEffect>();
  return true;
}

void QtRingPlayer::Play(int type, bool loop) {
  if (!effect_) return;
  const QString url = RingSoundUrl(type);
  if (url.isEmpty()) return;
  effect_->stop();
  effect_->setSource(QUrl(url));
  // The loop count stays on the shared effect, so it is set on every call; otherwise a sound after
  // a looping one would loop too.
  effect_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
  effect_->play();
}

}  // namespace game
