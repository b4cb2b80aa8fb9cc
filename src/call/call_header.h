#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

namespace Ui {
class CallGifForm;
}
class CustomHeadFormEx;
class QMovie;

// The animated upper part of the call window: the wave animation, the product label,
// minimise and close buttons, the student's head and name, a status line for the call's
// state and a second line with a seconds countdown or, for trial-lesson calls, the
// remaining trial time. The countdown shows 59 s first and stops at 1 s; it never shows
// 0. UI thread only.
class CallGifHeadFormEx : public QWidget {
  Q_OBJECT

 public:
  // States of SetState; other values are kept and change no text.
  enum State {
    kIncoming = 0,
    kBusy = 1,
    kCalling = 2,
    kNoAnswer = 3,
    kConnecting = 4,
    kHungUp = 5,
    kAcceptedElsewhere = 6,
    kRefusedElsewhere = 7,
  };

  CallGifHeadFormEx(const std::string& peerName, const std::string& peerHeadUrl, bool isAudition,
                    int32_t trialBalance, QWidget* parent = nullptr);
  ~CallGifHeadFormEx() override;

  void SetState(int state);
  // Shows the name elided to 140 px.
  void SetPeerName(const std::string& name);
  void StopAnimation();

  // For tests and the gallery.
  Ui::CallGifForm* ui() const { return form; }
  CustomHeadFormEx* GetHeadImage() const { return headImage; }
  QMovie* GetMovie() const { return movie; }
  int GetState() const { return state; }
  int GetCountdown() const { return countdown; }

 public slots:
  void SlotOnClose();
  void SlotOnMin();
  void SlotRefreshTime();

 private:
  void InitUi();

  Ui::CallGifForm* form = nullptr;
  CustomHeadFormEx* headImage = nullptr;
  std::string peerName;
  std::string peerHeadUrl;
  QMovie* movie = nullptr;
  bool isAudition = false;
  int32_t trialBalance = 0;
  int32_t countdown = 59;
  int32_t state = kIncoming;
};
