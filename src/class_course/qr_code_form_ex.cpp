/*
 * Builds a fixed-size card window that shows a link as a QR code above two lines of text. The
 * constructor lays everything out once; SetShareUrl then only swaps the picture. Showing the
 * window takes activation and keyboard focus, and losing that focus closes it, so the dismissal
 * depends on showEvent having taken the focus.
 */
#include "class_course/qr_code_form_ex.h"

#include <QApplication>
#include <QBitmap>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/qr_encoder.h"
#include "ui/window_compositing.h"

namespace {

// The selectors go by object name, so the names set in the constructor must match these or the
// widgets lose their look.
const char kStyle[] =
    "QFrame#fr_main{background:#FFFFFF;border:1px solid #EEEEEE;border-radius:6px;}"
    "QLabel#lb_qr_code{background:#FFFFFF;color:#000000;}"
    "QLabel#label,QLabel#label_2{font-family:'Microsoft YaHei';font-size:14px;color:#666666;"
    "background:transparent;}";

}  // namespace

QRCodeFormEx::QRCodeFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("QRCodeForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFocusPolicy(Qt::ClickFocus);
  // The layout's 5 px margins leave exactly the card's size: 352 - 10 = 342 and 340 - 10 = 330.
  setFixedSize(352, 340);
  setStyleSheet(QString::fromLatin1(kStyle));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(5, 5, 5, 5);
  fr_main = new QFrame(this);
  fr_main->setObjectName(QStringLiteral("fr_main"));
  fr_main->setFixedSize(342, 330);
  outer->addWidget(fr_main);
  auto* column = new QVBoxLayout(fr_main);
  column->setContentsMargins(15, 40, 27, 40);
  column->setSpacing(0);
  lb_qr_code = new QLabel(fr_main);
  lb_qr_code->setObjectName(QStringLiteral("lb_qr_code"));
  lb_qr_code->setFixedSize(200, 200);
  lb_qr_code->setAlignment(Qt::AlignCenter);
  column->addWidget(lb_qr_code, 0, Qt::AlignHCenter);
  column->addStretch(1);
  auto* line1 = new QLabel(QString::fromUtf8("手机微信/QQ扫描二维码分享"), fr_main);
  line1->setObjectName(QStringLiteral("label"));
  line1->setAlignment(Qt::AlignCenter);
  column->addWidget(line1);
  column->addSpacing(4);
  auto* line2 = new QLabel(QString::fromUtf8("班课邀请学生购买"), fr_main);
  line2->setObjectName(QStringLiteral("label_2"));
  line2->setAlignment(Qt::AlignCenter);
  column->addWidget(line2);
  MakeTranslucentCardWindow(this, fr_main, 6);
}

void QRCodeFormEx::SetShareUrl(const std::string& url) {
  if (url == url_) return;
  url_ = url;
  // One pixel less than the label on each axis, so that the scaled code never touches
  // the label's edge.
  QBitmap code;
  // For the 200 px label the code is asked to fit 199 x 199.
  if (MakeQrCodePixmap(url, code, lb_qr_code->width() - 1, lb_qr_code->height() - 1))
    lb_qr_code->setPixmap(code);
}

void QRCodeFormEx::focusInEvent(QFocusEvent* event) { QWidget::focusInEvent(event); }

void QRCodeFormEx::focusOutEvent(QFocusEvent* event) {
  // No delete-on-close attribute is set in this class, so closing only hides the widget and url_
  // stays for the next showing.
  close();
  QWidget::focusOutEvent(event);
}

void QRCodeFormEx::showEvent(QShowEvent* event) {
  // Qt gives keyboard focus only inside the active window, so activation comes first; without
  // focus no focusOutEvent would follow to close the popup.
  if (QApplication::activeWindow() != window()) activateWindow();
  setFocus(Qt::MouseFocusReason);
  QWidget::showEvent(event);
}
