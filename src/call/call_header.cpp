/*
 * Fills the generated form of the call header once and afterwards changes little but its texts.
 * SetState picks the status line for the call's state, and SlotRefreshTime is one tick of the
 * countdown; the ticks come from outside, as no timer is started here. A trial call shows its
 * seconds in lb_time, another call in lb_call_tips2. That second label also carries texts of
 * SetState, so state and isAudition together decide who may write to it. The two buttons are
 * passed on to the call window.
 */
#include "call/call_header.h"

#include <QMovie>
#include <QStyle>

#include "call/call_resources.h"
#include "call/call_window.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"
#include "ui/text_fitting.h"
#include "ui_call_header.h"

namespace {

constexpr int kNameWidth = 140;

QString Seconds(int value) { return QString::number(value) + QStringLiteral("秒"); }

}  // namespace

CallGifHeadFormEx::CallGifHeadFormEx(const std::string& peerName, const std::string& peerHeadUrl,
                                     bool isAudition, int32_t trialBalance, QWidget* parent)
    : QWidget(parent),
      form(new Ui::CallGifForm),
      peerName(peerName),
      peerHeadUrl(peerHeadUrl),
      isAudition(isAudition),
      trialBalance(trialBalance) {
  InitCallResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  form->setupUi(this);
  InitUi();
}

// The movie has no parent and the label showing it does not own it, so it is deleted by hand.
// Deleting form frees only the struct of pointers; the widgets themselves, headImage included, are
// children of this one and go with it.
CallGifHeadFormEx::~CallGifHeadFormEx() {
  if (movie) movie->stop();
  delete movie;
  delete form;
}

void CallGifHeadFormEx::InitUi() {
  // Its own rules, so that the name is measured in its font before it has a window.
  ApplyCallStyleSheet(this);
  setFixedSize(387, 420);
  setAutoFillBackground(false);

  movie = new QMovie(QString::fromUtf8(kCallWavePicture));
  form->lb_background->setFixedSize(387, 420);
  form->lb_background->setMovie(movie);

  form->lb_logo->setText(QStringLiteral("青枰阁"));
  // The object names given here and below are what the style sheet's rules are matched by.
  // Changing one changes the look of its widget.
  form->lb_logo->setObjectName(QStringLiteral("lb_text_6"));
  form->lb_logo->setFixedSize(53, 18);
  form->btn_close->setObjectName(QStringLiteral("btn_close_type_1"));
  form->btn_close->setFixedSize(18, 18);
  form->btn_close->setCursor(Qt::PointingHandCursor);
  form->btn_min->setObjectName(QStringLiteral("btn_min_type_401"));
  form->btn_min->setFixedSize(18, 18);
  form->btn_min->setCursor(Qt::PointingHandCursor);
  form->fr_top->setCursor(Qt::PointingHandCursor);

  form->lb_call_name->setObjectName(QStringLiteral("lb_text_300"));
  form->lb_call_tips1->setObjectName(QStringLiteral("lb_text_6"));
  form->lb_time->setObjectName(QStringLiteral("lb_text_6"));
  form->lb_call_tips2->setObjectName(QStringLiteral("lb_text_6"));
  form->lb_time->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  // The name comes from the service: never read as markup.
  form->lb_call_name->setTextFormat(Qt::PlainText);
  // Qt otherwise applies the sheet's font only when the label is first shown, and the name would
  // be cut to a width measured in another font. It has to follow setObjectName, which selects the
  // rule.
  form->lb_call_name->ensurePolished();
  form->lb_call_name->setText(QString::fromStdString(peerName));
  SetElidedText(form->lb_call_name, kNameWidth);

  headImage = new CustomHeadFormEx(114, 114, false, this);
  headImage->SetMaskImage(QString::fromUtf8(kHeadMaskPicture).toStdWString());
  headImage->SetBorder(2, Qt::white);
  headImage->LoadHeadImage(peerHeadUrl, nullptr);
  form->fr_head->setFixedHeight(230);
  form->verticalLayout_head->addWidget(headImage);

  connect(form->btn_min, &QPushButton::clicked, this, &CallGifHeadFormEx::SlotOnMin);
  connect(form->btn_close, &QPushButton::clicked, this, &CallGifHeadFormEx::SlotOnClose);

  // A trial call goes through a full tick here: it shows 59 and leaves countdown at 58. Any other
  // call only displays 59, and its first tick shows 59 again.
  if (isAudition) {
    SlotRefreshTime();
    form->fr_time->setVisible(true);
  } else {
    form->lb_call_tips2->setVisible(true);
    form->lb_call_tips2->setText(Seconds(countdown));
    form->fr_time->setVisible(false);
  }

  movie->start();
}

void CallGifHeadFormEx::SetState(int newState) {
  state = newState;
  Ui::CallGifForm& ui = *form;
  switch (state) {
    case kIncoming:
      ui.lb_call_tips1->setText(QStringLiteral("正在向您发起呼叫，是否接受？"));
      break;
    case kBusy:
      ui.lb_call_tips1->setText(QStringLiteral("对方正在忙碌，请稍后再试"));
      break;
    case kCalling:
      if (isAudition) {
        ui.lb_call_tips1->setText(QStringLiteral("正在邀请学员参加免费试听课，请稍候..."));
        // A rule of its own for the trial line: the sheet must be applied again.
        ui.lb_call_tips2->setObjectName(QStringLiteral("lb_text_1"));
        // Qt matches the rules when a widget is polished, so the new object name has no effect
        // until the label is unpolished and polished again.
        ui.lb_call_tips2->style()->unpolish(ui.lb_call_tips2);
        ui.lb_call_tips2->style()->polish(ui.lb_call_tips2);
        ui.lb_call_tips2->setText(QStringLiteral("试听课剩余时间：") +
                                  QString::number(trialBalance) + QStringLiteral("分钟"));
        ui.lb_call_tips2->setVisible(true);
      } else {
        ui.lb_call_tips1->setText(QStringLiteral("正在呼叫学员，请稍候..."));
      }
      break;
    // The two labels together form one message. SlotRefreshTime stops writing seconds in this
    // state, or the next tick would replace the second half.
    case kNoAnswer:
      ui.lb_call_tips1->setText(QStringLiteral("对方可能未在线，建议您发消息"));
      ui.lb_call_tips2->setText(QStringLiteral("联系您的学员约定上课时间"));
      break;
    case kConnecting:
      ui.lb_call_tips1->setText(QStringLiteral("正在连接..."));
      break;
    case kHungUp:
      ui.lb_call_tips1->setText(QStringLiteral("对方已挂断"));
      break;
    case kAcceptedElsewhere:
      ui.lb_call_tips1->setText(QStringLiteral("已在其他端接受"));
      break;
    case kRefusedElsewhere:
      ui.lb_call_tips1->setText(QStringLiteral("已在其他端拒绝"));
      break;
    default:
      break;
  }
}

// peerName keeps the full name and only the label's text is shortened, so a new name is always cut
// from its full form.
void CallGifHeadFormEx::SetPeerName(const std::string& name) {
  peerName = name;
  SetPlainText(form->lb_call_name, QString::fromStdString(peerName));
  SetElidedText(form->lb_call_name, kNameWidth);
}

void CallGifHeadFormEx::StopAnimation() {
  if (movie) movie->stop();
}

// Closing is left to the call window; without one the click does nothing.
void CallGifHeadFormEx::SlotOnClose() {
  if (CallWindow* window = GetCallWindow()) window->SlotOnClose();
}

void CallGifHeadFormEx::SlotOnMin() {
  if (CallWindow* window = GetCallWindow()) window->showMinimized();
}

// Shows the value first and then lowers it. At 1 it shows 1 and stores 0, and every later tick
// returns at once, so the 1 stays on screen.
void CallGifHeadFormEx::SlotRefreshTime() {
  if (countdown == 0) return;
  if (isAudition) {
    // isHidden tells whether the widget itself was hidden; isVisible would also be false while the
    // window around it is not shown.
    if (form->fr_time->isHidden()) form->fr_time->setVisible(true);
    form->lb_time->setText(Seconds(countdown));
    --countdown;
    return;
  }
  // Freezes the countdown as well as the text. Trial calls have returned above, so theirs runs on
  // in this state.
  if (state == kNoAnswer) return;
  if (form->lb_call_tips2->isHidden()) form->lb_call_tips2->setVisible(true);
  form->lb_call_tips2->setText(Seconds(countdown));
  --countdown;
}
