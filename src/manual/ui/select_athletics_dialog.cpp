/*
 * Shows a fixed-size modal card with two choice boxes and turns the first way of ending it into a
 * single answer to the callback. Each button answers and then closes; closing a visible dialog
 * runs done(), which answers again as a cancel. Answer() has emptied the stored callback by then,
 * so that second answer goes nowhere.
 */
#include "manual/ui/select_athletics_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "manual/ui/manual_ui_util.h"
#include "ui/window_compositing.h"

namespace {
constexpr int kTeacher = 1;
constexpr int kStudent = 0;

int OperatorOf(const QComboBox* box) {
  // Compares with the entry text given to the boxes below, so the two must change together. Any
  // other text counts as the student.
  return box->currentText() == QStringLiteral("老师") ? kTeacher : kStudent;
}
}  // namespace

SelectAthleticsDialog::SelectAthleticsDialog(bool isOneToOne, Chosen onChosen, QWidget* parent)
    : QDialog(parent), onChosen_(std::move(onChosen)), isOneToOne_(isOneToOne) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // Closing deletes the dialog, so it must be created with new and its pointer not used
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  ApplyManualStyleSheet(this);
  setObjectName(QStringLiteral("wid_1"));
  setFixedSize(400, 320);

  QFrame* card = nullptr;
  QVBoxLayout* column = MakeManualCard(this, "fr_22", &card);
  MakeTranslucentCardWindow(this, card, 6);

  auto* fr_title = new QFrame(card);
  fr_title->setObjectName(QStringLiteral("fr_419"));
  fr_title->setFixedHeight(85);
  auto* title = new QVBoxLayout(fr_title);
  auto* lb_txt_1 = new QLabel(QStringLiteral("当前棋局将自动保存"), fr_title);
  auto* lb_txt_2 = new QLabel(QStringLiteral("棋盘将复盘成导入的棋谱,请设定对弈双方"), fr_title);
  for (QLabel* l : {lb_txt_1, lb_txt_2}) {
    l->setObjectName(QStringLiteral("lb_text_468"));
    l->setAlignment(Qt::AlignCenter);
    title->addWidget(l);
  }
  column->addWidget(fr_title);

  auto* fr_content = new QFrame(card);
  fr_content->setObjectName(QStringLiteral("fr_3"));
  // What the title and button frames leave of the height: 320 - 85 - 70 = 165.
  fr_content->setFixedHeight(320 - 85 - 70);
  fr_content->setCursor(Qt::PointingHandCursor);
  auto* form = new QFormLayout(fr_content);
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(18);
  form->setContentsMargins(48, 20, 48, 0);
  auto* lb_black = new QLabel(QStringLiteral("黑方"), fr_content);
  auto* lb_white = new QLabel(QStringLiteral("白方"), fr_content);
  com_black_operator_ = new QComboBox(fr_content);
  com_white_operator_ = new QComboBox(fr_content);
  for (QLabel* l : {lb_black, lb_white}) {
    l->setObjectName(QStringLiteral("lb_text_410"));
    l->setFixedHeight(50);
  }
  for (QComboBox* box : {com_black_operator_, com_white_operator_}) {
    box->setObjectName(QStringLiteral("com_common"));
    box->setFixedHeight(50);
    FillManualComboBox(box, {QStringLiteral("老师"), QStringLiteral("学生")});
    // A disabled box stays on its first entry, the teacher, so confirming a lesson that is not
    // one-to-one reports 1 for both sides.
    box->setEnabled(isOneToOne_);
  }
  form->addRow(lb_black, com_black_operator_);
  form->addRow(lb_white, com_white_operator_);
  column->addWidget(fr_content);

  auto* fr_button = new QFrame(card);
  fr_button->setObjectName(QStringLiteral("fr_7"));
  fr_button->setFixedHeight(70);
  btn_cancel_ = MakeManualButton(QStringLiteral("取消"), "btn_orange_type_401", 90, 36, fr_button);
  btn_confirm_ = MakeManualButton(QStringLiteral("确认"), "btn_orange_type_402", 90, 36, fr_button);
  QHBoxLayout* buttons = MakeManualButtonRow(btn_cancel_, btn_confirm_, 60);
  // A margin of -1 keeps the style's default; only the bottom one is set.
  buttons->setContentsMargins(-1, -1, -1, 25);
  fr_button->setLayout(buttons);
  column->addWidget(fr_button);

  connect(btn_cancel_, &QPushButton::clicked, this, &SelectAthleticsDialog::SlotClickedCancel);
  connect(btn_confirm_, &QPushButton::clicked, this, &SelectAthleticsDialog::SlotClickedConfirm);
}

SelectAthleticsDialog::~SelectAthleticsDialog() = default;

// The callback is moved out and the member cleared before the call, so a callback that itself
// closes the dialog finds nothing left to answer. The explicit null is needed because a moved-from
// std::function has an unspecified value.
void SelectAthleticsDialog::Answer(bool confirmed, int white, int black) {
  Chosen chosen = std::move(onChosen_);
  onChosen_ = nullptr;
  if (chosen) chosen(confirmed, white, black);
}

void SelectAthleticsDialog::SlotClickedCancel() {
  Answer(false, kTeacher, kTeacher);
  close();
}

void SelectAthleticsDialog::SlotClickedConfirm() {
  // White goes before black, the reverse of the rows on screen: black set to "学生" and white to
  // "老师" gives chosen(true, 1, 0).
  Answer(true, OperatorOf(com_white_operator_), OperatorOf(com_black_operator_));
  close();
}

// The result code does not matter: even an accepting one counts as cancel unless the confirm
// button has answered already.
void SelectAthleticsDialog::done(int result) {
  Answer(false, kTeacher, kTeacher);
  QDialog::done(result);
}
