/*
 * Builds a card with two groups of icon and label and switches each between a verified and an
 * unverified look. SetVerifyInfo reduces the service's list to two flags, and SetGroup turns each
 * flag into a text and two object names that select the style.
 */
#include "homepage/authentication_form_ex.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "homepage/homepage_style.h"
#include "ui/style_paint.h"

namespace {

QString T(const char* key) { return QCoreApplication::translate("AuthenticationForm", key); }

// The stretches on both sides centre the pair within its group. The labels come in without a
// parent; Qt gives them one once the layout is part of a widget's layout.
QHBoxLayout* NewGroup(QLabel* icon, QLabel* text) {
  auto* group = new QHBoxLayout;
  group->setSpacing(14);
  group->addStretch();
  group->addWidget(icon, 0, Qt::AlignVCenter);
  group->addWidget(text, 0, Qt::AlignVCenter);
  group->addStretch();
  return group;
}

void SetGroup(QLabel* icon, QLabel* text, bool verified, const char* verifiedText,
              const char* unverifiedText, const char* verifiedIcon, const char* unverifiedIcon) {
  text->setText(QString::fromUtf8(verified ? verifiedText : unverifiedText));
  SetStyledName(text, verified ? "lb_text_42" : "lb_text_unid");
  SetStyledName(icon, verified ? verifiedIcon : unverifiedIcon);
}

}  // namespace

AuthenticationFormEx::AuthenticationFormEx(QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = AddHomepageCard(this, T("AUTHENTICATION_FORM_LB_TITLE"), 0, 0);

  authIcon_ = NewNamedLabel(nullptr, "lb_auth_img");
  authIcon_->setFixedSize(40, 48);
  authText_ = NewNamedLabel(nullptr, "lb_text_42", T("AUTHENTICATION_FORM_LB_AUTH"));
  idIcon_ = NewNamedLabel(nullptr, "lb_id_img");
  idIcon_->setFixedSize(49, 39);
  idText_ = NewNamedLabel(nullptr, "lb_text_42", T("AUTHENTICATION_FORM_LB_ID"));
  auto* groups = new QHBoxLayout;
  groups->setContentsMargins(0, 18, 0, 0);
  // Both groups get the same stretch factor, so they share the card's width evenly.
  groups->addLayout(NewGroup(authIcon_, authText_), 1);
  groups->addLayout(NewGroup(idIcon_, idText_), 1);
  column->addLayout(groups);
}

void AuthenticationFormEx::SetVerifyInfo(std::vector<std::wstring> verifyInfo) {
  // Both flags start out false, so an empty list or one with only unknown entries shows both
  // groups as unverified. Order and repeated entries make no difference.
  bool identity = false;
  bool qualification = false;
  for (const std::wstring& entry : verifyInfo) {
    if (entry == L"基本信息审核认证") identity = true;
    if (entry == L"考试审核认证") qualification = true;
  }
  SetGroup(idIcon_, idText_, identity, "身份已认证", "身份未认证", "lb_id_img", "lb_unid");
  SetGroup(authIcon_, authText_, qualification, "资质已认证", "资质未认证", "lb_auth_img",
           "lb_unauth");
}
