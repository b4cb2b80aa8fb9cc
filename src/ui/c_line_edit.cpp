/*
 * Wraps a line edit with a title, a clear button and a code button that can count down. Text
 * changes arrive in SlotTextChanged, which reports the length and shows or hides the clear button.
 * Focus, palette and clear-button events pass through one event filter, which switches the
 * underline style and keeps the placeholder colour. The countdown runs on its own timer, whose
 * ticks update the code button until it is enabled again.
 */
#include "ui/c_line_edit.h"

#include <QEvent>
#include <QRegExpValidator>

#include "ui/style_paint.h"
#include "ui_c_line_edit_form.h"

CLineEdit::CLineEdit(QWidget* parent) : QWidget(parent), ui_(new Ui::CLineEditForm) {
  ui_->setupUi(this);
  ui_->btn_short_msg->setText(tr("CLINEEDIT_BTN_MSG_0"));
  // The form's layout becomes this widget's own; its designer holder stays empty.
  setLayout(ui_->main_layout);
  ui_->verticalLayoutWidget->hide();
  setFocusPolicy(Qt::ClickFocus);
  setAutoFillBackground(true);
  setObjectName("wid_401");

  SetStyledName(ui_->lb_text, "lb_text_63");
  ui_->lb_text->setFixedHeight(20);

  ui_->lineEdit->setPlaceholderText(QString());
  ui_->lineEdit->setContextMenuPolicy(Qt::NoContextMenu);
  SetStyledName(ui_->lineEdit, "le_100");
  KeepPlaceholderGrey();
  ui_->lineEdit->setFixedWidth(215);
  ui_->lineEdit->installEventFilter(this);
  // The widget filters itself too, so its own focus events take the same path as the input's.
  installEventFilter(this);
  ui_->btn_clean->installEventFilter(this);

  ui_->lb_separator->setFixedSize(1, 16);
  SetStyledName(ui_->lb_separator, "lb_seprator_101");
  ui_->lb_separator->setFocusPolicy(Qt::NoFocus);

  ui_->btn_clean->hide();
  SetStyledName(ui_->btn_clean, "btn_102");
  ui_->btn_clean->setFixedSize(13, 13);
  // Were the button to take focus when clicked, the input's FocusOut would hide it and drop the
  // underline.
  ui_->btn_clean->setFocusPolicy(Qt::NoFocus);
  ui_->btn_clean->setCursor(Qt::PointingHandCursor);

  ui_->btn_short_msg->setObjectName("btn_404");
  ui_->btn_short_msg->hide();
  ui_->btn_short_msg->setCursor(Qt::PointingHandCursor);
  ui_->btn_short_msg->setFixedSize(88, 24);
  // Stays disabled until SetCodeButtonEnabled or the end of a countdown enables it.
  ui_->btn_short_msg->setEnabled(false);

  connect(ui_->lineEdit, &QLineEdit::textChanged, this, &CLineEdit::SlotTextChanged);
  connect(&countdown_timer_, &ClockTimer::SignalTimeout, this, &CLineEdit::CountdownTick);
}

CLineEdit::~CLineEdit() { delete ui_; }

void CLineEdit::SetIcons(const QString& normal_icon, const QString& focused_icon,
                         const QString& title, const QString& placeholder, bool password) {
  normal_icon_ = normal_icon;
  focused_icon_ = focused_icon;
  title_ = title;
  placeholder_ = placeholder;
  password_ = password;
  ui_->lineEdit->setPlaceholderText(placeholder_);
  ui_->lineEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
  ui_->lb_text->setText(title_);
  if (password_) ui_->lineEdit->setEchoMode(QLineEdit::Password);
}

void CLineEdit::SetValidatorRegExp(const QRegExp& regexp) {
  // The input is the validator's parent and so destroys it.
  ui_->lineEdit->setValidator(new QRegExpValidator(regexp, ui_->lineEdit));
}

void CLineEdit::SetMaxLength(int length) { ui_->lineEdit->setMaxLength(length); }

void CLineEdit::SetText(const QString& text) { ui_->lineEdit->setText(text); }

QString CLineEdit::GetText() const { return ui_->lineEdit->text(); }

void CLineEdit::SetFocus(bool select) {
  // QLineEdit selects its whole text when focus arrives with the tab reason; the other reason
  // leaves the selection alone.
  ui_->lineEdit->setFocus(select ? Qt::TabFocusReason : Qt::NoFocusReason);
}

void CLineEdit::ShowCodeButton() {
  ui_->btn_short_msg->show();
  connect(ui_->btn_short_msg, &QPushButton::clicked, this, &CLineEdit::SignalSendShortMsg);
}

void CLineEdit::SetCodeButtonEnabled(bool enabled) { ui_->btn_short_msg->setEnabled(enabled); }

QString CLineEdit::CountdownText(int seconds) const {
  return QString::number(seconds) + tr("CLINEEDIT_BTN_MSG_1");
}

void CLineEdit::StartCodeCountdown() {
  // A call during a countdown changes nothing: the seconds go on and the typed text stays.
  if (countdown_timer_.IsActive()) return;
  seconds_left_ = kCountdownSeconds;
  ui_->btn_short_msg->setText(CountdownText(seconds_left_));
  ui_->btn_short_msg->setEnabled(false);
  SetStyledName(ui_->btn_short_msg, "btn_406");
  countdown_timer_.Start(nbase::TimeDelta::FromSeconds(1), true);
  // Clearing typed text also runs SlotTextChanged, so listeners get SignalHaveCharacter(0).
  ui_->lineEdit->clear();
}

// Counts from the value before the tick: the first tick finds 60 and shows 59, the 59th finds 2
// and shows 1, and the 60th finds 1, restores the caption and enables the button. Zero is never
// shown.
void CLineEdit::CountdownTick() {
  const int n = seconds_left_;
  seconds_left_ = n - 1;
  if (n == 1) {
    ui_->btn_short_msg->setText(tr("CLINEEDIT_BTN_MSG_0"));
    ui_->btn_short_msg->setEnabled(true);
    SetStyledName(ui_->btn_short_msg, "btn_404");
    countdown_timer_.Stop();
    seconds_left_ = 0;
    return;
  }
  ui_->btn_short_msg->setText(CountdownText(n - 1));
}

void CLineEdit::SlotTextChanged(const QString& text) {
  current_text_ = text;
  if (text.length() > 0) {
    // The clear button belongs to the field being edited: text filled in by the
    // page into an unfocused field shows none.
    if (ui_->lineEdit->hasFocus() || hasFocus()) ui_->btn_clean->show();
    emit SignalHaveCharacter(text.length());
  } else {
    emit SignalHaveCharacter(0);
    ui_->btn_clean->hide();
  }
}

void CLineEdit::SetUnderline(const char* name) {
  setAutoFillBackground(true);
  SetStyledName(this, name);
}

// Setting the palette raises another PaletteChange, which leads back here through the event
// filter. The early return when all three groups are already grey ends that loop.
void CLineEdit::KeepPlaceholderGrey() {
  const QColor grey(0x88, 0x88, 0x88);
  QPalette palette = ui_->lineEdit->palette();
  bool grey_already = true;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    grey_already &= palette.color(group, QPalette::PlaceholderText) == grey;
  if (grey_already) return;
  palette.setColor(QPalette::PlaceholderText, grey);
  ui_->lineEdit->setPalette(palette);
}

bool CLineEdit::eventFilter(QObject* watched, QEvent* event) {
  // The style sheet's text colour also colours the placeholder whenever it
  // polishes the input, and the sheet has no rule for the placeholder itself.
  if (watched == ui_->lineEdit && event->type() == QEvent::PaletteChange) KeepPlaceholderGrey();
  // Acts on the press, not the click. Clearing the text then hides the button through
  // SlotTextChanged.
  if (watched == ui_->btn_clean && event->type() == QEvent::MouseButtonPress)
    ui_->lineEdit->clear();
  // A click beside the input can focus this widget itself, so focus on either one counts as
  // editing the field.
  if (watched == this || watched == ui_->lineEdit) {
    if (event->type() == QEvent::FocusIn) {
      SetUnderline("wid_402");
      if (!ui_->lineEdit->text().isEmpty()) ui_->btn_clean->show();
    } else if (event->type() == QEvent::FocusOut) {
      SetUnderline("wid_401");
      update();
      ui_->btn_clean->hide();
    }
  }
  // Handled events are passed on as well, so the input and the button still react to them in their
  // usual way.
  return QWidget::eventFilter(watched, event);
}

// A QWidget subclass does not draw its style sheet background by itself; without this the
// underline styles would not appear.
void CLineEdit::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
