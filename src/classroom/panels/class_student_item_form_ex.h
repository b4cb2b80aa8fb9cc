#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "classroom/model/chat_room_module.h"

class CustomHeadFormEx;
class QFrame;
class QLabel;

// One member's tile: head image, name, a state badge and, for a seated player, an
// overlay. Kind 0 hands out the speaking right (the bottom bar's tiles and the selection
// popup's speaking mode); kind 1 chooses players (the popup's seat modes, which also set
// the seat mode: 1 top, 2 bottom). A click never changes the tile itself: the model's
// next report does.
class ClassStudentItemFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  enum State { kSpeaking = 0, kHandRaised = 1, kNormal = 2, kPlayer = 3 };

  explicit ClassStudentItemFormEx(int kind, QWidget* parent = nullptr);

  void SetMember(const ChatRoomMemberInfo& member);
  void UpdateState(const ChatRoomMemberInfo& member);
  void SetState(int state);
  void SetKind(int kind) { kind_ = kind; SetState(state_); }
  void SetSeatMode(int mode) { seat_mode_ = mode; }
  // Keeps the first callback it is given.
  void SetClickCallback(std::function<void(std::string)> callback);
  std::string GetAccount() const { return account_; }

  int state() const { return state_; }
  int kind() const { return kind_; }
  int seat_mode() const { return seat_mode_; }
  QLabel* name_label() const { return name_; }
  QLabel* badge() const { return badge_; }
  QLabel* overlay() const { return overlay_; }
  CustomHeadFormEx* head() const { return head_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ClickAsSpeakingTile();
  void ClickAsSeatTile();

  QFrame* frame_ = nullptr;
  CustomHeadFormEx* head_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* overlay_ = nullptr;
  QLabel* badge_ = nullptr;
  int state_ = kNormal;
  std::string account_;
  int kind_ = 0;
  std::function<void(std::string)> click_callback_;
  int seat_mode_ = 0;
};
