/*
 * Lays out a left space, a content column and a stretch, so that contents of different widths
 * start at the same distance from the left.
 */
#include "account/account_kuang_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

AccountKuangFormEx::AccountKuangFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AccountItemKuangForm"));
  main_layout_ = new QHBoxLayout(this);
  main_layout_->setObjectName(QStringLiteral("main_layout"));
  main_layout_->setContentsMargins(0, 0, 0, 0);
  lb_space_ = new QLabel(this);
  lb_space_->setObjectName(QStringLiteral("lb_space"));
  main_layout_->addWidget(lb_space_);
  // Made without a parent: addLayout below hands it to the main layout.
  middle_layout_ = new QVBoxLayout;
  middle_layout_->setObjectName(QStringLiteral("middle_layout"));
  main_layout_->addLayout(middle_layout_);
  main_layout_->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void AccountKuangFormEx::AddWidget(QWidget* widget) { middle_layout_->addWidget(widget); }

// Until this is called, the width of the empty label is left to the layout.
void AccountKuangFormEx::SetLeftSpace(int width) { lb_space_->setFixedWidth(width); }
