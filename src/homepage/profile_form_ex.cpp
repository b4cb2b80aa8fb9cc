/*
 * Shows tags and an introduction in one card. The constructor builds the tag area above the
 * introduction label; SetTags rebuilds the tag labels and their flow layout on each non-empty
 * call, and SetIntroduce changes only the introduction label. The two setters can be called
 * repeatedly and in either order.
 */
#include "homepage/profile_form_ex.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "homepage/homepage_style.h"
#include "ui/flow_layout.h"
#include "ui/plain_text.h"

namespace {
QString T(const char* key) { return QCoreApplication::translate("ProfileForm", key); }
}  // namespace

ProfileFormEx::ProfileFormEx(QWidget* parent) : QWidget(parent) {
  QFrame* card = nullptr;
  QVBoxLayout* column = AddHomepageCard(this, T("PROFILE_FORM_LB_TITLE"), 160, 12, &card);
  card_ = card;
  tagArea_ = new QVBoxLayout;
  tagArea_->setContentsMargins(0, 4, 16, 0);
  column->addLayout(tagArea_);
  introduce_ = NewNamedLabel(card, "lb_introduce");
  introduce_->setContentsMargins(17, 0, 17, 0);
  introduce_->setTextFormat(Qt::RichText);
  column->addWidget(introduce_, 1);
}

void ProfileFormEx::SetTags(std::vector<std::wstring> tags) {
  // Old tags are found by object name, so it must match the name given to new ones below. They are
  // hidden at once because deleteLater removes them only when the event loop runs.
  for (QLabel* label : card_->findChildren<QLabel*>(QStringLiteral("label_tags"))) {
    if (tagFlow_) tagFlow_->removeWidget(label);
    label->hide();
    label->deleteLater();
  }
  // The emptied flow stays in place here and is replaced by the next non-empty call.
  if (tags.empty()) return;
  introduce_->hide();
  // A fresh flow for each set: the old one, emptied, goes with its widgets.
  if (tagFlow_) {
    // removeItem only detaches the layout from its parent; deleting it is left to the caller.
    tagArea_->removeItem(tagFlow_);
    delete tagFlow_;
  }
  tagFlow_ = new FlowLayout(0, 0, 12);
  tagArea_->addLayout(tagFlow_);
  for (const std::wstring& tag : tags) {
    auto* label = NewNamedLabel(card_, "label_tags");
    SetPlainText(label, QString::fromStdWString(tag));
    label->setMaximumWidth(648);
    label->setFixedHeight(24);
    label->adjustSize();
    tagFlow_->addWidget(label);
    // A child added to a parent already on screen stays hidden until it is shown.
    label->show();
  }
  card_->update();
  introduce_->show();
}

void ProfileFormEx::SetIntroduce(std::wstring text) {
  if (!text.empty()) {
    introduce_->setWordWrap(true);
    introduce_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The introduction is the teacher's own markup: its inline tags show, nothing in
    // it can name a resource.
    introduce_->setText(QStringLiteral("<p style='line-height:20px'>") +
                        InlineMarkupHtml(QString::fromStdWString(text)) + QStringLiteral("</p>"));
  } else {
    introduce_->setText(T("PROFILE_FORM_LB_BLANK"));
    // Alignment is set in both branches because the same label is reused for either text.
    introduce_->setAlignment(Qt::AlignCenter);
  }
}
