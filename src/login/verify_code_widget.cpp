/*
 * Builds a small frameless window with its own title bar above a web view, and passes the captcha
 * page's result on. Calls from the page arrive in SlotOnJsCallback, which picks the action by
 * name; a result then travels through SignalGetGeetestParam to the stored callback. The callback
 * has to be set before the page answers, or the result is dropped.
 */
#include "login/verify_code_widget.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "sdk/webview/q_cef_view.h"
#include "ui/close_on_escape.h"

namespace {
constexpr int kWidth = 286;
constexpr int kHeight = 322;
}  // namespace

VerifyCodeWidget::VerifyCodeWidget(const std::string& url, QWidget* parent) : QWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // Closing destroys the object, so a caller must not use its pointer afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  const QString icon = QStringLiteral(":/icon/images/icon/kmv_logo.ico");
  if (QFile::exists(icon)) setWindowIcon(QIcon(icon));
  setWindowTitle(QStringLiteral("验证"));
  frame_ = new QFrame(this);
  frame_->setObjectName(QStringLiteral("fr_geetest"));
  resize(kWidth, kHeight);
  frame_->resize(kWidth, kHeight);

  auto* bar = new QWidget(frame_);
  bar->setObjectName(QStringLiteral("wid_13"));
  bar->setFixedSize(kWidth, 28);
  auto* title = new QLabel(QStringLiteral("图形验证"), bar);
  title->setObjectName(QStringLiteral("lb_geetest_text"));
  title->setGeometry(6, 0, 260, 28);
  title->setStyle(style());
  auto* close = new QPushButton(bar);
  close->setObjectName(QStringLiteral("btn_close_type_450"));
  close->setGeometry(264, 6, 15, 15);
  close->setCursor(Qt::PointingHandCursor);

  connect(this, &VerifyCodeWidget::SignalClose, this, &VerifyCodeWidget::SlotClose);
  connect(close, &QPushButton::clicked, this, &VerifyCodeWidget::SlotClose);
  CloseOnEscape(this, close);

  view_ = QCefView::Create(QString::fromStdString(url), frame_);
  view_->move(2, 28);
  view_->registerInvoker(QStringLiteral("VerifyCodeWidget"), frame_);
  // Leaves a 2 pixel margin left, right and below the 28 pixel bar: 286 - 4 = 282 wide, 322 - 30 =
  // 292 high.
  view_->setFixedSize(width() - 4, height() - 30);
  connect(view_, &QCefView::SignalOnJsCallback, this, &VerifyCodeWidget::SlotOnJsCallback);
  // The direct connection runs the result callback inside the emit, so it has finished before
  // SlotOnJsCallback goes on to close the window.
  connect(this, &VerifyCodeWidget::SignalGetGeetestParam, this,
          &VerifyCodeWidget::SlotGetGeetestParam, Qt::DirectConnection);
}

VerifyCodeWidget::~VerifyCodeWidget() { callback_ = nullptr; }

void VerifyCodeWidget::SetGeetestCallback(std::function<void(std::string)> callback) {
  callback_ = std::move(callback);
}

// Unlike the page's call of the same name, this passes the result on but leaves the window open.
void VerifyCodeWidget::OnGetJiYanParam(QString text) { emit SignalGetGeetestParam(text); }

void VerifyCodeWidget::SlotClose() { close(); }

void VerifyCodeWidget::SlotOnJsCallback(const QString& name, const QString& args) {
  if (name == QLatin1String("OnGetJiYanParam")) {
    emit SignalGetGeetestParam(args);
    close();
  } else if (name == QLatin1String("OnCloseGeetest")) {
    close();
  }
}

void VerifyCodeWidget::SlotGetGeetestParam(QString text) {
  if (callback_) callback_(text.toStdString());
}
