#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "classroom/model/chat_room_module.h"

class ClassStudentItemFormEx;
class FlowLayout;
class QLabel;
class QScrollArea;

// The popup of the classroom's members as tiles. Mode 0 lets a student speak or stops
// one; mode 1 chooses the top seat's player, mode 2 the bottom seat's. Choices are
// written to the member model and the student clicked is shown to the seat panel
// (SignalShowOperator), never a member merely listed; a seat is released before it is
// taken by someone else.
// It closes itself when it loses the focus or a press lands beside it, and is refreshed by
// member changes only while it is active.
class ClassroomStuSelectFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  ClassroomStuSelectFormEx(int32_t mode, QWidget* parent = nullptr);
  ~ClassroomStuSelectFormEx() override;

  void SetSelectMode(int32_t mode);

  int32_t select_mode() const { return selectMode; }
  bool is_active() const { return isActive; }
  int TileCount() const;
  ClassStudentItemFormEx* TileAt(int index) const;
  QLabel* seat_hint() const { return seat_hint_; }
  QLabel* speak_hint() const { return speak_hint_; }

 signals:
  void SignalShowOperator(ChatRoomMemberInfo member, bool top);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void InitWidgets();
  // Hidden and no longer active: it lost the focus, or a press landed beside it.
  void Dismiss();
  void ShowModeHint();
  void RegisterMemberListeners();
  void RefreshMembers();
  void OnMembersChanged(const MemberSet& members);
  void OnMemberStatesChanged(const MemberSet& members);
  void ShowMembers(const MemberSet& members);
  void ShowMemberTile(int kind, const ChatRoomMemberInfo& member, int index);
  void RemoveTilesFrom(int n);
  void OnTileClicked(const std::string& account);
  void ReleaseSelectedSeat();

  int32_t selectMode = 0;
  FlowLayout* tileLayout = nullptr;
  bool isActive = false;
  QLabel* seat_hint_ = nullptr;
  QLabel* speak_hint_ = nullptr;
  QScrollArea* scroll_area_ = nullptr;
};
