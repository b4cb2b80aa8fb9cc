#include "homepage/all_success_case_form_ex.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "homepage/homepage_manager.h"
#include "homepage/homepage_shell_hooks.h"
#include "homepage/homepage_style.h"
#include "homepage/page_title_bar.h"
#include "homepage/success_case_item_form_ex.h"
#include "ui/flow_layout.h"
#include "ui/msg_box.h"

AllSuccessCaseFormEx::AllSuccessCaseFormEx(QWidget* parent) : BaseWidget(parent) {
  setObjectName(QStringLiteral("homepage_page"));
  setAttribute(Qt::WA_StyledBackground);
  ApplyHomepageStyleSheet(this);
  setFixedSize(800, 626);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  AddPageTitleBar(column, QCoreApplication::translate("AllSuccessCaseForm", "成功案例"));

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("homepage_scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("homepage_content"));
  flow_ = new FlowLayout(content, 0, 0, 11);
  flow_->setContentsMargins(28, 12, 0, 12);
  scroll_->setWidget(content);
  column->addWidget(scroll_, 1);

  connect(HomepageManager::GetInstance(), &HomepageManager::SignalGetAllSuccessCases, this,
          &AllSuccessCaseFormEx::SlotShowAllSuccessCase);
}

void AllSuccessCaseFormEx::ShowFor(int64_t teacherId) {
  HomepageManager::GetInstance()->teacherId = teacherId;
}

void AllSuccessCaseFormEx::Refresh() {
  ShowHomepageLoading(true);
  HomepageManager::GetInstance()->LoadAllSuccessCases();
}

void AllSuccessCaseFormEx::SlotShowAllSuccessCase(int code, std::wstring message,
                                                  SuccessCaseInfomationVec cases) {
  ShowHomepageLoading(false);
  if (code != 0) {
    ShowMsgBox(message, QCoreApplication::translate("AllSuccessCaseForm", "COMMON_VLMT").toStdWString(),
               3);
    return;
  }
  ShowCases(cases);
}

void AllSuccessCaseFormEx::ClearCases() {
  for (SuccessCaseItemFormEx* row : findChildren<SuccessCaseItemFormEx*>()) {
    flow_->removeWidget(row);
    row->hide();
    row->deleteLater();
  }
}

void AllSuccessCaseFormEx::ShowCases(const SuccessCaseInfomationVec& cases) {
  ClearCases();
  for (const SuccessCaseInfomation& info : cases) {
    auto* row = new SuccessCaseItemFormEx(this);
    row->setObjectName(QStringLiteral("wid_5"));
    row->setFixedWidth(744);
    row->SetInfo(info);
    row->FitHeight();
    flow_->addWidget(row);
    row->show();
  }
}
