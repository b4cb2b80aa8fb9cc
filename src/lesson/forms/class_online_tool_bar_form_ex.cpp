/*
 * Builds the board's tool column and turns button changes into signals for the lesson window. All
 * tools share one exclusive group, and idToggled carries the main path: the old tool is reset, the
 * new one is checked against the peer's version and then announced by SlotButtonsClicked.
 * idClicked only serves a click on a tool that is already checked. A hidden no-tool button lets
 * code clear the selection, and last_id_ remembers where a refused choice goes back to. The dialog
 * for loading a manual comes from a process-wide hook guarded by a mutex.
 */
#include "lesson/forms/class_online_tool_bar_form_ex.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

#include "lesson/forms/lesson_side_forms_resources.h"
#include "command/command_manager.h"
#include "command/lesson_command_frame.h"
#include "ui/s_toast.h"
#include "ui/style_paint.h"

namespace {

const wchar_t kPeerTooOld[] = L"很抱歉，对方使用的版本不支持该功能!";

// Guards the function returned by Opener(); hold it for each read or write of that reference.
std::mutex g_hooks_mutex;
// The function-local static is built on first use, so a setter that runs during static
// initialisation still finds it ready.
ManualLoadDialogOpener& Opener() {
  static ManualLoadDialogOpener opener;
  return opener;
}

bool PeerSupports(int command, int type) {
  return CommandManager::GetInstance()->IsPeerVersionSupported(command, type);
}

// designer_name is only the first object name; the constructor later replaces it with object_name,
// so lookups and style rules must use the latter. Id 12, for example, ends up as btn_erase.
struct ToolButton {
  int id;
  const char* designer_name;
  const char* object_name;
  int width;
  int height;
};

// Every tool of the group, by id (100, the no-tool button, is made apart).
const ToolButton kTools[] = {
    {1, "btn_go_turn", "btn_go_turn", 84, 28},
    {2, "btn_go_black", "btn_go_black", 84, 28},
    {3, "btn_go_white", "btn_go_white", 84, 28},
    {4, "btn_solid_rectangle", "btn_solid_rectangle", 18, 18},
    {5, "btn_solid_circle", "btn_solid_circle", 18, 18},
    {6, "btn_solid_star", "btn_solid_star", 18, 18},
    {7, "btn_solid_triangle", "btn_solid_triangle", 18, 18},
    {8, "btn_circle", "btn_circle", 18, 18},
    {9, "btn_cross", "btn_cross", 18, 18},
    {10, "btn_clear_mark", "btn_clear_mark", 83, 27},
    {11, "btn_shouhua", "btn_shouhua", 80, 25},
    {12, "btn_xiangpi", "btn_erase", 80, 25},
    {13, "btn_clear", "btn_clearchess", 80, 26},
    {14, "btn_load_chess", "btn_loadchess", 83, 27},
    {15, "btn_new", "btn_new_game", 83, 27},
    {16, "btn_history", "btn_history_chess", 83, 27},
    {17, "btn_num_mark", "btn_mark_num", 18, 18},
    {18, "btn_big_char_mark", "btn_mark_bigchar", 18, 18},
};

// A row that centres its buttons between two spacers.
QHBoxLayout* CentredRow(std::initializer_list<QWidget*> widgets, int spacing = -1,
                        int right_margin = 0) {
  auto* row = new QHBoxLayout();
  // A spacing of -1 keeps the style's default gap, which has no effect in a row with a single
  // button.
  if (spacing >= 0) row->setSpacing(spacing);
  row->setContentsMargins(0, 0, right_margin, 0);
  row->addStretch();
  for (QWidget* widget : widgets) row->addWidget(widget);
  row->addStretch();
  return row;
}

}  // namespace

// Replaces the opener for every tool bar in the process; an empty function makes the load button
// answer with a toast.
void SetManualLoadDialogOpener(ManualLoadDialogOpener opener) {
  std::lock_guard<std::mutex> lock(g_hooks_mutex);
  Opener() = std::move(opener);
}

ClassOnlineToolBarFormEx::ClassOnlineToolBarFormEx(int game_type, bool one_to_one,
                                                   QWidget* parent)
    : QWidget(parent), game_type_(game_type), one_to_one_(one_to_one) {
  InitLessonSideFormsResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  SetBackgroundPicture(this, ":/class_online/images/class_online/tool_bk.svg");

  // The form: one column of rows.
  QPushButton* buttons[19] = {};
  // The array is indexed by tool id, so its 19 slots cover ids 1 to 18 and slot 0 stays null.
  for (const ToolButton& tool : kTools) {
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(tool.designer_name));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    buttons[tool.id] = button;
  }
  auto* lb_fengge = new QLabel(this);
  auto* lb_fengge_2 = new QLabel(this);
  allow_ = new QCheckBox(QStringLiteral("允许学生操作"), this);
  allow_->setObjectName(QStringLiteral("cb_jingzhi"));

  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout();
  column->setSpacing(8);
  column->setContentsMargins(0, 12, 0, 0);
  outer->addLayout(column);
  QHBoxLayout* go_rows[3] = {CentredRow({buttons[1]}), CentredRow({buttons[2]}),
                             CentredRow({buttons[3]})};
  for (QHBoxLayout* row : go_rows) column->addLayout(row);
  column->addLayout(CentredRow({buttons[11]}));
  column->addLayout(CentredRow({buttons[12]}));
  column->addWidget(lb_fengge, 0, Qt::AlignHCenter);
  column->addLayout(CentredRow({buttons[4], buttons[5], buttons[6]}, 16));
  column->addLayout(CentredRow({buttons[7], buttons[8], buttons[9]}, 16));
  // The 30 px right margin moves this pair 15 px left of the centre. Its 52 px then start 41 px
  // left of the bar's centre, close to the 43 px of the 86 px rows of three above.
  column->addLayout(CentredRow({buttons[18], buttons[17]}, 16, 30));
  column->addLayout(CentredRow({buttons[10]}));
  column->addWidget(lb_fengge_2, 0, Qt::AlignHCenter);
  column->addLayout(CentredRow({buttons[13]}));
  column->addLayout(CentredRow({buttons[14]}));
  column->addLayout(CentredRow({buttons[15]}));
  column->addLayout(CentredRow({buttons[16]}));
  column->addWidget(allow_, 0, Qt::AlignHCenter);
  column->addStretch();

  // Names for the style sheet and fixed sizes.
  for (const ToolButton& tool : kTools) {
    buttons[tool.id]->setObjectName(QString::fromLatin1(tool.object_name));
    buttons[tool.id]->setFixedSize(tool.width, tool.height);
  }
  lb_fengge->setObjectName(QStringLiteral("lb_tool_fengge"));
  lb_fengge_2->setObjectName(QStringLiteral("lb_tool_fengge"));
  lb_fengge->setFixedSize(100, 2);
  lb_fengge_2->setFixedSize(100, 2);
  allow_->setObjectName(QStringLiteral("cb_select_allow"));
  allow_->setChecked(false);
  allow_->setVisible(one_to_one_);

  // The highlight is made after the mark buttons, so that it lies above them.
  mark_highlight_ = new QPushButton(this);
  mark_highlight_->setObjectName(QStringLiteral("btn_mark_icon_sel"));
  mark_highlight_->setFixedSize(34, 34);
  mark_highlight_->hide();
  // This button is in no layout and is never shown; it exists only to take the group's check away
  // from a real tool.
  auto* no_tool = new QPushButton(this);
  no_tool->setCheckable(true);
  no_tool->hide();

  group_ = new QButtonGroup(this);
  for (const ToolButton& tool : kTools) group_->addButton(buttons[tool.id], tool.id);
  group_->addButton(no_tool, kNoToolId);

  connect(group_, &QButtonGroup::idToggled, this, &ClassOnlineToolBarFormEx::SlotButtonsToggled);
  connect(group_, &QButtonGroup::idClicked, this, &ClassOnlineToolBarFormEx::SlotButtonClicked);
  connect(allow_, &QCheckBox::stateChanged, this,
          &ClassOnlineToolBarFormEx::onForbiddenOperStateChanged);
  connect(mark_highlight_, &QPushButton::clicked, this,
          &ClassOnlineToolBarFormEx::SlotOnClickIconSel);

  if (game_type_ != kGoLesson) {
    // No empty rows: the Go rows leave the column; ids 1 to 3 stay in the group.
    for (int i = 0; i < 3; ++i) {
      // removeItem only detaches the row, so it is deleted here. Deleting a layout leaves its
      // widgets alive as children of the bar, which is why each button is hidden as well.
      column->removeItem(go_rows[i]);
      delete go_rows[i];
      buttons[i + 1]->hide();
    }
  }
}

bool ClassOnlineToolBarFormEx::IsMarkTool(int id) {
  return (id >= 4 && id <= 9) || id == 17 || id == 18;
}

// A check made here runs through SlotButtonsToggled and emits the same signals as a user's choice.
// An unknown id is ignored.
void ClassOnlineToolBarFormEx::SetToolButtonChecked(int id, bool checked) {
  if (QAbstractButton* button = group_->button(id)) button->setChecked(checked);
}

void ClassOnlineToolBarFormEx::ResetDrawButtons() {
  // An exclusive group refuses to uncheck its checked button; checking the hidden
  // no-tool button is what unchecks the pen or the eraser.
  for (int id : {11, 12}) {
    if (group_->button(id)->isChecked()) {
      SetToolButtonChecked(kNoToolId, true);
      return;
    }
  }
}

// State 0 enables the buttons, 1 disables them and other values are ignored. The buttons are used
// without a null check, so ids 1 to 3 must stay in the group even where the Go rows are removed.
void ClassOnlineToolBarFormEx::SetGoButtonsDisabled(int state) {
  if (state != 0 && state != 1) return;
  for (int id : {1, 2, 3, 13}) group_->button(id)->setEnabled(state == 0);
}

// Qt reports the old button's loss of the check before the new button's gain. Moving from mark 4
// to mark 5 thus hides the highlight first and then shows it at the new place. Leaving the no-tool
// button also sends a reset, with its own id.
void ClassOnlineToolBarFormEx::SlotButtonsToggled(int id, bool checked) {
  toggle_seen_ = true;
  if (!checked) {
    emit SignalToolBtnsClickReset(id);
    mark_highlight_->hide();
    return;
  }
  // The tool id is passed as the type, so the peer may support some tools and lack others.
  if (PeerSupports(72, id)) {
    SlotButtonsClicked(id);
    return;
  }
  ShowToast(kPeerTooOld, 3);
  // Going back is itself a toggle. If the pen (11) was last and the peer lacks 17, listeners get
  // reset 11, then reset 17, then choose 11 again.
  SetToolButtonChecked(last_id_, true);
}

// Carries out an accepted choice. Ids 10 and 13 to 16 are single actions and end with
// SignalToolBtnsDefaultChoose; the other tools stay chosen and send only their id.
void ClassOnlineToolBarFormEx::SlotButtonsClicked(int id) {
  if (IsMarkTool(id)) {
    const QPoint at = group_->button(id)->pos();
    // A button still at (0, 0) has not been placed by the layout yet, so no highlight is shown for
    // it.
    if (at.x() > 0 || at.y() > 0) {
      // The 34 px highlight is centred on an 18 px button: (34 - 18) / 2 = 8. Both are children of
      // the bar, so their coordinates match.
      mark_highlight_->move(at.x() - 8, at.y() - 8);
      mark_highlight_->show();
      mark_highlight_->raise();
    }
  }
  switch (id) {
    case 10:
    case 13:
      emit SignalToolBtnsClickChoose(id);
      emit SignalToolBtnsDefaultChoose();
      break;
    case 14:
      // The default signal follows once this returns, also when the peer or a missing opener
      // stopped the loading.
      OpenManualLoadDialog();
      emit SignalToolBtnsDefaultChoose();
      break;
    case 15:
      // Before the course starts no new board is announced, but the default signal is still sent.
      if (course_started_) emit OnNotifyNewBoard();
      emit SignalToolBtnsDefaultChoose();
      break;
    case 16:
      emit SignalTeaLoadHistory();
      emit SignalToolBtnsDefaultChoose();
      break;
    case kNoToolId:
      break;
    default:
      if ((id >= 1 && id <= 9) || id == 11 || id == 12 || id == 17 || id == 18)
        emit SignalToolBtnsClickChoose(id);
      break;
  }
  last_id_ = id;
}

// An exclusive group does not toggle when its checked button is clicked, so such a click arrives
// here with toggle_seen_ still false if nothing has toggled since the previous click.
void ClassOnlineToolBarFormEx::SlotButtonClicked(int id) {
  if (toggle_seen_) {
    // A click that moved the check was handled by its toggles.
    toggle_seen_ = false;
    return;
  }
  QAbstractButton* button = group_->button(id);
  if (button && button->isChecked()) emit SignalToolBtnsDefaultChoose();
}

// The highlight lies over the chosen mark button and takes its clicks, so this gives a second
// click on a mark the same result as one on any other checked tool.
void ClassOnlineToolBarFormEx::SlotOnClickIconSel() { emit SignalToolBtnsDefaultChoose(); }

void ClassOnlineToolBarFormEx::onForbiddenOperStateChanged(int state) {
  // 0 lets the student operate the board, 1 forbids it; recorded in the board's log.
  CommandManager::GetInstance()->SendCommand(41, {CommandArg::Int(state == Qt::Checked ? 0 : 1)});
}

// Loading passes two version tests: the toggle asked for command 72 with type 14, and this asks
// for 71.
void ClassOnlineToolBarFormEx::OpenManualLoadDialog() {
  if (!PeerSupports(71, 0)) {
    ShowToast(kPeerTooOld, 3);
    return;
  }
  ManualLoadDialogOpener opener;
  {
    // The opener is copied under the lock and called after its release, so it may run for long or
    // set a new opener without blocking on the mutex.
    std::lock_guard<std::mutex> lock(g_hooks_mutex);
    opener = Opener();
  }
  if (!opener) {
    ShowToast(L"棋谱库暂不可用", 3);
    return;
  }
  // The callback uses this, so it is wrapped to do nothing if the result arrives after the bar is
  // gone.
  opener(one_to_one_,
         ToWeakCallback([this](std::wstring name, std::string content, int32_t mode,
                               int32_t first, int32_t second) {
           OnChessManualLoaded(std::move(name), std::move(content), mode, first, second);
         }),
         parentWidget());
}

// Passes the loaded manual on unchanged; the listener applies it to the board.
void ClassOnlineToolBarFormEx::OnChessManualLoaded(std::wstring name, std::string content,
                                                   int32_t mode, int32_t first, int32_t second) {
  emit SignalClassLoadChessManual(std::move(name), std::move(content), mode, first, second);
}
