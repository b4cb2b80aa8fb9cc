#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSoundEffect;
class QWidget;

namespace game {

// Ring types the boards play, always once (loop false).
enum RingType {
  kRingChessEat = 7,      // a chess piece taken into the basket
  kRingChessMove = 8,     // a chess move
  kRingChessNewDown = 9,  // a chess piece put on the board from the basket
  kRingGoMove = 10,       // a Go stone
  kRingGoDeadStone = 11,  // Go stones captured
};

// The sound player a board owns. Init may fail (no sound output on this machine): that
// is a normal state, logged once, after which Play does nothing.
class RingPlayer {
 public:
  virtual ~RingPlayer() = default;
  virtual bool Init(QWidget* window) = 0;
  // Stops what is playing and plays the sound of the type; unknown types do nothing.
  virtual void Play(int type, bool loop) = 0;
};

// The resource URL of a ring type's sound ("qrc:/audio/go_move.wav"); empty for a type
// that has no sound.
QString RingSoundUrl(int type);

// Makes the player a board owns: the installed factory's, else the Qt Multimedia one.
std::unique_ptr<RingPlayer> CreateRingPlayer();
// Tests install a recorder; an empty function restores the Qt Multimedia player.
void SetRingPlayerFactory(std::function<std::unique_ptr<RingPlayer>()> factory);

// Qt Multimedia player over one QSoundEffect.
class QtRingPlayer : public RingPlayer {
 public:
  QtRingPlayer();
  ~QtRingPlayer() override;
  bool Init(QWidget* window) override;
  void Play(int type, bool loop) override;

 private:
  std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace game
