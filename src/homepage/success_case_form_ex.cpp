/*
 * Builds the success-case card and fills it from the manager's answers. A successful answer first
 * puts the card into its empty state and then, if it holds any case, replaces that state with the
 * first one; a failed answer leaves what is shown untouched. The row, the button and the notice
 * are made once and reused, so each pass has to clear what the previous one left.
 */
#include "homepage/success_case_form_ex.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "homepage/homepage_manager.h"
#include "homepage/homepage_shell_hooks.h"
#include "homepage/homepage_style.h"
#include "homepage/success_case_item_form_ex.h"

namespace {
QString T(const char* key) { return QCoreApplication::translate("SuccessCaseForm", key); }
}  // namespace

SuccessCaseFormEx::SuccessCaseFormEx(QWidget* parent) : QWidget(parent) {
  QFrame* card = nullptr;
  QVBoxLayout* column = AddHomepageCard(this, T("SUCCESS_CASE_LB_TITLE"), 160, 0, &card);
  card_ = card;

  row_ = new SuccessCaseItemFormEx;
  column->addWidget(row_);
  more_ = new QPushButton(T("SUCCESS_CASE_BTN_MORE"));
  more_->setObjectName(QStringLiteral("btn_light_style2"));
  more_->setFixedSize(92, 40);
  more_->setCursor(Qt::PointingHandCursor);
  column->addSpacing(12);
  column->addWidget(more_, 0, Qt::AlignHCenter);

  // Laid over the card, outside its layout, so the empty state keeps the card's shape.
  blank_ = NewNamedLabel(this, "lb_text_63", T("SUCCESS_CASE_BLANK_LABEL_TEXT"));
  blank_->setFixedSize(744, 25);
  blank_->setAlignment(Qt::AlignCenter);
  // Stays hidden until a successful answer arrives, so the card does not report an absence of
  // cases before it knows.
  blank_->hide();

  connect(more_, &QPushButton::clicked, this, &SuccessCaseFormEx::SlotShowMoreSuccessCases);
  connect(HomepageManager::GetInstance(), &HomepageManager::SignalGetAllSuccessCases, this,
          &SuccessCaseFormEx::SlotGetCases);
}

void SuccessCaseFormEx::ResetCases() {
  row_->SetInfo(SuccessCaseInfomation());
  row_->HideBottomLine();
  more_->hide();
  // Without a layout the notice is placed by hand, from the height at this moment: at 300 px it
  // starts at y = 150.
  blank_->move(0, height() / 2);
  blank_->show();
  blank_->raise();
  blank_->setText(QStringLiteral("老师还没有上传成功案例哦~"));
  blank_->setCursor(Qt::PointingHandCursor);
}

void SuccessCaseFormEx::ShowCase(const SuccessCaseInfomation& info) {
  row_->SetInfo(SuccessCaseInfomation());
  row_->ShowBottomLine();
  more_->show();
  blank_->hide();
  // A case without a title is treated like no case: the row stays cleared and the notice returns,
  // but the More button remains visible.
  if (!info.title.empty()) {
    row_->SetInfo(info);
    row_->FitHeight();
    row_->show();
  } else {
    blank_->show();
    blank_->raise();
  }
}

void SuccessCaseFormEx::SlotGetCases(int code, std::wstring /*message*/,
                                     SuccessCaseInfomationVec cases) {
  if (code != 0) return;
  ResetCases();
  // The card has room for one case: the teacher's first, as the service orders them.
  if (!cases.empty()) ShowCase(cases.front());
}

void SuccessCaseFormEx::SlotShowMoreSuccessCases() {
  // The teacher's id is read at the click, not when the card was filled.
  SwitchMainForm(kHomepageSuccessCasesForm, 0,
                 QVariant::fromValue<qlonglong>(HomepageManager::GetInstance()->GetTeacherId()));
}
