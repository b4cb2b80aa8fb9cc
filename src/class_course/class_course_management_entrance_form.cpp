/*
 * Hosts the class-course pages in one stack and routes page switches to them. The entrance form
 * wraps the shell's switch hook, so a request for one of its sub pages passes through ShowPage,
 * which stores the data and picks the stack page, before the shell's own switch runs. Loading is
 * separate: Refresh looks at the current sub page and reloads that one. Inside the management
 * frame a single index, 0 to 2, ties together tab button, underline, list and stack page, and its
 * buttons go back out through the same hooks.
 */
#include "class_course/class_course_management_entrance_form.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "class_course/class_course_detail_frame.h"
#include "class_course/classcourse_about_form_ex.h"
#include "class_course/course_manage_list_forms.h"
#include "class_course/create/creation_navigation_form_ex.h"
#include "ui/loading_page.h"
#include "ui/text_fitting.h"

namespace {

// The chosen rule compares against the text "true", which is how Qt renders the boolean property
// that SelectTab sets.
const char kTabStyle[] =
    "QToolButton{border:none;background:transparent;font-family:'Microsoft YaHei';font-size:16px;"
    "color:#666666;}"
    "QToolButton[chosen=\"true\"]{color:#FF8000;font-weight:600;}";

}  // namespace

CourseManageMainFrameEx::CourseManageMainFrameEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CourseManageMainFrameForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(808, 626);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(3);
  column->setContentsMargins(0, 0, 0, 10);
  fr_top = new QFrame(this);
  fr_top->setObjectName(QStringLiteral("fr_top"));
  // The background is bound to the frame's object name so that it doesn't spread to the buttons
  // inside, while the tab rules in the same sheet are meant to reach them.
  fr_top->setStyleSheet(QStringLiteral("QFrame#fr_top{background:#FFFFFF;}") + QString::fromLatin1(kTabStyle));
  fr_top->setFixedHeight(65);
  auto* top = new QHBoxLayout(fr_top);
  top->setSpacing(50);
  top->setContentsMargins(40, 0, 40, 0);
  // The three arrays run in parallel, and their order is the tab index used for the lists and the
  // stack below. Reordering one means reordering all of them.
  const char* const kNames[] = {"tbtn_inprogress", "tbtn_unstarted", "tbtn_already_end"};
  const char* const kTexts[] = {"进行中", "未开课", "已结束"};
  const char* const kLines[] = {"lb_decorate", "lb_decorate_2", "lb_decorate_3"};
  for (int i = 0; i < 3; ++i) {
    auto* tab = new QVBoxLayout();
    tab->setSpacing(2);
    tabs_[i] = new QToolButton(fr_top);
    tabs_[i]->setObjectName(QString::fromLatin1(kNames[i]));
    tabs_[i]->setText(QString::fromUtf8(kTexts[i]));
    tabs_[i]->setFixedWidth(58);
    tabs_[i]->setCursor(Qt::PointingHandCursor);
    tab->addWidget(tabs_[i]);
    decorations_[i] = new QLabel(fr_top);
    decorations_[i]->setObjectName(QString::fromLatin1(kLines[i]));
    decorations_[i]->setFixedSize(20, 2);
    decorations_[i]->setStyleSheet(QStringLiteral("background:#FF8000;"));
    tab->addWidget(decorations_[i], 0, Qt::AlignHCenter);
    top->addLayout(tab);
  }
  top->addStretch(1);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(20);
  auto* about = new QPushButton(QString::fromUtf8("关于班课"), fr_top);
  about->setObjectName(QStringLiteral("btn_about"));
  about->setFixedSize(100, 36);
  about->setCursor(Qt::PointingHandCursor);
  about->setStyleSheet(QStringLiteral(
      "QPushButton{background:#FFFFFF;color:#FF8000;border:1px solid #FF8000;border-radius:4px;"
      "font-family:'Microsoft YaHei';font-size:14px;}QPushButton:hover{background:#FFF4E8;}"));
  buttons->addWidget(about);
  auto* create = new QPushButton(QString::fromUtf8("创建班课"), fr_top);
  create->setObjectName(QStringLiteral("btn_create"));
  create->setFixedSize(100, 36);
  create->setCursor(Qt::PointingHandCursor);
  create->setStyleSheet(QStringLiteral(
      "QPushButton{background:#FF8000;color:#FFFFFF;border:none;border-radius:4px;"
      "font-family:'Microsoft YaHei';font-size:14px;}QPushButton:hover{background:#FF9020;}"));
  buttons->addWidget(create);
  top->addLayout(buttons);
  column->addWidget(fr_top);
  auto* scroll = new QFrame(this);
  scroll->setObjectName(QStringLiteral("fr_scroll"));
  scroll->setFixedHeight(559);
  stack_ = new QStackedLayout(scroll);
  stack_->setContentsMargins(0, 0, 0, 0);
  lists_[0] = new CourseManageInProgressFormEx(scroll);
  lists_[1] = new ClassCourseUnStartedFormEx(scroll);
  lists_[2] = new CourseManageAlreadyEndFormEx(scroll);
  // Inserting at i keeps the stack index equal to the tab index, which ShowTab relies on.
  for (int i = 0; i < 3; ++i) stack_->insertWidget(i, lists_[i]);
  column->addWidget(scroll);
  // Passes a list's scroll state to the top bar. The weak wrapper is there so that a call arriving
  // after this frame is gone doesn't reach a dead object.
  CourseListScrollCallback = ToWeakCallback([this](bool scrolled) { SetTopShadow(scrolled); });
  connect(tabs_[0], &QToolButton::clicked, this, &CourseManageMainFrameEx::SlotClickInProgress);
  connect(tabs_[1], &QToolButton::clicked, this, &CourseManageMainFrameEx::SlotClickUnStarted);
  connect(tabs_[2], &QToolButton::clicked, this, &CourseManageMainFrameEx::SlotClickAlreadyEnd);
  connect(create, &QPushButton::clicked, this, &CourseManageMainFrameEx::SlotClickCreate);
  connect(about, &QPushButton::clicked, this, &CourseManageMainFrameEx::SlotClickAbout);
  // currentTab_ starts at 2, so this call isn't taken for a repeat and really sets up the buttons
  // and underlines. Starting at 0 would make it return early, with all three underlines showing.
  // No list is refreshed here; that waits for Refresh or a tab click.
  SelectTab(0);
  stack_->setCurrentIndex(0);
}

// Moves the highlight alone; the list on view and its content are ShowTab's business. An index out
// of range or equal to the current one changes nothing.
void CourseManageMainFrameEx::SelectTab(int index) {
  if (index < 0 || index > 2 || index == currentTab_) return;
  currentTab_ = index;
  for (int i = 0; i < 3; ++i) {
    tabs_[i]->setProperty("chosen", i == index);
    // Property selectors are matched at polish time, so setting a sheet again, even unchanged,
    // forces the new "chosen" value to be read. The tab rules live in the top bar's sheet, and its
    // last pass comes after all three properties are set.
    tabs_[i]->setStyleSheet(tabs_[i]->styleSheet());  // re-polish
    fr_top->setStyleSheet(fr_top->styleSheet());
    decorations_[i]->setVisible(i == index);
  }
}

// Reads currentTab_ back instead of using the argument, so a rejected index falls back to the tab
// already chosen. Clicking the current tab therefore still refreshes its list.
void CourseManageMainFrameEx::ShowTab(int index) {
  SelectTab(index);
  stack_->setCurrentIndex(currentTab_);
  lists_[currentTab_]->Refresh();
}

void CourseManageMainFrameEx::SlotClickInProgress() { ShowTab(0); }
void CourseManageMainFrameEx::SlotClickUnStarted() { ShowTab(1); }
void CourseManageMainFrameEx::SlotClickAlreadyEnd() { ShowTab(2); }

void CourseManageMainFrameEx::Refresh() { lists_[currentTab_]->Refresh(); }

void CourseManageMainFrameEx::SlotClickCreate() {
  // The hook is the wrapped one the entrance form installed, so the request comes back to ShowPage
  // before the shell sees it. Without a main window or a hook the click does nothing.
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  if (ClassCourseMainWindow() && hooks.switch_form)
    hooks.switch_form(kClassCourseFormId, kClassCourseSubCreation, QVariant());
}

void CourseManageMainFrameEx::SlotClickAbout() {
  // The form is created after both checks have passed, so none is left without an owner. It has no
  // parent and no pointer is kept here: from then on it is in the hook's hands.
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  if (ClassCourseMainWindow() && hooks.show_shadow_form)
    hooks.show_shadow_form(new ClasscourseAboutFormEx(nullptr));
}

void CourseManageMainFrameEx::SetTopShadow(bool scrolled) {
  // One shadow, switched: a new one would delete the old one, perhaps inside a paint or
  // an event of the bar.
  if (!topShadow_ && !scrolled) return;
  // Made once, at the first scroll, and afterwards just enabled or disabled. Putting another
  // graphics effect on fr_top would delete this one and leave topShadow_ dangling.
  if (!topShadow_) topShadow_ = SetDropShadowEffect(0, 1, 4, QColor(0, 0, 0, 38), fr_top);
  topShadow_->setEnabled(scrolled);
}

// Takes the hooks by value because it changes its copy before installing it.
ClassCourseManagementEntranceForm::ClassCourseManagementEntranceForm(QWidget* parent,
                                                                     ClassCourseShellHooks hooks)
    : BaseWidget(parent) {
  setObjectName(QStringLiteral("ClassCourseManagementEntranceForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // The page takes its sub page and data before the shell shows and refreshes it.
  QPointer<ClassCourseManagementEntranceForm> self(this);
  // Copied out before the field is overwritten; a wrapper that looked the hook up later would find
  // itself and recurse. The guarded pointer matters because the installed hooks can outlive this
  // page.
  auto shellSwitch = hooks.switch_form;
  hooks.switch_form = [self, shellSwitch](int form, int sub, const QVariant& data) {
    if (form == kClassCourseFormId && self) self->ShowPage(sub, data);
    if (shellSwitch) shellSwitch(form, sub, data);
  };
  // The reward dialog reloads the page it was opened from: this one.
  if (!hooks.refresh_current_form)
    hooks.refresh_current_form = [self] {
      if (self) self->Refresh();
    };
  // Installed before the sub pages are built, so the hooks are in place should one of them ask
  // during construction.
  SetClassCourseShellHooks(hooks);
  setFixedSize(808, 626);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedLayout();
  stack_->setContentsMargins(0, 0, 0, 0);
  outer->addLayout(stack_);
  // The sub pages start without a parent and are adopted when the stack takes them. Their
  // positions 0, 1 and 2 are the sub page numbers used by ShowPage and Refresh.
  frame_ = new CourseManageMainFrameEx(nullptr);
  stack_->addWidget(frame_);
  detail_ = new ClassCourseDetailMainFrameFormEx(nullptr);
  stack_->insertWidget(1, detail_);
  wizard_ = NewCreationNavigationForm(nullptr);
  stack_->insertWidget(2, wizard_);
  stack_->setCurrentIndex(0);
}

// Stores and shows but loads nothing; a Refresh has to follow. Without valid data the detail page
// keeps the kind and course it had.
void ClassCourseManagementEntranceForm::ShowPage(int index, const QVariant& data) {
  // -1 stands for no particular sub page and leads to the management frame.
  if (index == -1) index = 0;
  current_ = index;
  if (index == 1 && data.isValid()) {
    switch (static_cast<int>(data.type())) {
      case QVariant::Int:
        // The variant's exact type decides the meaning: an int is a detail kind and never a course
        // id, so an id sent alone must be a 64-bit integer.
        detail_->SetDetailKind(data.toInt());
        break;
      case QVariant::StringList: {
        // From a card: [detail kind, course id]; what is not a number reads 0.
        const QStringList values = data.toStringList();
        // ["1", "4021"] sets kind 1 and course 4021, ["1"] sets the kind alone, and an empty list
        // changes nothing.
        if (!values.isEmpty()) detail_->SetDetailKind(values[0].toInt());
        if (values.size() >= 2) detail_->SetCourseId(values[1].toUInt(), false);
        break;
      }
      // The id has to fit into 32 bits, since the cast keeps just the low half.
      case QVariant::LongLong:
        // From a course link in a chat: the id alone, the kind as it was.
        detail_->SetCourseId(static_cast<uint32_t>(data.toLongLong()), true);
        break;
      default:
        break;
    }
  }
  if (index >= 0 && index <= 2) stack_->setCurrentIndex(index);
}

void ClassCourseManagementEntranceForm::Refresh() {
  if (current_ == 0) {
    frame_->Refresh();
  } else if (current_ == 1) {
    detail_->ReloadDetail();
  } else if (current_ == 2) {
    // A load still under way is left to finish, so a second refresh doesn't restart the wizard in
    // the middle of it.
    if (!wizard_->LoadingPage()->IsStopped()) return;
    wizard_->LoadingPage()->StartLoading();
    wizard_->RestartClassCourseCreation();
  }
}
