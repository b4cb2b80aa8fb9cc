/*
 * Builds and fills the left half of the course detail page: a course block on top, a next-lesson
 * bar that can collapse, and two tabs over a stack. The constructor creates the widgets with empty
 * texts, and SetDetailInfo fills them from one detail record. The bar has two looks, lesson
 * pending and lesson underway, which are switched by showing other buttons and changing style
 * names. Its height is handled apart from its content, by ShowNextLessonBar and HideNextLessonBar.
 * The course id kept from the last record is what the classroom and reward buttons act on.
 */
#include "class_course/class_detail_left_frame.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "class_course/class_course_detail_style.h"
#include "class_course/course_detail_lessons.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "class_course/create/classcourse_dialog_msg_form_ex.h"
#include "classroom/classroom_manager.h"
#include "ui/plain_text.h"

namespace {

// The object name identifies the widget and the style name picks its look, so the two may differ
// and the look can change later. The constructor sets no sheet, so the rules have to come from a
// widget further up.
QLabel* Label(const QString& text, const char* name, const char* style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  SetDetailStyleName(label, style);
  return label;
}

QPushButton* Button(const QString& text, const char* name, const char* style, int width,
                    int height, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedSize(width, height);
  button->setCursor(Qt::PointingHandCursor);
  SetDetailStyleName(button, style);
  return button;
}

// Local time, without zero padding and without the year: a course running over New Year reads like
// 12月28日-1月5日.
QString MonthDay(uint64_t seconds) {
  const QDateTime t = LocalTimeOfSeconds(static_cast<int64_t>(seconds));
  return QString::fromUtf8("%1月%2日").arg(t.date().month()).arg(t.date().day());
}

}  // namespace

// The heights are budgeted by hand: 117 for the course block, 40 for the tab bar and 437 for the
// tab content make up the fixed 594, with the lesson bar at 0. Changing one of them means
// adjusting the others here and in the two methods that open and close the bar.
ClassDetailLeftFrameFormEx::ClassDetailLeftFrameFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ClassDetailLeftFrame"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(580, 594);
  auto* main = new QVBoxLayout(this);
  main->setSpacing(0);
  main->setContentsMargins(0, 0, 0, 0);

  // The course block.
  fr_main = new QFrame(this);
  fr_main->setObjectName(QStringLiteral("fr_main"));
  fr_main->setFixedSize(580, 117);
  auto* block = new QHBoxLayout(fr_main);
  block->setContentsMargins(12, 0, 14, 0);
  auto* facts = new QVBoxLayout();
  facts->setSpacing(8);
  facts->addStretch(1);
  lb_class_name = Label(QString(), "lb_class_name", "lb_text_425", fr_main);
  facts->addWidget(lb_class_name);
  auto* ageRow = new QHBoxLayout();
  ageRow->addWidget(Label(QString::fromUtf8("适合年龄:"), "lb_nianling", "lb_text_423", fr_main));
  lb_age = Label(QString(), "lb_age", "lb_text_423", fr_main);
  ageRow->addWidget(lb_age);
  ageRow->addStretch(1);
  facts->addLayout(ageRow);
  auto* periodRow = new QHBoxLayout();
  periodRow->addWidget(Label(QString::fromUtf8("课程时间:"), "lb_kecheng", "lb_text_423", fr_main));
  lb_time = Label(QString(), "lb_time", "lb_text_423", fr_main);
  periodRow->addWidget(lb_time);
  periodRow->addStretch(1);
  facts->addLayout(periodRow);
  facts->addStretch(1);
  block->addLayout(facts, 1);
  auto* money = new QVBoxLayout();
  money->setContentsMargins(0, 30, 0, 0);
  auto* priceRow = new QHBoxLayout();
  priceRow->addStretch(1);
  priceRow->addWidget(Label(QString::fromUtf8("￥"), "lb_jiage", "lb_text_426", fr_main), 0, Qt::AlignBottom);
  lb_price = Label(QString(), "lb_price", "lb_text_427", fr_main);
  priceRow->addWidget(lb_price);
  money->addLayout(priceRow);
  auto* buyersRow = new QHBoxLayout();
  buyersRow->setSpacing(2);
  buyersRow->addStretch(1);
  buyersRow->addWidget(Label(QString::fromUtf8("已有"), "lb_yiyou", "lb_text_428", fr_main));
  lb_num = Label(QString(), "lb_num", "lb_text_428", fr_main);
  buyersRow->addWidget(lb_num);
  buyersRow->addWidget(Label(QString::fromUtf8("购买"), "lb_goumai", "lb_text_428", fr_main));
  money->addLayout(buyersRow);
  money->addStretch(1);
  block->addLayout(money);
  main->addWidget(fr_main);

  // The next-lesson bar, collapsed until the page gives it its shape.
  fr_insertable = new QFrame(this);
  fr_insertable->setObjectName(QStringLiteral("fr_insertable"));
  SetDetailStyleName(fr_insertable, "fr_414");
  // Zero height and not hidden: the bar takes no room in the layout, yet its children are complete
  // and can be given texts at once.
  fr_insertable->setFixedHeight(0);
  auto* bar = new QHBoxLayout(fr_insertable);
  bar->setContentsMargins(14, 0, 10, 0);
  auto* lines = new QVBoxLayout();
  lines->setSpacing(6);
  lines->addStretch(1);
  auto* first = new QHBoxLayout();
  first->setSpacing(5);
  lb_status = Label(QString(), "lb_status", "lb_clock_401", fr_insertable);
  lb_status->setFixedSize(17, 17);
  first->addWidget(lb_status);
  lb_status_txt = Label(QString::fromUtf8("下一课时"), "lb_status_txt", "lb_text_433", fr_insertable);
  lb_status_txt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  first->addWidget(lb_status_txt);
  lb_course_name = Label(QString(), "lb_course_name", "lb_text_410", fr_insertable);
  lb_course_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  first->addWidget(lb_course_name, 1);
  lines->addLayout(first);
  auto* second = new QHBoxLayout();
  // The indent brings the time line roughly under the text above, past the 17 pixel clock and the
  // 5 pixel gap.
  second->setContentsMargins(21, 0, 0, 0);
  second->addWidget(Label(QString::fromUtf8("上课时间:"), "lb_kecheng_shijian", "lb_text_413", fr_insertable));
  lb_course_time = Label(QString(), "lb_course_time", "lb_text_413", fr_insertable);
  second->addWidget(lb_course_time, 1);
  lines->addLayout(second);
  lines->addStretch(1);
  bar->addLayout(lines, 1);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  // All three buttons are created up front; ShowNextLessonPending and ShowLessonUnderway decide
  // which of them appear.
  btn_continue_teach = Button(QString::fromUtf8("继续上课"), "btn_continue_teach",
                              "btn_orange_type_401", 100, 36, fr_insertable);
  btn_get_reward = Button(QString::fromUtf8("已完成,领取报酬"), "btn_get_reward",
                          "btn_orange_type_401", 145, 36, fr_insertable);
  btn_get_in_class = Button(QString::fromUtf8("进入教室"), "btn_get_in_class",
                            "btn_orange_type_401", 100, 36, fr_insertable);
  buttons->addWidget(btn_continue_teach);
  buttons->addWidget(btn_get_reward);
  buttons->addWidget(btn_get_in_class);
  bar->addLayout(buttons);
  main->addWidget(fr_insertable);

  // The tab bar.
  auto* fr_tab = new QFrame(this);
  fr_tab->setObjectName(QStringLiteral("fr_tab"));
  SetDetailStyleName(fr_tab, "fr_413");
  fr_tab->setFixedSize(580, 40);
  auto* tabs = new QHBoxLayout(fr_tab);
  tabs->setContentsMargins(7, 8, 0, 0);
  tabs->setSpacing(14);
  // Puts a tab button above its underline in one column. The caller sets the underline's size and
  // style.
  auto tab = [fr_tab, tabs](QPushButton* button, QLabel* line) {
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    column->addWidget(button);
    column->addWidget(line, 0, Qt::AlignHCenter);
    tabs->addLayout(column);
    (void)fr_tab;
  };
  // The first tab is built in its chosen look and the second in its idle look, matching the stack
  // page selected below. Were they to differ, the highlight would be wrong until the first click.
  btn_all_class = Button(QString::fromUtf8("课程大纲"), "btn_all_class", "btn_text_403", 80, 20, fr_tab);
  lb_decorate = Label(QString(), "lb_decorate", "lb_decorate_401", fr_tab);
  lb_decorate->setFixedSize(30, 3);
  tab(btn_all_class, lb_decorate);
  btn_class_clarify = Button(QString::fromUtf8("课程描述"), "btn_class_clarify", "btn_text_404", 80, 20, fr_tab);
  // The idle underline is made transparent and not hidden, so it keeps its 3 pixels and the button
  // above doesn't shift when the tab changes.
  lb_decorate_2 = Label(QString(), "lb_decorate_2", "lb_transparent", fr_tab);
  lb_decorate_2->setFixedSize(30, 3);
  tab(btn_class_clarify, lb_decorate_2);
  tabs->addStretch(1);
  main->addWidget(fr_tab);

  fr_tab_wid = new QWidget(this);
  fr_tab_wid->setObjectName(QStringLiteral("fr_tab_wid"));
  fr_tab_wid->setFixedHeight(437);
  auto* tabLayout = new QVBoxLayout(fr_tab_wid);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  tabLayout->setSpacing(0);
  stack_ = new QStackedLayout();
  stack_->setContentsMargins(0, 0, 0, 0);
  tabLayout->addLayout(stack_);
  // Created with this frame as parent, then moved under fr_tab_wid when the stack takes it.
  lessons_ = new CourseListFormEx(this);
  stack_->addWidget(lessons_);
  clarify_ = new CourseClarifyFormEx(this);
  stack_->addWidget(clarify_);
  stack_->setCurrentIndex(0);
  main->addWidget(fr_tab_wid);
  main->addStretch(1);

  connect(btn_all_class, &QPushButton::clicked, this, &ClassDetailLeftFrameFormEx::SlotAllClassClicked);
  connect(btn_class_clarify, &QPushButton::clicked, this, &ClassDetailLeftFrameFormEx::SlotClassClarifyClicked);
  connect(btn_get_reward, &QPushButton::clicked, this, &ClassDetailLeftFrameFormEx::SlotGetRewardClicked);
  // Continuing a lesson and entering the classroom are the same action, and the two buttons are
  // never shown together by the methods below.
  connect(btn_continue_teach, &QPushButton::clicked, this, &ClassDetailLeftFrameFormEx::SlotEnterClassroomClicked);
  connect(btn_get_in_class, &QPushButton::clicked, this, &ClassDetailLeftFrameFormEx::SlotEnterClassroomClicked);
}

// Changes the content of the bar and not its size, so it can be used while the bar is open to
// switch looks. The clock and the text get paler style names than in a running lesson.
void ClassDetailLeftFrameFormEx::ShowNextLessonPending() {
  btn_get_in_class->show();
  btn_continue_teach->hide();
  btn_get_reward->hide();
  SetDetailStyleName(lb_status, "lb_clock_401");
  SetDetailStyleName(lb_status_txt, "lb_text_433");
  lb_status_txt->setText(QString::fromUtf8("下一课时"));
}

// Offers two ways on, back into the classroom or to the reward, in place of the single enter
// button.
void ClassDetailLeftFrameFormEx::ShowLessonUnderway() {
  btn_get_in_class->hide();
  btn_continue_teach->show();
  btn_get_reward->show();
  SetDetailStyleName(lb_status, "lb_clock_402");
  SetDetailStyleName(lb_status_txt, "lb_text_432");
  lb_status_txt->setText(QString::fromUtf8("上课中"));
}

// The room for the bar is taken from its neighbours: 107 + 73 + 40 + 353 = 573, and the stretch at
// the bottom takes the remaining 21 of the 594.
void ClassDetailLeftFrameFormEx::ShowNextLessonBar(bool underway) {
  fr_insertable->setFixedSize(580, 73);
  fr_insertable->show();
  fr_main->setFixedHeight(107);
  fr_tab_wid->setFixedHeight(353);
  if (underway)
    ShowLessonUnderway();
  else
    ShowNextLessonPending();
}

// Restores the constructor's heights, so that 117 + 40 + 437 fills the 594 again.
void ClassDetailLeftFrameFormEx::HideNextLessonBar() {
  fr_insertable->setFixedSize(580, 0);
  fr_insertable->hide();
  fr_main->setFixedHeight(117);
  fr_tab_wid->setFixedHeight(437);
}

bool ClassDetailLeftFrameFormEx::BarOnScreen() const {
  // Qt reports a widget as visible only when its ancestors are too, so this is false while the
  // page itself is hidden, even if the bar is meant to be shown. Its height plays no part.
  return fr_insertable->isVisible();
}

// Sets the bar's visibility and texts but not its height, which is up to ShowNextLessonBar and
// HideNextLessonBar. The rest of the frame is filled whether or not the bar shows.
void ClassDetailLeftFrameFormEx::SetDetailInfo(const ClassCourseDetailInfo& detail) {
  // An ended or cancelled course has no lesson to enter.
  fr_insertable->setVisible(detail.status != 6 && detail.status != 7);
  // Asked after the visibility was set, so it takes in both the course status and whether the page
  // is on screen. The lesson's buttons and texts below are filled only in that case.
  const bool onScreen = BarOnScreen();
  if (onScreen) {
    // Phase 0 is a lesson still to come, 1 and 2 count as underway; another value leaves the bar's
    // look as it was.
    if (detail.courseItem.phase == 0)
      ShowNextLessonPending();
    else if (detail.courseItem.phase == 1 || detail.courseItem.phase == 2)
      ShowLessonUnderway();
  }
  // QLabel::setText guesses whether a text is rich text. The title is free text from the record,
  // so it goes through SetPlainText, unlike the labels below that are put together from numbers.
  SetPlainText(lb_class_name, QString::fromStdWString(detail.title));
  // Ages 6 and 9 read 6-9岁.
  lb_age->setText(QString::fromUtf8("%1-%2岁").arg(detail.minAge).arg(detail.maxAge));
  lb_time->setText(MonthDay(detail.startTime) + QStringLiteral("-") + MonthDay(detail.endTime));
  lb_price->setText(FormatFenAmount(detail.totalAmount) + QString::fromUtf8("元"));
  // Stands between two fixed labels, so 12 buyers read 已有 12人 购买.
  lb_num->setText(QString::fromUtf8("%1人").arg(detail.intentNum));
  if (onScreen) {
    SetPlainText(lb_course_name, QStringLiteral("#") + QString::fromStdWString(detail.courseItem.title));
    lb_course_time->setText(FormatCourseItemTime(static_cast<int64_t>(detail.courseItem.startTime),
                                                 static_cast<int64_t>(detail.courseItem.endTime)));
  }
  lessons_->SetLessons(detail.itemList);
  clarify_->SetDescription(detail.desc);
  // Kept for the two click slots, which have no access to the record.
  courseId_ = static_cast<int64_t>(detail.courseId);
}

// Both tabs are restyled in full, so the result is the same whichever was chosen before, and
// clicking the current tab is harmless. The lesson list keeps its content; nothing is loaded
// again.
void ClassDetailLeftFrameFormEx::SlotAllClassClicked() {
  SetDetailStyleName(btn_class_clarify, "btn_text_404");
  SetDetailStyleName(btn_all_class, "btn_text_403");
  SetDetailStyleName(lb_decorate_2, "lb_transparent");
  SetDetailStyleName(lb_decorate, "lb_decorate_401");
  stack_->setCurrentWidget(lessons_);
}

// Mirror image of SlotAllClassClicked; a style name changed in one must be changed in the other as
// well.
void ClassDetailLeftFrameFormEx::SlotClassClarifyClicked() {
  SetDetailStyleName(btn_all_class, "btn_text_404");
  SetDetailStyleName(btn_class_clarify, "btn_text_403");
  SetDetailStyleName(lb_decorate, "lb_transparent");
  SetDetailStyleName(lb_decorate_2, "lb_decorate_401");
  stack_->setCurrentWidget(clarify_);
}

void ClassDetailLeftFrameFormEx::SlotEnterClassroomClicked() {
  // Uses the id from the last SetDetailInfo, so that must have run before the button can lead to
  // the right room.
  ClassroomManager::GetInstance()->EnterRoom(courseId_);
}

void ClassDetailLeftFrameFormEx::SlotGetRewardClicked() {
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  // Checked before the dialog is created, so that none is left over when there is nobody to show
  // it.
  if (!ClassCourseMainWindow() || !hooks.show_shadow_form) return;
  ClasscourseRewardMsgParam param;
  param.classroomId = courseId_;
  // The dialog has no parent and no pointer to it is kept here; it is handed to the hook together
  // with the course id it was built with.
  hooks.show_shadow_form(new ClasscourseDialogMsgFormEx(param));
}
