#include "homepage/all_evaluation_form_ex.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "homepage/eva_list_form_ex.h"
#include "homepage/homepage_manager.h"
#include "homepage/homepage_style.h"
#include "homepage/page_title_bar.h"

AllEvaluationFormEx::AllEvaluationFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("homepage_page"));
  setAttribute(Qt::WA_StyledBackground);
  ApplyHomepageStyleSheet(this);
  setFixedSize(800, 626);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  AddPageTitleBar(column, QCoreApplication::translate("AllEvaluationForm", "学员评价"));

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("homepage_scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("homepage_content"));
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(17, 12, 0, 12);
  list_ = new EvaListFormEx(content);
  box->addWidget(list_);
  box->addStretch();
  scroll_->setWidget(content);
  column->addWidget(scroll_, 1);

  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &AllEvaluationFormEx::SlotScrollToEnd);
}

void AllEvaluationFormEx::ShowFor(int64_t teacherId) {
  teacherId_ = teacherId;
  HomepageManager::GetInstance()->teacherId = teacherId;
  list_->SetTeacherId(teacherId);
}

void AllEvaluationFormEx::Reload() { list_->Refresh(); }

void AllEvaluationFormEx::SlotScrollToEnd(int value) {
  if (value == scroll_->verticalScrollBar()->maximum()) list_->LoadItems();
}
