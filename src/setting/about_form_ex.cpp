/*
 * Builds a settings section with text rows beside a QR picture and fills in the hotline and hours
 * later. The constructor lays out and connects everything, but nothing is requested until
 * RequestServiceTel is called. Its reply goes out as SignalDealResult and comes back through
 * SlotDealResult, which either reports the error or writes the two labels. The agreement button
 * works out its web address at the moment of the click and hands it to a separate form.
 */
#include "setting/about_form_ex.h"

#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "api/api_settings.h"
#include "api/deployment.h"
#include "base/config_map.h"
#include "setting/client_contact_tel.h"
#include "setting/feedback_form_ex.h"
#include "setting/service_protocol_form_ex.h"
#include "setting/setting_style.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

namespace {

// The leading slash is required: QUrl gives an empty string for an address that has a host but a
// relative path.
constexpr char kAgreementPath[] = "/accessory/service-agreement/student/";
constexpr char kQrPicture[] = ":/res/images/image_common/vellorimant_enqore.png";
constexpr char kLogoPicture[] = ":/res/images/image_main/main_logo.svg";

// The object name is read as Latin-1, so it has to stay plain ASCII; visible text comes as a
// QString because it holds Chinese.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// The row has no parent yet. The caller must add it to a layout, which then owns it.
QHBoxLayout* NewRow(const char* name) {
  auto* row = new QHBoxLayout;
  row->setObjectName(QLatin1String(name));
  row->setSpacing(0);
  return row;
}

}  // namespace

AboutFormEx::AboutFormEx(QWidget* parent) : QWidget(parent) {
  // Comes before BuildForm, which loads the QR picture from a resource path.
  InitSettingResources();
  BuildForm();
}

// Released before the widgets go, so a telephone reply still on its way does not run on a
// half-destroyed form.
AboutFormEx::~AboutFormEx() { ReleaseWeakFlag(); }

void AboutFormEx::BuildForm() {
  setObjectName(QStringLiteral("AboutForm"));
  auto* main_layout = new QHBoxLayout(this);
  main_layout->setObjectName(QStringLiteral("main_layout"));
  main_layout->setContentsMargins(0, 0, 0, 0);

  auto* layout_devices = new QVBoxLayout;
  layout_devices->setObjectName(QStringLiteral("layout_devices"));
  layout_devices->setSpacing(12);
  layout_devices->setContentsMargins(0, 2, 0, 0);

  auto* version_row = NewRow("horizontalLayout");
  lb_title_version_ = NewLabel(this, "lb_title_version", QStringLiteral("当前版本"));
  lb_version_ = NewLabel(this, "lb_version", QString::fromLatin1(deployment::kAppVersion));
  version_row->addWidget(lb_title_version_);
  version_row->addWidget(lb_version_);
  version_row->addStretch();
  layout_devices->addLayout(version_row);

  auto* tel_row = NewRow("horizontalLayout_4");
  lb_rexian_ = NewLabel(this, "lb_rexian", QStringLiteral("免费客服热线:"));
  // Empty until a reply succeeds; the hours below start with a built-in text, which a failed
  // request leaves standing.
  lb_tel_ = NewLabel(this, "lb_tel");
  tel_row->addWidget(lb_rexian_);
  tel_row->addWidget(lb_tel_);
  tel_row->addStretch();
  layout_devices->addLayout(tel_row);

  auto* time_row = NewRow("horizontalLayout_5");
  lb_time_ = NewLabel(this, "lb_time", QStringLiteral("客服时间:  "));
  lb_servtime_ = NewLabel(this, "lb_servtime", QStringLiteral("周一至周日 09:00-21:00"));
  time_row->addWidget(lb_time_);
  time_row->addWidget(lb_servtime_);
  time_row->addStretch();
  layout_devices->addLayout(time_row);

  auto* protocol_row = NewRow("horizontalLayout_6");
  lb_text_left_ = NewLabel(this, "lb_text_left", QStringLiteral("了解《"));
  btn_protocol_ = new QPushButton(QStringLiteral("青枰阁服务协议"), this);
  lb_text_right_ = NewLabel(this, "lb_text_right", QStringLiteral("》"));
  protocol_row->addWidget(lb_text_left_);
  protocol_row->addWidget(btn_protocol_);
  protocol_row->addWidget(lb_text_right_);
  protocol_row->addStretch();
  layout_devices->addLayout(protocol_row);

  auto* feedback_row = new QHBoxLayout;
  feedback_row->setObjectName(QStringLiteral("horizontalLayout_7"));
  feedback_row->setSpacing(28);
  auto* feedback_column = new QVBoxLayout;
  feedback_column->setObjectName(QStringLiteral("verticalLayout_3"));
  btn_feedback_ = new QPushButton(QStringLiteral("意见反馈"), this);
  feedback_column->addWidget(btn_feedback_);
  feedback_column->addStretch();
  feedback_row->addLayout(feedback_column);
  feedback_row->addStretch();
  layout_devices->addLayout(feedback_row);
  main_layout->addLayout(layout_devices);

  auto* qr_column = new QVBoxLayout;
  qr_column->setObjectName(QStringLiteral("verticalLayout_2"));
  qr_column->setSpacing(12);
  qr_column->setContentsMargins(0, 3, 0, 0);
  lb_image_qr_ = NewLabel(this, "lb_image_qr");
  lb_title_download_ = NewLabel(this, "lb_title_download", QStringLiteral("下载手机移动端"));
  lb_title_download_->setAlignment(Qt::AlignCenter);
  qr_column->addWidget(lb_image_qr_);
  qr_column->addWidget(lb_title_download_);
  qr_column->addStretch();
  main_layout->addLayout(qr_column);
  main_layout->addStretch();

  btn_feedback_->setFixedSize(120, 27);
  lb_image_qr_->setFixedSize(126, 126);
  lb_title_version_->setFixedWidth(55);
  lb_rexian_->setFixedWidth(87);

  const QPixmap qr(QString::fromLatin1(kQrPicture));
  // Scaled to the label's size, so the fixed 126 by 126 has to be set before this. Fast
  // transformation does not blend neighbouring pixels, which keeps the code's edges hard. If the
  // picture can't be loaded, the label stays an empty square.
  if (!qr.isNull())
    lb_image_qr_->setPixmap(qr.scaled(lb_image_qr_->size(), Qt::KeepAspectRatio,
                                      Qt::FastTransformation));
  btn_feedback_->setCursor(Qt::PointingHandCursor);
  btn_protocol_->setCursor(Qt::PointingHandCursor);

  for (QWidget* w : std::initializer_list<QWidget*>{
           lb_title_version_, lb_version_, lb_text_left_, lb_text_right_, lb_title_download_,
           lb_rexian_, lb_tel_, lb_time_, lb_servtime_})
    SetStyledName(w, "lb_text_63");
  SetStyledName(btn_protocol_, "btn_underline_1");
  SetStyledName(lb_image_qr_, "lb_qr");
  SetStyledName(btn_feedback_, "btn_1");

  connect(btn_feedback_, &QPushButton::clicked, this, &AboutFormEx::SlotCallFeedback);
  connect(btn_protocol_, &QPushButton::clicked, this, &AboutFormEx::SlotCallProtocol);
  connect(this, &AboutFormEx::SignalDealResult, this, &AboutFormEx::SlotDealResult);
}

void AboutFormEx::RequestServiceTel() {
  RequestClientContactTel(
      ToWeakCallback([this](int code, std::wstring msg, std::string tel, std::string time) {
        emit SignalDealResult(code, msg, tel, time);
      }));
}

void AboutFormEx::SlotDealResult(int code, std::wstring msg, std::string tel, std::string time) {
  // Any code but 0 is a failure: its message is shown and both labels keep what they had, so the
  // values of an earlier good reply survive.
  if (code != 0) {
    ShowMsgBox(msg, L"提示", 3);
    return;
  }
  SetPlainText(lb_tel_, QString::fromStdString(FormatServiceTel(tel)));
  SetPlainText(lb_servtime_, QString::fromStdString(time));
}

void AboutFormEx::SlotCallFeedback() { ShowFeedbackForm(); }

void AboutFormEx::SlotCallProtocol() {
  ShowServiceProtocolForm(QString::fromLatin1(kLogoPicture), AgreementUrl(), true);
}

// Keeps the scheme and port of the configured web address and swaps only the first host label.
// With head x, the host a.b.c has its first dot at 1, so x is joined to .b.c and gives x.b.c.
QString AboutFormEx::AgreementUrl() {
  QUrl url(QString::fromStdString(GetHostConfig(deployment::kHostKeyWeb)));
  const QString host = url.host();
  // A numeric host has no label to swap: its first number would be lost to the head.
  const bool literal = host == QLatin1String("localhost") || !QHostAddress(host).isNull();
  const int dot = host.indexOf(QLatin1Char('.'));
  // A host without a dot gives -1 and is kept whole as well.
  if (!literal && dot > 0)
    url.setHost(QString::fromStdString(GetApiSettings().urlHead) + host.mid(dot));
  url.setPath(QString::fromLatin1(kAgreementPath));
  // A null string removes the query together with its question mark.
  url.setQuery(QString());
  url.setFragment(QString());
  return url.toString();
}
