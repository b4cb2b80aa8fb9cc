/*
 * Leads the teacher through four pages in a stacked layout, whose current index is the only record
 * of the step. The next button validates the page and commits it to the manager's draft; when that
 * needs saving, the step changes only once the manager signals success. Going back keeps the
 * page's unsaved edits aside, and coming forward again restores them. On the last step a
 * confirmation dialog leads to the submission, and the manager's signals then either reset the
 * wizard or show the error and, for certain codes, the page to correct.
 */
#include "class_course/create/creation_navigation_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "class_course/create/base_info_form_ex.h"
#include "class_course/create/class_course_creation_manager.h"
#include "class_course/create/class_course_preview_form_ex.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "class_course/create/class_course_style_sheets.h"
#include "class_course/create/classcourse_dialog_msg_form_ex.h"
#include "class_course/create/lesson_name_setting_form_ex.h"
#include "class_course/create/time_setting_form_ex.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {

// Steps count from 0, so the last is 3, where the create button replaces the next button.
constexpr int kStepCount = 4;

// The server's result codes that send the teacher back to a step.
struct StepErrorCodes {
  int step;
  // An initializer_list does not own its elements. The arrays behind the table below last as long
  // as the table itself; a list stored from a temporary in a function would dangle.
  std::initializer_list<int> codes;
};
// Code 552, for example, leads to step 1, the time setting page. A code found in no row leaves the
// step as it is.
const StepErrorCodes kStepErrorCodes[] = {{1, {538, 552}}};

}  // namespace

// Outside any namespace: the resource's initialiser is a global function.
static void InitCreateResources() { Q_INIT_RESOURCE(class_course_create); }

// The parent owns the wizard under Qt's rules; with a null parent the caller has to delete it.
CreationNavigationFromEx* NewCreationNavigationForm(QWidget* parent) {
  auto* wizard = new CreationNavigationFromEx(parent);
  return wizard;
}

CreationNavigationFromEx::CreationNavigationFromEx(QWidget* parent)
    : QWidget(parent), loading_(std::make_unique<LoadingPageAdapter>()) {
  // Done before Init sets style sheets that name images under :/class_course/. Resources linked
  // from a static library can be missing unless they are initialised by hand.
  InitCreateResources();
  setObjectName(QStringLiteral("CreationNavigationForm"));
  resize(952, 615);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* main = new QFrame(this);
  main->setObjectName(QStringLiteral("frame_main"));
  main->setStyleSheet(QStringLiteral("QFrame#frame_main{background-color:#FFFFFF;}"));
  outer->addWidget(main);
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* title = new QFrame(main);
  title->setObjectName(QStringLiteral("frame_title"));
  title->setStyleSheet(QStringLiteral("QFrame#frame_title{background-color:#F0F0F0;}"));
  title->setFixedHeight(30);
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(1 + 12, 0, 0, 0);
  titleRow->setSpacing(7);
  auto crumb = [title](const char* text, const char* name, const char* color) {
    auto* label = new QLabel(QString::fromUtf8(text), title);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:10px;color:%1;}")
                             .arg(QString::fromLatin1(color)));
    return label;
  };
  titleRow->addWidget(crumb("班课管理", "label_titile_management", "#AAAAAA"));
  titleRow->addWidget(crumb("＞", "label_title_arrow", "#666666"));
  titleRow->addWidget(crumb("创建班课", "label_title_creation", "#666666"));
  titleRow->addStretch(1);
  column->addWidget(title);
  auto* split = new QFrame(main);
  split->setObjectName(QStringLiteral("frame_split_line"));
  split->setFixedHeight(2);
  split->setStyleSheet(QStringLiteral("background-color:#FF8000;"));
  column->addWidget(split);

  auto* tabFrame = new QFrame(main);
  tabFrame->setObjectName(QStringLiteral("frame_tab"));
  tabFrame->setFixedHeight(30);
  auto* tabRow = new QHBoxLayout(tabFrame);
  tabRow->setContentsMargins(0, 0, 0, 0);
  tabRow->setSpacing(9);
  tabRow->addStretch(1);
  const char* const kTabNames[] = {"tab_base_info", "tab_time_setting", "tab_name_setting", "tab_preview"};
  const char* const kTabTexts[] = {"班课基本信息", "班课时间设置", "课程名字设置", "班课创建成功"};
  for (int i = 0; i < kStepCount; ++i) {
    // An arrow stands before every tab but the first: i = 1 makes tab_arrow_0, between tabs 0 and
    // 1, so four tabs get three arrows.
    if (i > 0) {
      auto* arrow = new QPushButton(tabFrame);
      arrow->setObjectName(QStringLiteral("tab_arrow_%1").arg(i - 1));
      arrows_[i - 1] = arrow;
      tabRow->addWidget(arrow);
    }
    auto* tab = new QPushButton(QString::fromUtf8(kTabTexts[i]), tabFrame);
    tab->setObjectName(QString::fromLatin1(kTabNames[i]));
    tabs_[i] = tab;
    tabRow->addWidget(tab);
  }
  tabRow->addStretch(1);
  column->addWidget(tabFrame);
  auto* space = new QFrame(main);
  space->setObjectName(QStringLiteral("frame_space"));
  space->setFixedHeight(22);
  column->addWidget(space);
  frame_custom = new QFrame(main);
  frame_custom->setObjectName(QStringLiteral("frame_custom"));
  // The only part that stretches. At the initial height of 615 the fixed rows take 30 + 2 + 30 +
  // 22 + 1 + 80 = 165, leaving 450 px for the pages.
  column->addWidget(frame_custom, 1);
  frame_gray_line = new QFrame(main);
  frame_gray_line->setObjectName(QStringLiteral("frame_gray_line"));
  frame_gray_line->setFixedHeight(1);
  frame_gray_line->setStyleSheet(QStringLiteral("background-color:#EBEBEB;"));
  column->addWidget(frame_gray_line);
  auto* bottom = new QFrame(main);
  bottom->setObjectName(QStringLiteral("frame_bottom"));
  bottom->setFixedHeight(80);
  auto* bottomRow = new QHBoxLayout(bottom);
  bottomRow->setContentsMargins(0, 0, 0, 0);
  bottomRow->setSpacing(60);
  bottomRow->addStretch(1);
  btn_pre_step = new QPushButton(QString::fromUtf8("上一步"), bottom);
  btn_pre_step->setObjectName(QStringLiteral("btn_pre_step"));
  btn_next_step = new QPushButton(QString::fromUtf8("下一步"), bottom);
  btn_next_step->setObjectName(QStringLiteral("btn_next_step"));
  btn_create = new QPushButton(QString::fromUtf8("完成创建"), bottom);
  btn_create->setObjectName(QStringLiteral("btn_create"));
  bottomRow->addWidget(btn_pre_step);
  bottomRow->addWidget(btn_next_step);
  bottomRow->addWidget(btn_create);
  bottomRow->addStretch(1);
  column->addWidget(bottom);

  // Needs the frames and buttons made above. The manager's signals are connected afterwards, when
  // the pages their slots use exist.
  Init();
  InitConnections();
}

// Defined here, where the loading page header is included, because destroying loading_ needs the
// complete type.
CreationNavigationFromEx::~CreationNavigationFromEx() = default;

void CreationNavigationFromEx::Init() {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  for (QPushButton* arrow : arrows_) {
    arrow->setStyleSheet(ClassCourseStyleSheet(kStyleNaviArrow));
    arrow->setFixedSize(12, 6);
    // For arrows and tabs, enabled only means reached: their clicks are not connected, and the
    // disabled rules of their sheets give the grey look. ShowStep sets the state.
    arrow->setEnabled(false);
  }
  for (QPushButton* tab : tabs_) {
    tab->setStyleSheet(ClassCourseStyleSheet(kStyleStepTab));
    tab->setFixedSize(100, 30);
    tab->setEnabled(false);
  }
  for (QPushButton* button : {btn_pre_step, btn_next_step, btn_create}) {
    button->setStyleSheet(ClassCourseStyleSheet(kStyleRoundButton));
    button->setFixedSize(90, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(false);
  }
  stack_ = new QStackedLayout(frame_custom);
  stack_->setContentsMargins(0, 0, 0, 0);
  // This order defines the step numbers. It must match the tab texts and the steps in
  // kStepErrorCodes.
  pages_ = {NewBaseInfoForm(frame_custom), NewTimeSettingForm(frame_custom),
            NewLessonNameSettingForm(frame_custom), NewClassCoursePreviewForm(frame_custom)};
  for (int i = 0; i < kStepCount; ++i) {
    connect(pages_[i], &StepPageBaseForm::SignalContentChanged, this,
            &CreationNavigationFromEx::SlotStepPageContentChanged);
    connect(pages_[i], &StepPageBaseForm::SignalIfStepPageIsValid, this,
            &CreationNavigationFromEx::SlotIfStepPageIsValid);
    // Inserting at i keeps the stack index equal to the index in pages_, which the slots rely on
    // when they use CurrentStep to pick a page.
    stack_->insertWidget(i, pages_[i]);
  }
  // The config comes once per process: a wizard made after it arrived (a new main window
  // after signing in again) takes it now, or its lists would stay empty.
  ClassCourseCreationManager* manager = ClassCourseCreationManager::GetInstance();
  if (manager->HasCreationConfig()) {
    const ClassCourseCreationConfig config = manager->GetCreationConfig();
    for (StepPageBaseForm* page : pages_) page->ApplyConfig(config);
  }
  // Has to follow the inserts, since ShowStep refuses a step the stack does not hold yet.
  ShowStep(0);
}

// The wizard is the receiver of every connection, so Qt drops them with it and the manager no
// longer calls a destroyed wizard.
void CreationNavigationFromEx::InitConnections() {
  connect(btn_pre_step, &QPushButton::clicked, this, &CreationNavigationFromEx::SlotPreviousStepBtnClicked);
  connect(btn_next_step, &QPushButton::clicked, this, &CreationNavigationFromEx::SlotNextStepBtnClicked);
  connect(btn_create, &QPushButton::clicked, this, &CreationNavigationFromEx::SlotCreateBtnClicked);
  using M = ClassCourseCreationManager;
  M* m = M::GetInstance();
  connect(m, &M::SignalClassCourseCreationConfigUpdated, this,
          &CreationNavigationFromEx::SlotClassCourseCreationConfigUpdated);
  connect(m, &M::SignalClassCourseCreationCacheUpdated, this,
          &CreationNavigationFromEx::SlotClassCourseCreationCacheUpdated);
  connect(m, &M::SignalCacheResponsed, this, &CreationNavigationFromEx::SlotCacheResponsed);
  connect(m, &M::SignalClassCourseCachedOK, this, &CreationNavigationFromEx::SlotClassCourseCachedOK);
  connect(m, &M::SignalClassCourseCachedFailed, this,
          &CreationNavigationFromEx::SlotClassCourseCachedFailed);
  connect(m, &M::SignalClassCourseCreatedOK, this, &CreationNavigationFromEx::SlotClassCourseCreatedOK);
  connect(m, &M::SignalClassCourseCreatedFailed, this,
          &CreationNavigationFromEx::SlotClassCourseCreatedFailed);
}

int CreationNavigationFromEx::CurrentStep() const { return stack_->currentIndex(); }

// Null for a step outside 0 to 3.
StepPageBaseForm* CreationNavigationFromEx::Page(int step) const {
  return step >= 0 && step < kStepCount ? pages_[step] : nullptr;
}

// Changes only what is visible and enabled; loading the page's content is left to the caller. Step
// 2, for example, lights tabs 0 to 2 and arrows 0 and 1, shows the previous and next buttons and
// hides the create button. A step out of range is ignored.
void CreationNavigationFromEx::ShowStep(int step) {
  if (step < 0 || step >= stack_->count()) return;
  stack_->setCurrentIndex(step);
  for (int i = 0; i < kStepCount; ++i) tabs_[i]->setEnabled(i <= step);
  for (int k = 1; k < kStepCount; ++k) arrows_[k - 1]->setEnabled(k <= step);
  btn_pre_step->setEnabled(step > 0);
  // Only a starting value: the shown page can change it through SignalIfStepPageIsValid.
  btn_next_step->setEnabled(step < kStepCount - 1);
  btn_create->setEnabled(step == kStepCount - 1);
  btn_pre_step->setVisible(step > 0);
  btn_next_step->setVisible(step < kStepCount - 1);
  btn_create->setVisible(step == kStepCount - 1);
  frame_gray_line->setVisible(pages_[step]->NeedsSeparator());
}

void CreationNavigationFromEx::RestartClassCourseCreation() {
  // With the flags cleared, going forward loads the manager's draft instead of edits left from the
  // earlier attempt.
  for (StepPageBaseForm* page : pages_) page->hasLocalDraft = false;
  ShowStep(0);
  ClassCourseCreationManager::GetInstance()->Refresh();
}

// Pages also load while hidden, so a signal from any page but the current one must not touch the
// button.
void CreationNavigationFromEx::SlotIfStepPageIsValid(StepPageBaseForm* page, bool valid) {
  if (page == pages_[CurrentStep()]) btn_next_step->setEnabled(valid);
}

void CreationNavigationFromEx::SlotStepPageContentChanged(StepPageBaseForm* page) {
  if (page == pages_[CurrentStep()]) frame_gray_line->setVisible(page->NeedsSeparator());
}

// Moves on at once when CommitToDraft returns false. When it returns true a save starts, and
// SlotClassCourseCachedOK makes the move. A page that fails its validation stays, with nothing
// committed.
void CreationNavigationFromEx::SlotNextStepBtnClicked() {
  ClassCourseCreationManager* manager = ClassCourseCreationManager::GetInstance();
  // The answer to a running save advances from whatever step is shown then, so neither button may
  // change the step meanwhile.
  if (manager->IsSavingCache()) {
    ShowToast(L"正在缓存数据，请稍等", 3);
    return;
  }
  const int step = CurrentStep();
  if (step >= kStepCount - 1) return;
  StepPageBaseForm* page = pages_[step];
  if (!page->Validate(true)) return;
  if (page->CommitToDraft()) {
    page->hasLocalDraft = false;
    manager->SaveCreationCache();
    return;  // on to the next step once the save is answered
  }
  GoToNextStep();
}

// Reached from the next button directly or from a successful save. On the last step it does
// nothing.
void CreationNavigationFromEx::GoToNextStep() {
  const int step = CurrentStep();
  if (step >= kStepCount - 1) return;
  // The step changes before the content loads: validity and separator signals sent while loading
  // count only if the page is already current.
  ShowStep(step + 1);
  StepPageBaseForm* page = pages_[step + 1];
  if (page->hasLocalDraft)
    page->RestoreLocalDraft();
  else
    page->LoadDraft(ClassCourseCreationManager::GetInstance()->GetCreationCache());
}

void CreationNavigationFromEx::SlotPreviousStepBtnClicked() {
  if (ClassCourseCreationManager::GetInstance()->IsSavingCache()) {
    ShowToast(L"正在缓存数据，请稍等", 3);
    return;
  }
  GoToPreviousStep();
}

// The page being left puts its edits aside, as they may not be in the draft yet. The page returned
// to was committed when the teacher went forward, so it loads from the manager's draft.
void CreationNavigationFromEx::GoToPreviousStep() {
  const int step = CurrentStep();
  if (step == 0) return;
  pages_[step]->KeepLocalDraft();
  ShowStep(step - 1);
  pages_[step - 1]->LoadDraft(ClassCourseCreationManager::GetInstance()->GetCreationCache());
}

// Every page gets the new config, hidden ones too. Edits put aside under the previous config are
// dropped, and the step stays.
void CreationNavigationFromEx::SlotClassCourseCreationConfigUpdated() {
  const ClassCourseCreationConfig config = ClassCourseCreationManager::GetInstance()->GetCreationConfig();
  for (StepPageBaseForm* page : pages_) {
    page->ApplyConfig(config);
    page->hasLocalDraft = false;
  }
}

// Overwrites all pages with the manager's draft, then drops the edits put aside so that a later
// step forward cannot bring them back over it. SlotClassCourseCreatedOK also calls this directly.
void CreationNavigationFromEx::SlotClassCourseCreationCacheUpdated() {
  const ClassCourseCreationCache cache = ClassCourseCreationManager::GetInstance()->GetCreationCache();
  for (StepPageBaseForm* page : pages_) {
    page->LoadDraft(cache);
    page->hasLocalDraft = false;
  }
}

// The wait ends on any answer, so both arguments are ignored.
void CreationNavigationFromEx::SlotCacheResponsed(bool, std::wstring) { loading_->StopLoading(); }

void CreationNavigationFromEx::SlotClassCourseCachedOK() { GoToNextStep(); }

// Uses ShowStep alone, without LoadDraft, so the page still holds what was entered. Validate runs
// as for the next button, but its result is not needed here.
void CreationNavigationFromEx::ShowStepOfError(int code) {
  for (const StepErrorCodes& entry : kStepErrorCodes) {
    for (int c : entry.codes) {
      if (c != code) continue;
      ShowStep(entry.step);
      pages_[entry.step]->Validate(true);
      return;
    }
  }
}

// The step was not advanced while the save ran, so with an unlisted code the teacher stays on the
// page that was refused.
void CreationNavigationFromEx::SlotClassCourseCachedFailed(int code, std::wstring message) {
  ShowMsgBox(message, L"数据有误", 3);
  ShowStepOfError(code);
}

void CreationNavigationFromEx::SlotCreateBtnClicked() {
  // The dialog belongs to the overlay and can outlive the wizard, so the callback is tied to the
  // wizard's lifetime.
  auto confirmed = ToWeakCallback([this](int result) { OnCreateConfirmed(result); });
  if (!ClassCourseMainWindow() || !GetClassCourseShellHooks().show_shadow_form) return;
  ClasscourseDialogMsgParam param;
  param.callback = confirmed;
  param.message = L"班课创建后，班课信息无法修改，确定要创建吗？";
  param.confirmText = L"确定";
  param.cancelText = L"取消";
  GetClassCourseShellHooks().show_shadow_form(new ClasscourseDialogMsgFormEx(param));
}

// The dialog passes 0 for confirm and -1 for cancel. If the loading page is still running, a
// further confirmation is dropped, so that it does not submit the course again.
void CreationNavigationFromEx::OnCreateConfirmed(int result) {
  if (result != 0) return;
  if (!loading_->IsStopped()) return;
  loading_->StartLoading();
  StartCreation();
}

// Both buttons stay disabled until SlotClassCourseCreatedOK or SlotClassCourseCreatedFailed
// enables them; the next button is already hidden on this step.
void CreationNavigationFromEx::StartCreation() {
  btn_create->setEnabled(false);
  btn_pre_step->setEnabled(false);
  ClassCourseCreationManager::GetInstance()->SubmitClassCourse();
}

void CreationNavigationFromEx::SlotClassCourseCreatedOK() {
  loading_->StopLoading();
  btn_create->setEnabled(true);
  btn_pre_step->setEnabled(true);
  ShowMsgBox(L"班课创建成功", L"班课创建", 3);
  // The draft is reset before the pages reload; the other way round they would show the finished
  // course again.
  ClassCourseCreationManager::GetInstance()->ResetCreationCache();
  SlotClassCourseCreationCacheUpdated();
  // The wizard itself is not closed, so it goes back to the first step, which also sets the
  // buttons enabled above to that step's state.
  ShowStep(0);
  if (GetClassCourseShellHooks().switch_form)
    GetClassCourseShellHooks().switch_form(kClassCourseFormId, kClassCourseSubList, QVariant());
}

void CreationNavigationFromEx::SlotClassCourseCreatedFailed(int code, std::wstring message) {
  loading_->StopLoading();
  // Enabled before ShowStepOfError, whose ShowStep sets the buttons for the page it opens; in the
  // reverse order the create button would end up enabled on the time setting page. The manager's
  // draft is not reset here, unlike after success.
  btn_create->setEnabled(true);
  btn_pre_step->setEnabled(true);
  const std::wstring text = message.empty() ? L"班课创建失败" : L"班课创建失败: " + message;
  ShowMsgBox(text, L"班课创建", 3);
  ShowStepOfError(code);
}
