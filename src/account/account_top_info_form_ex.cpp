/*
 * Builds the profile panel and fills it when a profile reply has come. RequestTeacherDetail sends
 * the request, its handler emits SignalTeaDetail, and SlotTeaDetail then reads the values from
 * LoginUserInfo, as the signal carries only the code and the message. The text labels show dashes
 * until the first successful reply, and a failed one leaves them as they were. The review flag is
 * read in the constructor and fixes the panel's height; MainAccountFormEx works out its row height
 * from the same flag.
 */
#include "account/account_top_info_form_ex.h"

#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/account_api.h"
#include "base/utf_util.h"
#include "login/login_user_info.h"
#include "ui/custom_head_form_ex.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"

namespace {

const char kMaleIcon[] = "QLabel{background-image:url(:/account/images/male.svg);}";
const char kFemaleIcon[] = "QLabel{background-image:url(:/account/images/female.svg);}";

// A null style leaves the label to the style sheets of its parents. For some labels the name given
// here is replaced at the end of the constructor.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const char* style) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  if (style) label->setStyleSheet(QString::fromUtf8(style));
  return label;
}

const char kCaptionStyle[] = "font-family:'Microsoft YaHei';font-size:12px;color:#999999;";
const char kValueStyle[] = "font-family:'Microsoft YaHei';font-size:12px;color:#555555;";

}  // namespace

std::wstring FormatTeacherPlace(std::wstring country, const std::wstring& region) {
  // A country that holds "籍" anywhere is left as it is: "中国" and "中国籍" both end up as "中国籍".
  if (!country.empty() && country.find(L'籍') == std::wstring::npos) country += L'籍';
  // Runs after the suffix step, so it brings its own "籍": an empty country with "北海道" gives "日本籍:
  // 北海道".
  if (region == L"北海道" && country.empty()) country = L"日本籍";
  if (!country.empty() && !region.empty()) return country + L": " + region;
  // Either a country without a region, or an empty string when the country is unknown, even if a
  // region is given.
  return country;
}

AccountTopInfoFormEx::AccountTopInfoFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AccountTopInfoForm"));
  auto* main_layout = new QVBoxLayout(this);
  main_layout->setContentsMargins(0, 0, 0, 0);
  main_layout->setSpacing(0);

  // The review warning.
  fr_unconfirm_ = new QFrame(this);
  auto* warning_row = new QHBoxLayout(fr_unconfirm_);
  warning_row->setContentsMargins(20, 0, 0, 0);
  warning_row->setSpacing(10);
  auto* lb_warning_icon = NewLabel(fr_unconfirm_, "lb_warning_icon", QString(), nullptr);
  auto* lb_unconfirm = NewLabel(fr_unconfirm_, "lb_unconfirm",
                                QStringLiteral("很抱歉，您的个人信息认证审核不通过"), nullptr);
  warning_row->addWidget(lb_warning_icon);
  warning_row->addWidget(lb_unconfirm);
  warning_row->addStretch(1);
  main_layout->addWidget(fr_unconfirm_);

  // The profile body: head, dotted line, then the text column.
  fr_main_ = new QFrame(this);
  auto* body = new QHBoxLayout(fr_main_);
  body->setObjectName(QStringLiteral("body_layout"));
  body->setSpacing(24);
  body->setContentsMargins(20, 0, 0, 0);
  auto* head_layout = new QVBoxLayout;
  head_layout->setObjectName(QStringLiteral("head_layout"));
  head_layout->setContentsMargins(0, 0, 0, 0);
  head_ = new CustomHeadFormEx(138, 138, true, fr_main_);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  head_->setFixedSize(138, 138);
  head_layout->addWidget(head_, 0, Qt::AlignVCenter);
  body->addLayout(head_layout);
  auto* lb_split = NewLabel(fr_main_, "lb_split", QString(), nullptr);
  lb_split->setFixedSize(1, 139);
  body->addWidget(lb_split, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 25, 0, 0);
  column->setSpacing(12);
  auto* name_row = new QHBoxLayout;
  name_row->setSpacing(8);
  lb_name_ = NewLabel(fr_main_, "lb_name", QStringLiteral("--"),
                      "font-family:'Microsoft YaHei';font-size:18px;color:#222222;");
  lb_sex_ = NewLabel(fr_main_, "lb_sex", QString(), kMaleIcon);
  lb_sex_->setFixedSize(18, 18);
  auto* lb_space_4 = NewLabel(fr_main_, "lb_space_4", QString(), nullptr);
  lb_space_4->setFixedWidth(15);
  auto* lb_place_pic = NewLabel(fr_main_, "lb_place_pic", QString(),
                                "QLabel{background-image:url(:/account/images/city.svg);}");
  lb_place_pic->setFixedSize(19, 19);
  lb_place_ = NewLabel(fr_main_, "lb_place", QStringLiteral("--"),
                       "font-family:'Microsoft YaHei';font-size:12px;color:#999999;");
  btn_edit_ = new QPushButton(QStringLiteral("编辑"), fr_main_);
  btn_edit_->setObjectName(QStringLiteral("btn_text_2"));
  btn_edit_->setCursor(QCursor(Qt::PointingHandCursor));
  btn_edit_->setFocusPolicy(Qt::NoFocus);
  name_row->addWidget(lb_name_);
  name_row->addWidget(lb_sex_);
  name_row->addWidget(lb_space_4);
  name_row->addWidget(lb_place_pic);
  name_row->addWidget(lb_place_);
  // The stretch pushes the edit button to the right end, and the spacing after it keeps it 30 px
  // from the edge.
  name_row->addStretch(1);
  name_row->addWidget(btn_edit_);
  name_row->addSpacing(30);
  column->addLayout(name_row);

  auto* lb_split_2 = NewLabel(fr_main_, "lb_split_2", QString(), nullptr);
  lb_split_2->setFixedSize(500, 1);
  column->addWidget(lb_split_2);

  auto* account_row = new QHBoxLayout;
  account_row->setSpacing(0);
  account_row->addWidget(NewLabel(fr_main_, "lb_zhanghao", QStringLiteral("我的账号："), kCaptionStyle));
  lb_tel_ = NewLabel(fr_main_, "lb_tel", QStringLiteral("--"), kValueStyle);
  account_row->addWidget(lb_tel_);
  account_row->addStretch(1);
  column->addLayout(account_row);

  auto* count_row = new QHBoxLayout;
  count_row->setSpacing(0);
  count_row->addWidget(NewLabel(fr_main_, "lb_shangke", QStringLiteral("上课时长："), kCaptionStyle));
  lb_time_ = NewLabel(fr_main_, "lb_time", QStringLiteral("--分钟"), kValueStyle);
  // Keeps the student count from moving left when the minutes are short.
  lb_time_->setMinimumWidth(70);
  count_row->addWidget(lb_time_);
  count_row->addSpacing(20);
  count_row->addWidget(NewLabel(fr_main_, "lb_laoshi", QStringLiteral("学生数量："), kCaptionStyle));
  lb_teas_ = NewLabel(fr_main_, "lb_teas", QStringLiteral("--位"), kValueStyle);
  count_row->addWidget(lb_teas_);
  count_row->addStretch(1);
  column->addLayout(count_row);

  auto* sign_row = new QHBoxLayout;
  lb_qm_str_ = NewLabel(fr_main_, "lb_qm_str", QStringLiteral("个性签名："), kCaptionStyle);
  lb_qm_ = NewLabel(fr_main_, "lb_qm", QStringLiteral("--"), kValueStyle);
  lb_qm_str_->hide();
  lb_qm_->hide();
  sign_row->addWidget(lb_qm_str_);
  sign_row->addWidget(lb_qm_);
  sign_row->addStretch(1);
  column->addLayout(sign_row);
  column->addStretch(1);
  body->addLayout(column, 1);
  main_layout->addWidget(fr_main_, 1);

  // Decided once: a later change of the review state keeps the page's layout.
  if (LoginUserInfo::GetInstance()->approvedForDemands) {
    // A hidden strip takes no room in the layout, which leaves the whole 177 to the body.
    fr_unconfirm_->hide();
    setFixedSize(736, 177);
  } else {
    lb_warning_icon->setFixedSize(22, 22);
    // The strip's 45 and the body's 177 add up to the 222 below. A change here needs the same
    // change to the row height in MainAccountFormEx.
    fr_unconfirm_->setFixedSize(736, 45);
    setFixedSize(736, 222);
  }

  connect(this, &AccountTopInfoFormEx::SignalTeaDetail, this, &AccountTopInfoFormEx::SlotTeaDetail);
  connect(btn_edit_, &QPushButton::clicked, this, &AccountTopInfoFormEx::SlotEdit);

  // Style sheets can pick widgets by object name, and these final names replace those given
  // through NewLabel. A lookup by "lb_split" or "lb_unconfirm" finds nothing here from now on.
  fr_unconfirm_->setObjectName(QStringLiteral("fr_452"));
  lb_unconfirm->setObjectName(QStringLiteral("lb_text_464"));
  fr_main_->setObjectName(QStringLiteral("fr_6"));
  lb_split->setObjectName(QStringLiteral("lb_seprator_dotted_1"));
  lb_split_2->setObjectName(QStringLiteral("lb_seprator_13"));
}

// The handler holds this, and a reply may come after the panel is gone, hence the weak callback.
// Emitting the signal lets other objects learn the outcome too.
void AccountTopInfoFormEx::RequestTeacherDetail() {
  RequestAccountTeacherDetailView(
      LoginUserInfo::GetInstance()->userId,
      ToWeakCallback([this](int code, std::wstring message) { emit SignalTeaDetail(code, message); }));
}

void AccountTopInfoFormEx::SlotTeaDetail(int code, std::wstring message) {
  // The labels are left alone, so data from an earlier reply stays in place under the message.
  if (code != 0) {
    ShowMsgBox(message, L"提示", 3);
    return;
  }
  LoginUserInfo* user = LoginUserInfo::GetInstance();
  head_->LoadHeadImage(user->GetPortraitUrl(), nullptr);
  // A QLabel in its default format reads tagged text as rich text. Name, place and account come
  // from the profile, so they go through SetPlainText; the numbers below are formatted here and
  // can't hold tags.
  SetPlainText(lb_name_, QString::fromStdString(user->GetNickName()));
  SetPlainText(lb_place_, QString::fromStdWString(FormatTeacherPlace(
                              user->GetCountry(), UTF8ToUTF16(user->GetProvince()))));
  // 0 is shown with the male icon and every other value with the female one.
  lb_sex_->setStyleSheet(QString::fromUtf8(user->gender != 0 ? kFemaleIcon : kMaleIcon));
  SetPlainText(lb_tel_, QString::fromStdString(user->GetMobile()));
  lb_time_->setText(QString::number(user->teachMinutes) + QStringLiteral("分钟"));
  lb_teas_->setText(QString::number(user->stuNumber) + QStringLiteral("位"));
}

// The button leads to a notice alone; no profile data is changed.
void AccountTopInfoFormEx::SlotEdit() {
  ShowMsgBoxWithCallback(L"暂不支持该功能~", nullptr, L"提示", L"", L"", 0, false);
}
