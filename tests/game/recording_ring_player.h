/*
 * Lets tests see which sounds the boards ask for without playing any. The installed factory builds
 * players that append each request to a list they share with the recorder.
 */
#pragma once

#include "game/ring_player.h"

#include <memory>
#include <utility>
#include <vector>

// Installs a player factory whose players record every Play into one shared list, for
// the lifetime of the object.
class RingRecorder {
 public:
  struct Played {
    int type = 0;
    bool loop = false;
  };

  RingRecorder() : plays_(std::make_shared<std::vector<Played>>()) {
    // The factory captures this copy, not the recorder itself, so a player that outlives the
    // recorder still writes to a live list.
    auto plays = plays_;
    game::SetRingPlayerFactory([plays] { return std::make_unique<Player>(plays); });
  }
  // Clears the factory whichever one is set, so two recorders should not overlap.
  ~RingRecorder() { game::SetRingPlayerFactory(nullptr); }

  const std::vector<Played>& plays() const { return *plays_; }
  std::vector<int> types() const {
    std::vector<int> out;
    for (const Played& p : *plays_) out.push_back(p.type);
    return out;
  }
  void Clear() { plays_->clear(); }

 private:
  class Player : public game::RingPlayer {
   public:
    explicit Player(std::shared_ptr<std::vector<Played>> plays) : plays_(std::move(plays)) {}
    bool Init(QWidget*) override { return true; }
    void Play(int type, bool loop) override { plays_->push_back(Played{type, loop}); }

   private:
    std::shared_ptr<std::vector<Played>> plays_;
  };

  std::shared_ptr<std::vector<Played>> plays_;
};
