/*
 * Turns the manager's success-case answers into rows of a scrolling page. ShowFor sets the teacher
 * id in the shared manager and has to come before Refresh, which passes no id of its own. The
 * answer arrives through the manager's signal at SlotShowAllSuccessCase, which replaces the rows.
 */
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
  QWidget* content = BuildHomepageListPage(
      this, QCoreApplication::translate("AllSuccessCaseForm", "成功案例"), &scroll_);
  flow_ = new FlowLayout(content, 0, 0, 11);
  flow_->setContentsMargins(28, 12, 0, 12);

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
  // Comes before the code is tested, so a failed answer also ends the loading display that Refresh
  // began.
  ShowHomepageLoading(false);
  if (code != 0) {
    ShowMsgBox(message, QCoreApplication::translate("AllSuccessCaseForm", "COMMON_VLMT").toStdWString(),
               3);
    // After a failure the rows of the last good answer stay.
    return;
  }
  ShowCases(cases);
}

// deleteLater keeps a row alive until control returns to the event loop, so each row is first
// taken out of the layout and hidden; otherwise the old rows would still take up space among the
// new ones.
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
    // Qt keeps a child hidden when it is added to a parent that is already visible, hence the
    // explicit call.
    row->show();
  }
}
