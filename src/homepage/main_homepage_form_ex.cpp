/*
 * Lays out the homepage's cards in a scroll area and passes the teacher detail on to them. Refresh
 * starts two requests through HomepageManager; the detail answer comes back by signal to
 * SlotSetTeacherDetailInfo, which fills the teacher, verification and profile cards and only then
 * starts the rating card's own requests. The success-case card is created here but not filled
 * here.
 */
#include "homepage/main_homepage_form_ex.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "homepage/authentication_form_ex.h"
#include "homepage/homepage_manager.h"
#include "homepage/homepage_shell_hooks.h"
#include "homepage/homepage_style.h"
#include "homepage/profile_form_ex.h"
#include "homepage/score_form_ex.h"
#include "homepage/success_case_form_ex.h"
#include "homepage/teach_age_items.h"
#include "homepage/teacher_info_form_ex.h"
#include "ui/msg_box.h"

MainHomepageFormEx::MainHomepageFormEx(QWidget* parent) : BaseWidget(parent) {
  setObjectName(QStringLiteral("homepage_page"));
  // A custom QWidget subclass needs this attribute for Qt to paint its style-sheet background.
  setAttribute(Qt::WA_StyledBackground);
  ApplyHomepageStyleSheet(this);
  setFixedSize(800, 626);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(14, 0, 0, 0);
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("homepage_scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  outer->addWidget(scroll_);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("homepage_content"));
  auto* column = new QVBoxLayout(content);
  column->setSpacing(4);
  column->setContentsMargins(16, 16, 24, 16);

  teacher_ = new TeacherInfoFormEx;
  authentication_ = new AuthenticationFormEx;
  profile_ = new ProfileFormEx;
  cases_ = new SuccessCaseFormEx;
  score_ = new ScoreFormEx;
  score_->SetListMode(false);
  for (QWidget* card :
       std::initializer_list<QWidget*>{teacher_, authentication_, profile_, cases_, score_}) {
    column->addWidget(card);
    column->addSpacing(8);
  }
  column->addStretch();
  // The content has its layout before this call, as QScrollArea asks; the scroll area then owns it
  // and, through it, the cards.
  scroll_->setWidget(content);

  connect(HomepageManager::GetInstance(), &HomepageManager::SignalGetTeacherDetailInfoResult,
          this, &MainHomepageFormEx::SlotSetTeacherDetailInfo);
  RequestTeachAgeItems();
}

void MainHomepageFormEx::Refresh() {
  scroll_->verticalScrollBar()->setValue(0);
  HomepageManager* manager = HomepageManager::GetInstance();
  manager->LoadTeacherDetailInfo();
  manager->LoadAllSuccessCases();
}

// On a failure the cards keep what they showed and the message is put up instead. The loading page
// closes first in both cases.
void MainHomepageFormEx::SlotSetTeacherDetailInfo(int code, std::wstring message,
                                                  const PeerExtInfo& info) {
  ShowHomepageLoading(false);
  if (code != 0) {
    ShowMsgBox(message,
               QCoreApplication::translate("MainHomepageForm", "COMMON_HINT").toStdWString(), 3);
  } else {
    teacher_->SetInfo(info);
    profile_->SetTags(info.tagList);
    authentication_->SetVerifyInfo(info.verifyInfo);
    profile_->SetIntroduce(info.introduce);
  }
  // Runs after a failure too, so the ratings do not depend on the detail request having succeeded;
  // it opens the loading page again for its own requests.
  score_->Reload();
}
