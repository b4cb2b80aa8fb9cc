#include "class_course/course_manage_list_forms.h"

#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>

#include "base/widget_geometry.h"
#include "class_course/class_course_cards.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "class_course/create/class_course_style_sheets.h"
#include "ui/common_blank_page.h"
#include "ui/flow_layout.h"

std::function<void(bool)> CourseListScrollCallback;

namespace {
void ShowMainLoading(bool show) {
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  if (ClassCourseMainWindow() && hooks.show_loading) hooks.show_loading(show);
}
}  // namespace

CourseManageBaseForm::CourseManageBaseForm(ClassCourseState state, QWidget* parent)
    : QWidget(parent), state_(state) {
  connect(ClassCoursePageManager::GetInstance(), &ClassCoursePageManager::SingalPagePulled, this,
          &CourseManageBaseForm::SlotPagePulled);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

void CourseManageBaseForm::Build(int hSpacing, int vSpacing, const QMargins& margins) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  listFrame_ = new QFrame(this);
  listFrame_->setObjectName(QStringLiteral("fr_item"));
  auto* listLayout = new QVBoxLayout(listFrame_);
  listLayout->setContentsMargins(0, 0, 0, 0);
  scrollArea_ = new QScrollArea(listFrame_);
  scrollArea_->setObjectName(QStringLiteral("scrollArea"));
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea_->verticalScrollBar()->setStyleSheet(ClassCourseStyleSheet(kStyleScrollBar));
  auto* contents = new QWidget();
  contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
  contents->setStyleSheet(QStringLiteral("QWidget#scrollAreaWidgetContents{background:#F7F7F7;}"));
  flow_ = new FlowLayout(contents, -1, hSpacing, vSpacing);
  flow_->setContentsMargins(margins);
  scrollArea_->setWidget(contents);
  listLayout->addWidget(scrollArea_);
  outer->addWidget(listFrame_);
  blankFrame_ = new QFrame(this);
  blankFrame_->setFixedHeight(559);
  auto* blankLayout = new QVBoxLayout(blankFrame_);
  blankLayout->setContentsMargins(0, 0, 0, 0);
  blankPage_ = new CommonBlankPage(L"您没有进行中的班课，\n可以查看未开课的班课时间或创建新的班课", L"", blankFrame_);
  blankLayout->addWidget(blankPage_);
  outer->addWidget(blankFrame_);
  blankFrame_->hide();
  connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &CourseManageBaseForm::SlotScroll);
}

int CourseManageBaseForm::CardCount() const { return flow_ ? flow_->count() : 0; }

bool CourseManageBaseForm::BlankShown() const { return blankFrame_ && !blankFrame_->isHidden(); }

void CourseManageBaseForm::Refresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  ShowMainLoading(true);
  ClassCoursePageManager::GetInstance()->ClearPages(state_);
  PullNextPage();
}

void CourseManageBaseForm::PullNextPage() { ClassCoursePageManager::GetInstance()->PullNextPage(state_); }

void CourseManageBaseForm::SlotPagePulled(bool ok, int state, unsigned int page) {
  if (ok && state == state_) {
    if (page == 0) {
      ClearLayoutWidgets(flow_);
      scrollArea_->verticalScrollBar()->setValue(0);
    }
    AddItems(ClassCoursePageManager::GetInstance()->GetPageItems(state, page));
  }
  refreshPending_ = false;
  ShowMainLoading(false);
}

void CourseManageBaseForm::AddItems(const std::vector<ClassCourseBriefInfo>& items) {
  for (const ClassCourseBriefInfo& item : items) CreateItemForm()->SetBriefInfo(item);
  const bool blank = items.empty() && CardCount() == 0;
  blankFrame_->setVisible(blank);
  listFrame_->setVisible(!blank);
}

void CourseManageBaseForm::SlotScroll(int value) {
  if (CourseListScrollCallback) CourseListScrollCallback(value != 0);
  if (value == scrollArea_->verticalScrollBar()->maximum()) PullNextPage();
}

void CourseManageBaseForm::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// The three lists differ in state, card and spacing.

CourseManageInProgressFormEx::CourseManageInProgressFormEx(QWidget* parent)
    : CourseManageBaseForm(kClassCourseInProgress, parent) {
  setObjectName(QStringLiteral("CourseManageInProgressForm"));
  Build(8, 8, QMargins(13, 0, 0, 0));
  setFixedHeight(559);
}

ClassCourseBaseItemForm* CourseManageInProgressFormEx::CreateItemForm() {
  auto* card = new CourseManageInProgressItemFormEx(this);
  card->setFixedSize(782, 114);
  flow_->addWidget(card);
  return card;
}

ClassCourseUnStartedFormEx::ClassCourseUnStartedFormEx(QWidget* parent)
    : CourseManageBaseForm(kClassCourseUnStarted, parent) {
  setObjectName(QStringLiteral("ClassCourseUnStartedForm"));
  Build(30, 20, QMargins(38, 0, 0, 20));
  setFixedSize(808, 559);
}

ClassCourseBaseItemForm* ClassCourseUnStartedFormEx::CreateItemForm() {
  auto* card = new ClassCardFormEx(this);
  card->setFixedSize(360, 208);
  flow_->addWidget(card);
  return card;
}

CourseManageAlreadyEndFormEx::CourseManageAlreadyEndFormEx(QWidget* parent)
    : CourseManageBaseForm(kClassCourseEnded, parent) {
  setObjectName(QStringLiteral("CourseManageAlreadyEndForm"));
  Build(30, 20, QMargins(38, 0, 0, 0));
  setFixedSize(808, 559);
}

ClassCourseBaseItemForm* CourseManageAlreadyEndFormEx::CreateItemForm() {
  auto* card = new ClassCardEndFormEx(this);
  card->setFixedSize(360, 208);
  flow_->addWidget(card);
  return card;
}
