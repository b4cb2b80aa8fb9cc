/*
 * Relays between the lesson window and the controls beside the Go board. Going out, bowl signals
 * are passed on unchanged, the check box becomes a report of 1 or 0, and the step buttons go
 * through Step, which turns them into a direction and a count. Coming in, SetEducationMode picks
 * what is visible and usable, and SetTurnFrame sets the shades. suppress_take_report_ links
 * SetTakeChecked with SlotTakeChanged, so that a setting shown by the program is not sent back as
 * a user's action.
 */
#include "lesson/forms/class_online_left_basket_form_ex.h"

#include <QFrame>

#include "lesson/forms/fight_info_form_ex.h"
#include "lesson/forms/go_basket_form_ex.h"
#include "lesson/forms/lesson_form_resources.h"
#include "lesson/forms/turn_shades.h"
#include "ui_class_online_left_qi_lou_form.h"

ClassOnlineLeftBasketFormEx::ClassOnlineLeftBasketFormEx(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ClassOnlineLeftQiLouForm>()) {
  InitLessonFormResources();
  setWindowFlags(Qt::FramelessWindowHint);
  ui_->setupUi(this);

  ui_->lb_title->setObjectName("lb_text_9");
  ui_->btn_take->setObjectName("cbtn_go_chess");
  ui_->btn_take->setFixedSize(90, 23);
  ui_->btn_take->setCursor(Qt::PointingHandCursor);
  board_step::StyleButtons(ui_->btn_first, ui_->btn_back_5, ui_->btn_back_1, ui_->btn_foward_1,
                           ui_->btn_foward_5, ui_->btn_last);
  ui_->frame_title->setFixedHeight(35);
  ui_->frame_top->setFixedHeight(57);
  ui_->frame_bottom->setFixedHeight(63);
  ui_->frame_tizi->setFixedHeight(33);

  white_player_ = new FightInfoFormEx(FightInfo(), this);
  black_player_ = new FightInfoFormEx(FightInfo(), this);
  ui_->top_layout->addWidget(white_player_);
  ui_->bottom_layout->addWidget(black_player_);

  white_bowl_ = new GoBasketFormEx(1, true, this);
  black_bowl_ = new GoBasketFormEx(0, true, this);
  ui_->middle_layout->addWidget(white_bowl_);
  ui_->middle_layout->addWidget(black_bowl_);
  // Both bowls feed the same two slots; the colour argument of the signal is what tells them
  // apart.
  for (GoBasketFormEx* bowl : {white_bowl_, black_bowl_}) {
    connect(bowl, &GoBasketFormEx::SignalQiMoveInQiLou, this, &ClassOnlineLeftBasketFormEx::SlotQiMoveInQiLou);
    connect(bowl, &GoBasketFormEx::SignalBtnPlayDisable, this, &ClassOnlineLeftBasketFormEx::SlotBtnPlayDisable);
  }
  // Made after the bowls, so they lie above them.
  white_shade_ = turn_shades::Make(this, "fr_18", 125, 133, 52, 106);
  black_shade_ = turn_shades::Make(this, "fr_18", 125, 133, 52, 256);

  connect(ui_->btn_take, &QCheckBox::stateChanged, this, &ClassOnlineLeftBasketFormEx::SlotTakeChanged);
  connect(ui_->btn_first, &QPushButton::clicked, this, &ClassOnlineLeftBasketFormEx::SlotBtnClickBackFirst);
  connect(ui_->btn_back_5, &QPushButton::clicked, this, &ClassOnlineLeftBasketFormEx::SlotBtnClickBackFive);
  connect(ui_->btn_back_1, &QPushButton::clicked, this, &ClassOnlineLeftBasketFormEx::SlotBtnClickBackOne);
  connect(ui_->btn_foward_1, &QPushButton::clicked, this, &ClassOnlineLeftBasketFormEx::SlotBtnClickForwardOne);
  connect(ui_->btn_foward_5, &QPushButton::clicked, this, &ClassOnlineLeftBasketFormEx::SlotBtnClickForwardFive);
  connect(ui_->btn_last, &QPushButton::clicked, this, &ClassOnlineLeftBasketFormEx::SlotBtnClickForwardLast);

  // Must come last: it touches the player panels, the bowls and the shades, which all have to
  // exist by now. The panel therefore starts in teaching mode.
  SetEducationMode(0, 0, 0);
}

ClassOnlineLeftBasketFormEx::~ClassOnlineLeftBasketFormEx() = default;

// In teaching mode op and side_to_move are ignored. A mode other than 0 or 1 leaves the panel as
// it is.
void ClassOnlineLeftBasketFormEx::SetEducationMode(int mode, int op, int side_to_move) {
  if (mode == 0) {
    ui_->lb_title->setText(QStringLiteral("教学模式"));
    white_player_->hide();
    black_player_->hide();
    ui_->frame_bottom->hide();
    ui_->frame_tizi->show();
    white_shade_->hide();
    black_shade_->hide();
    white_bowl_->SetDisabled(false);
    black_bowl_->SetDisabled(false);
  } else if (mode == 1) {
    ui_->lb_title->setText(QStringLiteral("对弈模式"));
    white_player_->show();
    black_player_->show();
    ui_->frame_bottom->show();
    ui_->frame_tizi->hide();
    // Each bowl is disabled when the operator is the other side or nobody: op 1 leaves white
    // usable and disables black, op 2 disables neither. An op outside 0 to 3 keeps the bowls'
    // previous state.
    if (op >= 0 && op <= 3) {
      white_bowl_->SetDisabled(op == 0 || op == 3);
      black_bowl_->SetDisabled(op == 1 || op == 3);
    }
    SetTurnFrame(side_to_move);
  }
}

void ClassOnlineLeftBasketFormEx::SetTurnFrame(int side_to_move) {
  turn_shades::Show(white_shade_, black_shade_, side_to_move);
}

void ClassOnlineLeftBasketFormEx::SetFightInfo(const std::string& white_name, const std::string& white_head,
                                               const std::string& black_name, const std::string& black_head) {
  white_player_->SetFightInfo(MakeFightInfo(white_name, white_head));
  black_player_->SetFightInfo(MakeFightInfo(black_name, black_head));
}

void ClassOnlineLeftBasketFormEx::SetCourseStarted(bool started) {
  white_bowl_->SetCourseStarted(started);
  black_bowl_->SetCourseStarted(started);
}

void ClassOnlineLeftBasketFormEx::ActivateQiLou(int colour) {
  if (colour == 1)
    white_bowl_->SetActive(true);
  else if (colour == 0)
    black_bowl_->SetActive(true);
}

void ClassOnlineLeftBasketFormEx::OnResetQiLouState() {
  white_bowl_->SetActive(false);
  black_bowl_->SetActive(false);
}

void ClassOnlineLeftBasketFormEx::SetTakeChecked(bool on) {
  // This early return keeps the flag honest. setChecked emits stateChanged only on a real change,
  // so setting the flag for an unchanged box would leave it standing and swallow the user's next
  // click.
  if (ui_->btn_take->isChecked() == on) return;
  suppress_take_report_ = true;
  ui_->btn_take->setChecked(on);
}

// The flag works once: the change made by SetTakeChecked arrives here during its setChecked call,
// clears the flag and goes no further. The next change, made by the user, is reported.
void ClassOnlineLeftBasketFormEx::SlotTakeChanged(int state) {
  if (suppress_take_report_) {
    suppress_take_report_ = false;
    return;
  }
  emit SignalGoAutoTakeState(state == Qt::Checked ? 1 : 0);
}

// The point lies 50 px left of the bowl's right edge and 20 px below its top. A bowl at (10, 100)
// with width 120 gives (80, 120) in this panel, and mapToParent then adds the panel's own
// position. The result is only meaningful once the layout has placed the bowls.
QPoint ClassOnlineLeftBasketFormEx::GetQiLouMovePoint(int colour) const {
  QRect bowl;
  if (colour == 1)
    bowl = white_bowl_->geometry();
  else if (colour == 0)
    bowl = black_bowl_->geometry();
  // A bowl's geometry is in this panel's coordinates (the bowls are direct children).
  const int w = colour == 0 || colour == 1 ? bowl.width() : 0;
  const int x = colour == 0 || colour == 1 ? bowl.x() : 0;
  const int y = colour == 0 || colour == 1 ? bowl.y() : 0;
  return mapToParent(QPoint(x + w - 50, y + 20));
}

// Adds the panel's position, the bowl's corner and half its size, rounded down: a 125 x 133 bowl
// at (10, 100) in a panel at (0, 0) gives (72, 166).
QPoint ClassOnlineLeftBasketFormEx::GetQiLouCenter(bool white) const {
  const QRect bowl = (white ? white_bowl_ : black_bowl_)->geometry();
  return pos() + bowl.topLeft() + QPoint(bowl.width() / 2, bowl.height() / 2);
}

// Shared end of the six navigation slots. The signal goes out only if Request accepts the button
// and fills in both values; otherwise the click has no effect.
void ClassOnlineLeftBasketFormEx::Step(board_step::Button button) {
  int direction = 0;
  int count = 0;
  if (board_step::Request(button, &direction, &count)) emit SignalChessMoveBackForward(direction, count);
}

void ClassOnlineLeftBasketFormEx::SlotBtnClickBackOne() { Step(board_step::Button::kBackOne); }
void ClassOnlineLeftBasketFormEx::SlotBtnClickBackFive() { Step(board_step::Button::kBackFive); }
void ClassOnlineLeftBasketFormEx::SlotBtnClickBackFirst() { Step(board_step::Button::kBackFirst); }
void ClassOnlineLeftBasketFormEx::SlotBtnClickForwardOne() { Step(board_step::Button::kForwardOne); }
void ClassOnlineLeftBasketFormEx::SlotBtnClickForwardFive() { Step(board_step::Button::kForwardFive); }
void ClassOnlineLeftBasketFormEx::SlotBtnClickForwardLast() { Step(board_step::Button::kForwardLast); }
