/*
 * Shows the teacher's balance and total income, and a notice that withdrawing is done in the phone
 * app. The page asks for the balance as it is built; the reply is written into LoginUserInfo first
 * and then reaches SlotBillDetail, which reads both amounts from there and fits them into their
 * labels. The withdraw, password and bank card buttons all lead to the one notice window, which is
 * found again through WindowRegistry and closed when the page is hidden. The details button only
 * emits a signal for the page's owner to act on.
 */
#include "account/account_balance_info_form_ex.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "account/account_api.h"
#include "account/account_style.h"
#include "common/money_text.h"
#include "login/login_user_info.h"
#include "ui/close_on_escape.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "ui/text_fitting.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"

namespace {

const char kQrPicture[] = ":/account/images/app_download_qr.png";

// A null style sets no sheet on the label itself, so its look is left to the sheets of its
// parents.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const char* style) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  if (style) label->setStyleSheet(QString::fromUtf8(style));
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, int w, int h) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setFixedSize(w, h);
  button->setCursor(QCursor(Qt::PointingHandCursor));
  // Without focus the buttons stay out of the Tab order and react to the mouse only.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

const char kCaption[] = "font-family:'Microsoft YaHei';font-size:12px;color:#555555;";

// The two amounts' look; the size shrinks only for an amount the box cannot hold at it.
constexpr int kAmountPixels = 26;
// The floor of the shrinking in ShowAmount; it also guarantees that the loop there ends.
constexpr int kSmallestAmountPixels = 12;
constexpr int kBalanceMinWidth = 180;
constexpr int kBalanceMaxWidth = 300;
constexpr int kTotalMaxWidth = 190;
// Family and pixel size must stay the same as in the font ShowAmount measures with, or the
// computed width no longer fits the drawn text.
QString AmountStyle(int pixels, const char* colour) {
  return QStringLiteral("font-family:'Microsoft YaHei';font-size:%1px;color:%2;")
      .arg(pixels)
      .arg(QLatin1String(colour));
}

// Shows an amount whole: the label widens to the text up to `maxWidth`, and beyond it
// the font shrinks until the text fits.
void ShowAmount(QLabel* label, const QString& text, const char* colour, int minWidth,
                int maxWidth) {
  // Starts at 26 pixels and goes down one at a time. With a limit of 300, a text 296 wide passes
  // at once, since 296 + 4 = 300, while one of 297 is measured again at 25.
  int pixels = kAmountPixels;
  int width = 0;
  for (;; --pixels) {
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(pixels);
    width = QFontMetrics(font).horizontalAdvance(text) + 4;
    // At 12 pixels the loop stops even if the text is still too wide. The label then takes the
    // measured width, beyond maxWidth, so that no digit is cut off.
    if (width <= maxWidth || pixels == kSmallestAmountPixels) break;
  }
  label->setStyleSheet(AmountStyle(pixels, colour));
  // The minimum keeps a short balance from pulling the button beside it to the left: a text 90
  // wide still gets a label of 180. The total passes 0 and gets just its own width.
  label->setFixedWidth(std::max(minWidth, width));
  label->setText(text);
}

}  // namespace

QString FormatYuan(double yuan) { return YuanText(yuan); }

AccountBalanceInfoFormEx::AccountBalanceInfoFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AccountBalanceInfoForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* main_layout = new QVBoxLayout(this);
  main_layout->setContentsMargins(0, 0, 0, 24);
  main_layout->setSpacing(0);

  auto* fr_balance_title = new QFrame(this);
  fr_balance_title->setFixedHeight(40);
  auto* title_row = new QHBoxLayout(fr_balance_title);
  title_row->setContentsMargins(0, 0, 0, 0);
  auto* lb_mybalance = NewLabel(fr_balance_title, "lb_mybalance", QStringLiteral("我的账户"), nullptr);
  title_row->addWidget(lb_mybalance);
  title_row->addStretch(1);
  main_layout->addWidget(fr_balance_title);

  auto* fr_main = new QFrame(this);
  fr_main->setFixedHeight(148);
  auto* body = new QHBoxLayout(fr_main);
  body->setContentsMargins(30, 0, 72, 0);
  body->setSpacing(0);

  auto* balance_column = new QVBoxLayout;
  balance_column->setSpacing(4);
  balance_column->addStretch(1);
  balance_column->addWidget(NewLabel(fr_main, "lb_yue", QStringLiteral("账户余额（元）"), kCaption));
  auto* amount_row = new QHBoxLayout;
  lb_jine_ = NewLabel(fr_main, "lb_jine", QStringLiteral("--"),
                      "font-family:'Microsoft YaHei';font-size:26px;color:#f54556;");
  // Only the starting size. ShowAmount later changes the width and leaves the height at 50.
  lb_jine_->setFixedSize(kBalanceMinWidth, 50);
  btn_tixian_ = NewButton(fr_main, "btn_tixian", QStringLiteral("提现"), 67, 27);
  amount_row->addWidget(lb_jine_);
  amount_row->addWidget(btn_tixian_);
  amount_row->addStretch(1);
  balance_column->addLayout(amount_row);
  auto* link_row = new QHBoxLayout;
  link_row->setSpacing(16);
  btn_pwd_ = NewButton(fr_main, "btn_pwd", QStringLiteral("设置提现密码"), 80, 14);
  btn_bind_ = NewButton(fr_main, "btn_bind", QStringLiteral("绑定银行卡"), 70, 14);
  link_row->addWidget(btn_pwd_);
  link_row->addWidget(btn_bind_);
  link_row->addStretch(1);
  balance_column->addLayout(link_row);
  balance_column->addStretch(1);
  body->addLayout(balance_column, 1);

  auto* lb_fengge_2 = NewLabel(fr_main, "lb_fengge_2", QString(),
                               "QLabel{border-image:url(:/account/images/v_xuxian.svg);border:0px;}");
  lb_fengge_2->setFixedSize(1, 100);
  body->addWidget(lb_fengge_2, 0, Qt::AlignVCenter);
  body->addSpacing(40);

  auto* income_column = new QVBoxLayout;
  income_column->setSpacing(4);
  income_column->addStretch(1);
  income_column->addWidget(NewLabel(fr_main, "lb_history", QStringLiteral("我的历史总收入（元）"), kCaption));
  lb_total_ = NewLabel(fr_main, "lb_total", QStringLiteral("--"),
                       "font-family:'Microsoft YaHei';font-size:26px;color:#555555;");
  lb_total_->setFixedHeight(50);
  income_column->addWidget(lb_total_);
  income_column->addWidget(NewLabel(fr_main, "lb_remark", QStringLiteral("在您名下，所有收入的总金额"),
                                    "font-family:'Microsoft YaHei';font-size:12px;color:#999999;"));
  income_column->addStretch(1);
  body->addLayout(income_column);
  body->addSpacing(15);
  btn_mingxi_ = NewButton(fr_main, "btn_mingxi", QStringLiteral("账单明细"), 76, 27);
  body->addWidget(btn_mingxi_, 0, Qt::AlignVCenter);
  main_layout->addWidget(fr_main);

  // These replace the names given by NewButton, and the last name is the one that style sheet
  // selectors and findChild see. Two buttons now share "btn_text_402", so code that needs one of
  // them should use its member.
  btn_tixian_->setObjectName(QStringLiteral("btn_ok"));
  btn_pwd_->setObjectName(QStringLiteral("btn_text_402"));
  btn_bind_->setObjectName(QStringLiteral("btn_text_402"));

  connect(this, &AccountBalanceInfoFormEx::SignalBillDetail, this,
          &AccountBalanceInfoFormEx::SlotBillDetail);
  connect(btn_tixian_, &QPushButton::clicked, this, &AccountBalanceInfoFormEx::SlotOpenGetCashForm);
  connect(btn_pwd_, &QPushButton::clicked, this, &AccountBalanceInfoFormEx::SlotOpenGetCashForm);
  connect(btn_bind_, &QPushButton::clicked, this, &AccountBalanceInfoFormEx::SlotOpenGetCashForm);
  // Connected signal to signal: the page does not open the details itself, it only passes the
  // click on.
  connect(btn_mingxi_, &QPushButton::clicked, this, &AccountBalanceInfoFormEx::SignalShowBalanceDetail);

  // Comes after the connections, so SlotBillDetail is in place when the reply arrives. Until then
  // both amounts show "--".
  RequestBalance();

  fr_balance_title->setObjectName(QStringLiteral("fr_transparent"));
  fr_main->setObjectName(QStringLiteral("fr_6"));
  lb_mybalance->setObjectName(QStringLiteral("lb_text_465"));
}

void AccountBalanceInfoFormEx::RequestBalance() {
  // The weak callback ties the reply to the page's lifetime: once the page is gone, the lambda
  // with its captured pointer is not run.
  RequestTeacherBalance(ToWeakCallback(
      [this](int code, std::wstring message) { emit SignalBillDetail(code, message); }));
}

void AccountBalanceInfoFormEx::SlotBillDetail(int code, std::wstring message) {
  ShowMainLoading(false);
  // On failure the labels are left alone, so they keep "--" or the amounts of the last good reply.
  if (code != 0) {
    ShowMsgBox(message, L"提示", 3);
    return;
  }
  // The new amounts are already here, because RequestTeacherBalance writes them before it runs the
  // callback that leads to this slot.
  const LoginUserInfo* user = LoginUserInfo::GetInstance();
  ShowAmount(lb_jine_, FormatYuan(user->balance), "#f54556", kBalanceMinWidth, kBalanceMaxWidth);
  ShowAmount(lb_total_, FormatYuan(user->totalGain), "#555555", 0, kTotalMaxWidth);
}

void AccountBalanceInfoFormEx::SlotOpenGetCashForm() {
  // The class name also serves as the window id. With the same id on each click, an open notice is
  // brought to the front and no second one is stacked on it.
  ShowGetCashUnavailableWindow(GetCashUnavailableFormEx::kClassName);
}

void AccountBalanceInfoFormEx::hideEvent(QHideEvent* event) {
  // Not when the main window itself is minimised or hidden to the tray: that hides the
  // page from the window system, and the notice stays where the teacher left it.
  if (!event->spontaneous() && window()->isVisible()) {
    // Looks up the same class and id that SlotOpenGetCashForm uses. With no notice open the lookup
    // gives null and nothing is closed.
    if (BaseWindow* notice = WindowRegistry::GetInstance()->GetWindow(
            GetCashUnavailableFormEx::kClassName, GetCashUnavailableFormEx::kClassName))
      notice->close();
  }
  QWidget::hideEvent(event);
}

GetCashUnavailableFormEx::GetCashUnavailableFormEx(QWidget* parent) : BaseWindow(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setObjectName(QStringLiteral("GetCashUnavailableForm"));
}

// The constructor sets only the flags and the name; the content is built here, so the window has
// to be initialised before it is shown.
void GetCashUnavailableFormEx::OnInitWindow() {
  ApplyAccountStyleSheet(this);
  setWindowTitle(QStringLiteral("提示"));
  auto* outer_layout = new QVBoxLayout(this);
  outer_layout->setContentsMargins(5, 5, 5, 5);
  // The shadow falls from the card inside the margins: a window draws no effect of its own.
  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("wid_card"));
  outer_layout->addWidget(card);
  auto* main_layout = new QVBoxLayout(card);
  main_layout->setContentsMargins(0, 0, 0, 0);
  main_layout->setSpacing(0);

  auto* fr_top = new QFrame(card);
  fr_top->setFixedSize(380, 40);
  auto* top_row = new QHBoxLayout(fr_top);
  top_row->setContentsMargins(14, 0, 10, 0);
  auto* lb_title = NewLabel(fr_top, "lb_title", QStringLiteral("提示"), nullptr);
  btn_close_ = NewButton(fr_top, "btn_close", QString(), 19, 17);
  top_row->addWidget(lb_title);
  top_row->addStretch(1);
  top_row->addWidget(btn_close_);
  main_layout->addWidget(fr_top);

  auto* fr_main = new QFrame(card);
  auto* body = new QVBoxLayout(fr_main);
  body->setContentsMargins(10, 32, 10, 17);
  body->setSpacing(0);
  lb_tip_ = NewLabel(fr_main, "lb_tip", QStringLiteral("提现功能暂未开放，您可以下载青枰阁APP后在手机端操作"), nullptr);
  lb_tip_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lb_tip_->setWordWrap(true);
  body->addWidget(lb_tip_);
  body->addStretch(1);
  auto* picture_row = new QHBoxLayout;
  picture_row->setSpacing(12);
  picture_row->addStretch(1);
  lb_qr_ = NewLabel(fr_main, "lb_qr", QString(), nullptr);
  lb_qr_->setFixedSize(100, 100);
  lb_qr_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  auto* lb_hand = NewLabel(fr_main, "lb_hand", QString(), nullptr);
  lb_hand->setFixedSize(70, 127);
  picture_row->addWidget(lb_qr_, 0, Qt::AlignBottom);
  picture_row->addWidget(lb_hand, 0, Qt::AlignBottom);
  picture_row->addStretch(1);
  body->addLayout(picture_row);
  main_layout->addWidget(fr_main, 1);

  // Less the 5 pixel margins this leaves a card of 380 by 251: the title bar fills its full width
  // and 40 of its height, and 211 remain for the tip and the pictures.
  setFixedSize(390, 261);
  // The alpha of 63 out of 255 makes the black shadow about a quarter opaque.
  SetDropShadowEffect(0, 0, 6, QColor(0, 0, 0, 63), card);
  btn_close_->setCursor(QCursor(Qt::PointingHandCursor));

  // A picture that cannot be read leaves the label empty; the notice still opens.
  const QPixmap qr(QString::fromLatin1(kQrPicture));
  // The picture keeps its proportions inside the 100 by 100 label, so one of 200 by 400 would
  // become 50 by 100. The fast transformation does not smooth, which keeps the edges of the code's
  // squares hard.
  if (!qr.isNull())
    lb_qr_->setPixmap(qr.scaled(lb_qr_->size(), Qt::KeepAspectRatio, Qt::FastTransformation));

  // The final names are set before the window is first shown, because a style sheet is not applied
  // anew when only an object name changes later.
  fr_top->setObjectName(QStringLiteral("wid_title"));
  lb_title->setObjectName(QStringLiteral("lb_text_3"));
  btn_close_->setObjectName(QStringLiteral("btn_close_type_401"));
  fr_main->setObjectName(QStringLiteral("fr_7"));
  lb_hand->setObjectName(QStringLiteral("lb_scan_qr"));
  connect(btn_close_, &QPushButton::clicked, this, &GetCashUnavailableFormEx::SlotClose);
  CloseOnEscape(this, btn_close_);
  MakeTranslucentCardWindow(this, card, 0);
}

void GetCashUnavailableFormEx::SlotClose() { close(); }

GetCashUnavailableFormEx* ShowGetCashUnavailableWindow(const std::wstring& windowId) {
  if (BaseWindow* open = WindowRegistry::GetInstance()->GetWindow(
          GetCashUnavailableFormEx::kClassName, windowId)) {
    // The registry returns the base type, so the cast checks that this really is the notice. If it
    // is not, or nothing is registered, a new window is made below.
    if (auto* window = dynamic_cast<GetCashUnavailableFormEx*>(open)) {
      window->show();
      // Showing alone does not lift a window that is already visible behind others, so it is
      // raised and activated as well.
      window->raise();
      window->activateWindow();
      return window;
    }
  }
  // Made without a parent, so it is a top-level window and does not sit inside the account page.
  auto* window = new GetCashUnavailableFormEx;
  window->InitWindow();
  window->show();
  return window;
}
