#pragma once

#include <QWidget>

#include "base/weak_callback.h"
#include "classroom/model/chat_room_module.h"

class ClassStudentItemFormEx;
class FlowLayout;
class QFrame;
class QPushButton;

// The strip below the classroom board: the tiles of the first six students of the
// member order, and the button that asks for the student list. Tiles are positional:
// the tile at i shows the i-th student and is reused when another member moves there.
class ClassroomBottomBarFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kMaxTiles = 6;

  explicit ClassroomBottomBarFormEx(QWidget* parent = nullptr);

  // The member model's report: the online members in member order.
  void OnMembersChanged(const MemberSet& members);

  int TileCount() const;
  ClassStudentItemFormEx* TileAt(int index) const;
  QPushButton* list_button() const { return list_button_; }

 signals:
  void SignalShowStuList(int mode);

 public slots:
  void SlotOnClickShow();

 private:
  void ShowMemberAt(int index, const ChatRoomMemberInfo& member);

  QFrame* list_frame_ = nullptr;
  FlowLayout* tiles_ = nullptr;
  QPushButton* list_button_ = nullptr;
};
