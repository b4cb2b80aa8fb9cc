/*
 * Lets a teacher rate a student after a lesson with stars and a written comment, and posts both to
 * the service. The star bar turns a press into a star count, which the form keeps as its score and
 * shows as text. Submitting checks score and comment, and the reply returns through a signal to a
 * slot that reports the outcome and asks the appraisal manager for the next evaluation. The window
 * round the form refuses to close until CloseWindow allows it.
 */
#include "homepage/evaluate_form_ex.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/utf_util.h"
#include "homepage/appraise_manager.h"
#include "homepage/bill_form_ex.h"
#include "homepage/case_style.h"
#include "ui/custom_head_form_ex.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"
#include "ui/text_fitting.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"

namespace {

constexpr int kFormWidth = 380;
constexpr int kFormHeight = 458;
// The form plus the margins that OnInitWindow puts round it: 380 + 2 x 15 = 410 and 458 + 2 x 5 =
// 468. Change the margins and these together.
constexpr int kWindowWidth = 410;
constexpr int kWindowHeight = 468;

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

QWidget* NewBox(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("wid_rect_401"));
  // Makes Qt draw the box's background from the style sheet.
  box->setAttribute(Qt::WA_StyledBackground);
  return box;
}

}  // namespace

// ---- the star bar ----

BigStarFormEx::BigStarFormEx(bool clickable, QWidget* parent)
    : QWidget(parent), clickable_(clickable) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(width_, kBarHeight);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  bar_->setFixedSize(kBarWidth, kBarHeight);
  bar_->setObjectName(QStringLiteral("bar_stars_type_400"));
  bar_->setCursor(Qt::PointingHandCursor);
  // Presses on the bar are the widget's.
  bar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A full bar stands for five stars, the same rating the form starts with.
  bar_->setValue(100);
}

// Maps 0 to 5 stars onto 0 to 100 and cuts the fraction: 4.5 gives 90 and 4.99 gives 99.
// QProgressBar ignores a value outside its range, so a score above 5 leaves the bar as it was. No
// signal is sent, so the form's score does not follow.
void BigStarFormEx::SetScore(double score) { bar_->setValue(static_cast<int>(score * 100 / 5)); }

// The width is only the one ChoiceAt divides by; the widget keeps the size it got in the
// constructor.
void BigStarFormEx::SetClickable(bool clickable, int width) {
  clickable_ = clickable;
  width_ = width;
}

// Turns a press position into a star count and the bar value that fills the bar up to that star.
// At x = 100 with a width of 210, the step from 97 matches: 3 stars, and 135 x 100 / 210 gives 64.
BigStarFormEx::Choice BigStarFormEx::ChoiceAt(int x, int width) {
  struct Step {
    int fromX;
    int stars;
    int filled;
  };
  // Each star's box begins at these x positions; the filled width covers it whole.
  static const Step kSteps[] = {{186, 5, 210}, {141, 4, 180}, {97, 3, 135}, {45, 2, 90},
                                {10, 1, 40}};
  Choice choice;
  // The steps run from right to left, so the first one that starts at or before x is the star
  // pressed. Keep them in descending order.
  for (const Step& step : kSteps) {
    if (x >= step.fromX) {
      choice.stars = step.stars;
      // The division is in whole numbers, and a width of 0 or less gives a share of 0 instead of a
      // division by zero.
      const int share = width > 0 ? step.filled * 100 / width : 0;
      choice.value = static_cast<int>(share / 10.0 * 10.0);
      break;
    }
  }
  return choice;
}

// The bar is redrawn before the signal goes out, so a receiver finds it already showing the new
// choice. Pressing the star already chosen sends the signal again.
void BigStarFormEx::mousePressEvent(QMouseEvent* event) {
  if (!clickable_) return;
  const Choice choice = ChoiceAt(event->pos().x(), width_);
  bar_->setValue(choice.value);
  emit SignalPercent(choice.stars);
}

// ---- the form ----

EvaluateFormEx::EvaluateFormEx(const AppraiseFormInfo& info, QWidget* parent) : QWidget(parent) {
  // Must come first: SetAppraiseInfo writes to labels and a head picture that Build creates.
  Build();
  SetAppraiseInfo(info);
}

EvaluateFormEx::EvaluateFormEx(QWidget* parent) : QWidget(parent) { Build(); }

// Creates the widgets from top to bottom, sets the starting score and connects the signals. The
// student's name, income and picture stay unset until SetAppraiseInfo.
void EvaluateFormEx::Build() {
  setObjectName(QStringLiteral("EvaluateForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(kFormWidth, kFormHeight);
  setAttribute(Qt::WA_StyledBackground);

  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);

  auto* title = new QWidget(this);
  title->setObjectName(QStringLiteral("wid_title"));
  title->setAttribute(Qt::WA_StyledBackground);
  title->setFixedHeight(40);
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(15, 0, 15, 0);
  titleRow->addWidget(NewLabel(title, "lb_text_3", QStringLiteral("评价学生")));
  titleRow->addStretch();
  column->addWidget(title);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(20, 14, 20, 18);
  body->setSpacing(10);
  column->addLayout(body);

  // The student and the income.
  auto* who = new QHBoxLayout;
  who->setSpacing(10);
  head_ = new CustomHeadFormEx(45, 45, false, this);
  head_->setFixedSize(45, 45);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  who->addWidget(head_);
  auto* whoText = new QVBoxLayout;
  whoText->setSpacing(4);
  name_ = NewLabel(this, "lb_text_33", QString());
  whoText->addWidget(name_);
  auto* incomeRow = new QHBoxLayout;
  incomeRow->setSpacing(0);
  incomeRow->addWidget(NewLabel(this, "lb_text_63", QStringLiteral("课程收入：")));
  income_ = NewLabel(this, "lb_text_63", QStringLiteral("元"));
  incomeRow->addWidget(income_);
  incomeRow->addSpacing(10);
  billLink_ = new QPushButton(QStringLiteral("查看明细"), this);
  billLink_->setObjectName(QStringLiteral("btn_underline_1"));
  billLink_->setCursor(Qt::PointingHandCursor);
  billLink_->setFlat(true);
  incomeRow->addWidget(billLink_);
  incomeRow->addStretch();
  whoText->addLayout(incomeRow);
  who->addLayout(whoText, 1);
  body->addLayout(who);

  // The stars with their rating and score texts.
  QWidget* rating = NewBox(this);
  rating->setFixedHeight(118);
  auto* ratingColumn = new QVBoxLayout(rating);
  ratingColumn->setContentsMargins(0, 14, 0, 12);
  ratingColumn->setSpacing(6);
  stars_ = new BigStarFormEx(true, rating);
  ratingColumn->addWidget(stars_, 0, Qt::AlignHCenter);
  ratingText_ = NewLabel(rating, "lb_text_414", QStringLiteral("非常好！"));
  ratingText_->setAlignment(Qt::AlignCenter);
  ratingColumn->addWidget(ratingText_);
  scoreText_ = NewLabel(rating, "lb_text_517", QStringLiteral("综合评分：5.0分"));
  scoreText_->setAlignment(Qt::AlignCenter);
  ratingColumn->addWidget(scoreText_);
  body->addWidget(rating);

  body->addWidget(NewLabel(this, "lb_text_33", QStringLiteral("填写评语：")));
  QWidget* commentBox = NewBox(this);
  auto* commentLayout = new QVBoxLayout(commentBox);
  commentLayout->setContentsMargins(8, 6, 8, 6);
  comment_ = new QTextEdit(commentBox);
  comment_->setObjectName(QStringLiteral("te_comment"));
  comment_->setFrameShape(QFrame::NoFrame);
  comment_->setContextMenuPolicy(Qt::NoContextMenu);
  // Pasted text loses its formatting, in keeping with a comment that is read and sent as plain
  // text.
  comment_->setAcceptRichText(false);
  placeholder_ = QStringLiteral("您可以在这里写下对学生最真实的感受哦~");
  comment_->setPlaceholderText(placeholder_);
  // Key and input method events go to the text edit, not to the form, so the form has to watch
  // them through a filter to manage the placeholder.
  comment_->installEventFilter(this);
  commentLayout->addWidget(comment_);
  body->addWidget(commentBox, 1);

  submit_ = new QPushButton(QStringLiteral("提交评价"), this);
  submit_->setObjectName(QStringLiteral("btn_ok"));
  submit_->setCursor(Qt::PointingHandCursor);
  submit_->setFixedSize(160, 32);
  body->addWidget(submit_, 0, Qt::AlignHCenter);

  // Matches the full bar and the two texts set above. A teacher who leaves the stars alone submits
  // a 5.
  score_ = 5;

  connect(billLink_, &QPushButton::clicked, this, &EvaluateFormEx::SlotOpenBillForm);
  connect(submit_, &QPushButton::clicked, this, &EvaluateFormEx::SlotSubmit);
  connect(this, &EvaluateFormEx::SignalSetStandardAppraise, this,
          &EvaluateFormEx::SlotSetStandardAppraise);
  connect(this, &EvaluateFormEx::SignalMsgError, this, &EvaluateFormEx::SlotMsgError);
  connect(this, &EvaluateFormEx::SignalSubmitAppraise, this, &EvaluateFormEx::SlotSubmitAppraise);
  connect(stars_, &BigStarFormEx::SignalPercent, this, &EvaluateFormEx::SlotStarPercent);

  AppraiseManager::GetInstance()->RequestStandardAppraise();
}

void EvaluateFormEx::SetAppraiseInfo(const AppraiseFormInfo& info) {
  // The copy is kept because the bill link and the submission later take the amounts and the
  // lesson's id from it.
  info_ = info;
  SetPlainText(name_, QString::fromStdString(info.studentName));
  income_->setText(QString::fromStdString(AbsAmountText(info.income)) + tr("COMMON_YUAN"));
  head_->LoadHeadImage(info.studentPortrait, nullptr);
}

void EvaluateFormEx::RegisterStandardAppraiseReceiver() {
  // The texts are taken and left unused: the comment is the teacher's own.
  AppraiseManager::GetInstance()->SetStandardAppraiseReceiver(
      ToWeakCallback([](std::wstring) {}));
}

// Posts the score, comment and lesson id as text fields. The callback gets the reply's code and
// message whether the request succeeded or not, and may be empty.
void EvaluateFormEx::SubmitFeedback(int score, const std::string& comment, int64_t courseId,
                                    std::function<void(int, std::wstring)> callback) {
  ApiCaller caller;
  caller.AsyncPost(PATH_COURSE_FEEDBACK,
                   {{"score", std::to_string(score)},
                    {"comment", comment},
                    {"courseId", std::to_string(courseId)}},
                   [callback](ApiResult result) {
                     if (callback) callback(result.GetCode(), UTF8ToUTF16(result.GetMsg()));
                   },
                   true);
}

void EvaluateFormEx::SlotOpenBillForm() {
  // A bill that is already open is left as it is, with the amounts it was opened with.
  if (BillFormEx::GetOpenWindow()) return;
  BillFormEx::ShowBill(info_.income, info_.serviceFee, info_.grossIncome);
}

void EvaluateFormEx::SlotGetStandardEva() { AppraiseManager::GetInstance()->RequestStandardAppraise(); }

// Checks the input in turn and sends only when each check passes. The outcome is handled later, in
// SlotSubmitAppraise.
void EvaluateFormEx::SlotSubmit() {
  // A score of 0 means that no star is chosen; the teacher is told so and nothing is sent.
  if (score_ == 0) {
    ShowToast(tr("EVALUATE_FORM_MSG_TOAST").toStdWString(), 3);
    return;
  }
  const QString text = comment_->toPlainText();
  // U+FFFC is the character a Qt text document holds in place of an embedded object such as a
  // picture. A comment with one is not sent, and no message appears.
  if (text.contains(QChar(0xFFFC))) return;
  const std::string comment = text.toStdString();
  if (comment.empty()) {
    ShowToast(L"请先填写评语哦~", 3);
    return;
  }
  // The form may be closed before the service answers; the weak callback then does nothing. While
  // it lives, the reply is passed on as a signal to the form's own slot.
  auto reply = ToWeakCallback([this](int code, std::wstring message) {
    emit SignalSubmitAppraise(code, message);
  });
  SubmitFeedback(score_, comment, info_.courseId,
                 [reply](int code, std::wstring message) { reply(code, message); });
}

void EvaluateFormEx::SlotStarClicked() {}

void EvaluateFormEx::SlotSetStandardAppraise(std::wstring) {}

// Keeps the score for SlotSubmit and updates both texts under the stars.
void EvaluateFormEx::SlotStarPercent(int stars) {
  // Indexed by star count, with 0 and 1 sharing the lowest text: 3 stars show the text ending in
  // 2, and 5 stars the one ending in 4. QT_TR_NOOP only marks the keys for translation; tr looks
  // them up when a star is chosen.
  static const char* const kRatingKeys[] = {
      QT_TR_NOOP("EVALUATE_FORM_LB_EVA_TEXT_0"), QT_TR_NOOP("EVALUATE_FORM_LB_EVA_TEXT_0"),
      QT_TR_NOOP("EVALUATE_FORM_LB_EVA_TEXT_1"), QT_TR_NOOP("EVALUATE_FORM_LB_EVA_TEXT_2"),
      QT_TR_NOOP("EVALUATE_FORM_LB_EVA_TEXT_3"), QT_TR_NOOP("EVALUATE_FORM_LB_EVA_TEXT_4")};
  // The table has six entries, so a count outside 0 to 5 must not index it; the rating text then
  // stays as it was.
  if (stars >= 0 && stars <= 5) ratingText_->setText(tr(kRatingKeys[stars]));
  score_ = stars;
  scoreText_->setText(tr("TEA_SCORE:") + QString::number(stars) +
                      tr("EVALUATE_FORM_LB_SCORE_RIGHT"));
}

void EvaluateFormEx::SlotSubmitAppraise(int code, std::wstring) {
  // The service's own text is not shown: the teacher gets one of two plain outcomes.
  ShowMsgBox((code == 0 ? tr("EVALUATE_FORM_CLOSE_MSG_0") : tr("EVALUATE_FORM_CLOSE_MSG_1"))
                 .toStdWString(),
             tr("COMMON_HINT").toStdWString(), 3);
  // Called after a failure as well, so a submission that did not go through does not hold up the
  // next evaluation.
  AppraiseManager::GetInstance()->ShowNextForceEvaluate();
}

void EvaluateFormEx::SlotMsgError(std::wstring message) {
  ShowMsgBox(message, tr("COMMON_HINT").toStdWString(), 3);
}

// Hides the placeholder while an input method is composing and puts it back once a key is released
// over an empty comment. Text being composed is not yet part of toPlainText, so the edit still
// counts as empty at that point. Events are only watched: the base class's result is returned, and
// they go on to the edit.
bool EvaluateFormEx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == comment_) {
    if (event->type() == QEvent::KeyRelease && comment_->toPlainText().isEmpty()) {
      comment_->setPlaceholderText(placeholder_);
    } else if (event->type() == QEvent::InputMethod) {
      // The cast relies on the type check just above: Qt sends events of this type as
      // QInputMethodEvent.
      auto* input = static_cast<QInputMethodEvent*>(event);
      // No placeholder under a composition in progress.
      if (input->commitString().isEmpty() && !input->preeditString().isEmpty())
        comment_->setPlaceholderText(QString());
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Replaces the widget's default painting, so the form's background comes from this call alone.
void EvaluateFormEx::paintEvent(QPaintEvent*) { PaintRoundedBackground(this, 4, 4); }

// ---- the window ----

LargeEvaluateFormEx::LargeEvaluateFormEx(AppraiseFormInfo info, QWidget* parent)
    : BaseWindow(parent), info_(std::move(info)) {}

// Builds the window round the form. The form is made without a parent and gets the window as its
// parent when it is added to the layout, so it is destroyed with the window.
void LargeEvaluateFormEx::OnInitWindow() {
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(tr("LARGE_EVALUATE_WINDOW_TITLE"));
  setFixedSize(kWindowWidth, kWindowHeight);
  ApplyCaseStyleSheet(this);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* inner = new QVBoxLayout;
  inner->setSpacing(0);
  inner->setContentsMargins(15, 5, 15, 5);
  outer->addLayout(inner);
  form_ = new EvaluateFormEx(info_, nullptr);
  // Only this window registers the receiver; an EvaluateFormEx used on its own has to call it
  // itself.
  form_->RegisterStandardAppraiseReceiver();
  inner->addWidget(form_);
  // The shadow is drawn outside the form, in the margins of 15 and 5 px left round it.
  SetDropShadowEffect(0, 2, 6, QColor(0, 0, 0, 20), form_);
  MakeTranslucentCardWindow(this, form_, 4);
}

// Null when no such window is registered, as dynamic_cast passes a null pointer through. The name
// must be the one ShowForLesson uses, or an open window is not found.
LargeEvaluateFormEx* LargeEvaluateFormEx::GetOpenWindow() {
  return dynamic_cast<LargeEvaluateFormEx*>(
      WindowRegistry::GetInstance()->GetWindow(L"LargeEvaluateFormEx", L"LargeEvaluateFormEx"));
}

void LargeEvaluateFormEx::CloseWindow(LargeEvaluateFormEx* window) {
  if (!window) return;
  // Set before close, which calls closeEvent directly and would be refused otherwise.
  window->allowClose_ = true;
  // Taken out of the registry first, so that a lookup made during the close does not return a
  // window on its way out.
  window->UnregisterWindow();
  window->close();
}

void LargeEvaluateFormEx::ShowForLesson(const AppraiseFormInfo& info) {
  ShowSingleWindow<LargeEvaluateFormEx>(L"LargeEvaluateFormEx", info);
}

// Shows another lesson in the window that is already open. The form's score and comment are not
// reset by it. Without a form the call does nothing.
void LargeEvaluateFormEx::SetAppraiseInfo(const AppraiseFormInfo& info) {
  if (form_) form_->SetAppraiseInfo(info);
}

void LargeEvaluateFormEx::closeEvent(QCloseEvent* event) {
  // Only the appraisal manager closes it: every waiting lesson gets its evaluation.
  if (!allowClose_) {
    // An ignored close event leaves the window open, so closing it from the keyboard or the
    // taskbar has no effect.
    event->ignore();
    return;
  }
  BaseWindow::closeEvent(event);
}
