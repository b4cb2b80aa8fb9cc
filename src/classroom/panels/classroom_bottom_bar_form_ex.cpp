/*
 * Keeps a row of member tiles in step with the model's reports. The constructor builds the row and
 * registers the listener; each report then goes through OnMembersChanged, which skips teachers,
 * hands the leading students to ShowMemberAt and trims what is left over. The layout itself is the
 * only list of tiles, so TileAt and TileCount read from it.
 */
#include "classroom/panels/classroom_bottom_bar_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "classroom/panels/classroom_panel_util.h"

#include "classroom/panels/class_student_item_form_ex.h"
#include "ui/flow_layout.h"

ClassroomBottomBarFormEx::ClassroomBottomBarFormEx(QWidget* parent) : QWidget(parent) {
  classroom_panels::InitResources();
  QFrame* frame = nullptr;
  QVBoxLayout* frame_layout = classroom_panels::FillWithFrame(this, "fr_14", 0, 0, 0, 0, &frame);
  auto* row = new QHBoxLayout();
  row->setSpacing(30);
  row->setContentsMargins(0, 0, 6, 0);
  frame_layout->addLayout(row);

  auto* tile_column = new QVBoxLayout();
  tile_column->setSpacing(0);
  tile_column->setContentsMargins(0, 4, 0, 0);
  tile_column->addStretch();
  list_frame_ = new QFrame(frame);
  list_frame_->setObjectName("fr_424");
  // Six 72 px tiles, five 10 px gaps and two 14 px margins take 510 px, so a full bar fits in one
  // row.
  list_frame_->setFixedSize(520, 80);
  tiles_ = new FlowLayout(list_frame_, -1, 10, 0);
  tiles_->setContentsMargins(14, 0, 14, 0);
  tile_column->addWidget(list_frame_);
  tile_column->addStretch();
  row->addLayout(tile_column);

  auto* button_column = new QVBoxLayout();
  button_column->addStretch();
  list_button_ = new QPushButton(frame);
  list_button_->setObjectName("btn_stulist");
  list_button_->setFixedSize(83, 27);
  list_button_->setCursor(Qt::PointingHandCursor);
  button_column->addWidget(list_button_);
  button_column->addStretch();
  row->addLayout(button_column);

  connect(list_button_, &QPushButton::clicked, this, &ClassroomBottomBarFormEx::SlotOnClickShow);
  // The callback is weak because the model can outlive this bar and must not call into a destroyed
  // one.
  ChatRoomModule::GetInstance()->AddBottomBarListener(
      ToWeakCallback([this](MemberSet members) { OnMembersChanged(members); }));
}

void ClassroomBottomBarFormEx::SlotOnClickShow() { emit SignalShowStuList(0); }

int ClassroomBottomBarFormEx::TileCount() const { return tiles_->count(); }

ClassStudentItemFormEx* ClassroomBottomBarFormEx::TileAt(int index) const {
  QLayoutItem* item = tiles_->itemAt(index);
  return item ? qobject_cast<ClassStudentItemFormEx*>(item->widget()) : nullptr;
}

void ClassroomBottomBarFormEx::OnMembersChanged(const MemberSet& members) {
  int position = 0;
  int students = 0;
  for (const ChatRoomMemberInfo& member : members) {
    if (member.isTeacher) continue;
    ++students;
    // The count goes on past the limit while filling stops: with nine students, six tiles are
    // filled and the trim below is given 9, past the last tile; with two it is given 2.
    if (position < kMaxTiles) ShowMemberAt(position++, member);
  }
  classroom_panels::RemoveWidgetsFrom(tiles_, students);
}

void ClassroomBottomBarFormEx::ShowMemberAt(int index, const ChatRoomMemberInfo& member) {
  if (ClassStudentItemFormEx* tile = TileAt(index)) {
    tile->SetMember(member);
    return;
  }
  // Positions arrive as 0, 1, 2 without gaps, so a missing tile is the next one and appending puts
  // it at its index.
  auto* tile = new ClassStudentItemFormEx(0, list_frame_);
  tile->SetMember(member);
  tiles_->InsertWidget(tiles_->count(), tile);
  tile->show();
}
