/*
 * Lays out a 160 x 41 strip with a round-trip-free flow: the constructor takes the picture URL and
 * the name, builds a row of spacer, head picture and name label, and starts loading the picture.
 * Nothing is updated afterwards; another student needs a new widget.
 */
#include "lesson/forms/class_online_headbar_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/utf_util.h"
#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

ClassOnlineHeadbarFormEx::ClassOnlineHeadbarFormEx(std::string head_image_url,
                                                   std::string name, QWidget* parent)
    : QWidget(parent), head_image_url_(std::move(head_image_url)), name_(std::move(name)) {
  // From here on only the members hold the URL and the name, because the parameters were moved
  // from in the initializer list.
  InitLessonSideFormsResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  resize(160, 41);
  SetBackgroundPicture(this, ":/class_online/images/class_online/head_bk.svg");

  auto* container = new QWidget(this);
  container->setObjectName(QStringLiteral("horizontalLayoutWidget"));
  container->setGeometry(0, 0, 161, 41);
  auto* layout = new QHBoxLayout(container);
  layout->setSpacing(2);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* lb_space = new QLabel(container);
  auto* head_layout = new QVBoxLayout();
  lb_name_ = new QLabel(container);
  lb_name_->setObjectName(QStringLiteral("lb_name"));
  layout->addWidget(lb_space);
  layout->addLayout(head_layout);
  layout->addWidget(lb_name_);
  layout->addStretch();

  lb_name_->setStyleSheet(QStringLiteral(
      "QLabel{font-family:'Microsoft YaHei';font-size:16px;color:#222222;padding-left:5px;}"));
  SetPlainText(lb_name_, QString::fromStdWString(UTF8ToUTF16(name_)));
  lb_space->setFixedWidth(4);
  // Created without a parent; adding it to head_layout below makes it a child of the container,
  // which then owns it.
  head_ = new CustomHeadFormEx(30, 30, false);
  head_->SetMaskImage(L":/class_online/images/class_online/head_28.svg");
  head_->SetBorder(2, Qt::white);
  head_->LoadHeadImage(head_image_url_, nullptr);
  head_layout->addWidget(head_);
}
