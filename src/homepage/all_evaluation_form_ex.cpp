/*
 * Builds the scrolling evaluation page around one EvaListFormEx and leaves the loading to it.
 * ShowFor gives the teacher id to the shared manager and to the list, Reload then refreshes the
 * list, and the scroll bar's position drives further loading.
 */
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
  QWidget* content = BuildHomepageListPage(
      this, QCoreApplication::translate("AllEvaluationForm", "学员评价"), &scroll_);
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(17, 12, 0, 12);
  list_ = new EvaListFormEx(content);
  box->addWidget(list_);
  // The stretch takes up spare height, so a short list stays at the top.
  box->addStretch();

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
  // With a maximum of 600, a move to 599 does nothing and a move to 600 asks for more.
  if (value == scroll_->verticalScrollBar()->maximum()) list_->LoadItems();
}
