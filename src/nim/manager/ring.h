#pragma once

// The program's short sounds: the ringing and signals of a call, the move sounds of the
// boards, the message and course-over sounds. Each is a WAV file in "res/audio/" beside
// the program. A Ring plays one sound at a time, once or over and over until Stop or
// the next Play. Every owner keeps its own Ring; all calls come from the UI thread.

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "nim/manager/sound_backend.h"

class QObject;

namespace nim_comp {

// The sound selector; each value names one file of kRingFiles.
enum RingType : unsigned {
  kRingNewMessage = 0,
  kRingVoipConnecting = 1,
  kRingVoipNoResponse = 2,
  kRingVoipPeerBusy = 3,
  kRingVoipPeerReject = 4,
  kRingVoipRing = 5,
  kRingCourseOver = 6,
  kRingChessEat = 7,
  kRingChessMove = 8,
  kRingChessNewDown = 9,
  kRingGoMove = 10,
  kRingGoDeadStone = 11,
};

// The sound files under "res/audio/", indexed by RingType.
inline const std::array<std::wstring, 12> kRingFiles = {
    L"new_message.wav",     L"voip_connecting.wav", L"voip_no_response.wav",
    L"voip_peer_busy.wav",  L"voip_peer_reject.wav", L"voip_ring.wav",
    L"course_over.wav",     L"chess_eat.wav",       L"chess_move.wav",
    L"chess_new_down.wav",  L"go_move.wav",         L"go_dead_stone.wav"};

class Ring {
 public:
  // With the backend of the installed factory, else Qt Multimedia's.
  Ring();
  explicit Ring(std::unique_ptr<SoundBackend> backend);
  virtual ~Ring();
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;

  // Makes the sound output. False (logged) when there is none: every later call then
  // does nothing.
  bool Init(QObject* parent);
  // Ends the current sound, then plays `sound`; with loop, again each time it ends.
  // A sound above 11, or a missing or broken file, is logged and plays nothing.
  void Play(unsigned sound, bool loop);
  void Stop();
  // The current sound again from its start.
  void Replay();
  // Ends the sound and releases the output.
  void Close();

  // The sound's file: program folder + "res/audio/" + its name; the folder alone for a
  // value above 11.
  static QString SoundPath(unsigned sound);

  // Tests install a recorder; an empty function restores Qt Multimedia.
  static void SetBackendFactoryForTesting(std::function<std::unique_ptr<SoundBackend>()> factory);

 private:
  void OnSoundEnded();

  std::unique_ptr<SoundBackend> backend_;
  bool ready_ = false;  // Init succeeded
  bool looping_ = false;
};

}  // namespace nim_comp
