/*
 * Builds the cards that show a class course: a wide one with three columns and two tiles that
 * share their upper part. Each constructor calls MakeMainFrame first and lays out empty labels in
 * the frame; SetBriefInfo fills them and can be called again to show another course. The base
 * class keeps the course id, reacts to hovering and turns a click into a form switch through the
 * shell hooks. Object names and the dynamic properties "hovered" and "running" tie the widgets to
 * the style sheet. One tile also owns a popup with a share link, filled when the detail manager
 * has the link's data.
 */
#include "class_course/class_course_cards.h"

#include <QDateTime>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include "class_course/class_course_detail_manager.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course/qr_code_form_ex.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "ui/plain_text.h"
#include "ui/text_fitting.h"

namespace {

// The selectors match the object names given in the constructors, so renaming a widget there
// silently loses its look. The cards do not apply the sheet themselves; ClassCourseCardStyleSheet
// hands it out. Rules on [hovered] and [running] are matched when a widget is polished, so a
// change of either property needs Repolish.
const char kCardStyle[] =
    "QFrame#fr_main{background:#FFFFFF;border:1px solid #EEEEEE;border-radius:4px;}"
    "QFrame#fr_main[hovered=\"true\"]{border:1px solid #FFD2A6;}"
    "QLabel{font-family:'Microsoft YaHei';background:transparent;}"
    "QLabel#lb_class_name{font-size:16px;color:#222222;}"
    "QLabel#lb_age,QLabel#lb_class_time,QLabel#lb_nianling,QLabel#lb_shijian{font-size:12px;color:#888888;}"
    "QLabel#lb_txt_status{font-size:12px;color:#FF8000;}"
    "QLabel#lb_course_name{font-size:14px;color:#333333;}"
    "QLabel#lb_course_time,QLabel#lb_shangke_shijian{font-size:12px;color:#999999;}"
    "QLabel#lb_jiage,QLabel#lb_qian{font-size:14px;color:#FF8000;}"
    "QLabel#lb_price,QLabel#lb_money{font-size:22px;color:#FF8000;}"
    "QLabel#lb_num{font-size:12px;color:#999999;}"
    "QLabel#lb_status{font-size:13px;color:#AAAAAA;}"
    "QFrame#lb_spilit{background:#F0F0F0;}"
    "QFrame#lb_horizontal_spilit{background:#F0F0F0;}"
    "QLabel#lb_clock{border-radius:8px;background:#FFB366;}"
    "QLabel#lb_clock[running=\"true\"]{background:#FF8000;}"
    "QPushButton#btn_invite{background:#FFFFFF;color:#FF8000;border:1px solid #FF8000;"
    "border-radius:4px;font-family:'Microsoft YaHei';font-size:14px;}"
    "QPushButton#btn_invite:hover{background:#FFF4E8;}";

// The name is the style sheet's key for the label, and the parent owns the label. Callers pass an
// empty text for labels that SetBriefInfo fills later.
QLabel* Text(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Matches the sheet's rules again for one widget whose property changed: only that
// widget, not the card and every label in it.
void Repolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

}  // namespace

QString ClassCourseCardStyleSheet() { return QString::fromLatin1(kCardStyle); }

// Takes both ends in seconds and shows month and day in local time, without the year: 5 March to
// 20 June gives "3月5日-6月20日".
QString CoursePeriodText(uint64_t start, uint64_t end) {
  const QDate s = LocalTimeOfSeconds(static_cast<int64_t>(start)).date();
  const QDate e = LocalTimeOfSeconds(static_cast<int64_t>(end)).date();
  return QString::fromUtf8("%1月%2日-%3月%4日").arg(s.month()).arg(s.day()).arg(e.month()).arg(e.day());
}

// The widget itself paints no backdrop, so only the rounded fr_main is seen as the card and its
// corners stay clear.
ClassCourseBaseItemForm::ClassCourseBaseItemForm(QWidget* parent) : QWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
}

// To be called once, in the constructor of each card, before anything can hover: SetHovered uses
// fr_main and shadow_ without testing them. It also installs the widget's only layout, so a card
// adds its content to the returned frame and not to itself.
QFrame* ClassCourseBaseItemForm::MakeMainFrame(int width, int height) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  fr_main = new QFrame(this);
  fr_main->setObjectName(QStringLiteral("fr_main"));
  fr_main->setFixedSize(width, height);
  outer->addWidget(fr_main, 0, Qt::AlignCenter);
  // One shadow for the card's life, off until the mouse comes: an effect, even a clear
  // one, paints the frame through an off-screen picture of its own, and a leave may come
  // while the list hides the card, with Qt walking the frame's children.
  shadow_ = SetDropShadowEffect(0, 0, 10, QColor(0, 0, 0, 38), fr_main);
  shadow_->setEnabled(false);
  return fr_main;
}

// Keeps only the id, which a click and the share code use. The cards extend this and fill their
// own labels.
void ClassCourseBaseItemForm::SetBriefInfo(const ClassCourseBriefInfo& info) { courseId_ = info.courseId; }

// The early return spares a repolish when the state is unchanged. A property never set reads as
// false, so a leave before the first enter changes nothing.
void ClassCourseBaseItemForm::SetHovered(bool hovered) {
  shadow_->setEnabled(hovered);
  if (fr_main->property("hovered").toBool() == hovered) return;
  fr_main->setProperty("hovered", hovered);
  Repolish(fr_main);
}

// Presses on the labels and the frame arrive here because those widgets leave them unhandled; a
// QPushButton takes its own, so btn_invite does not switch the form. Without a main window or a
// switch_form hook the click does nothing.
void ClassCourseBaseItemForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  if (!ClassCourseMainWindow() || !hooks.switch_form) return;
  // The receiver gets two strings, the kind first and the course id second: an in-progress card in
  // phase 0 showing course 42 sends "1", "42".
  const QStringList data{QString::number(DetailKind()), QString::number(courseId_)};
  hooks.switch_form(kClassCourseFormId, 1, QVariant(data));
}

void ClassCourseBaseItemForm::enterEvent(QEvent*) { SetHovered(true); }
void ClassCourseBaseItemForm::leaveEvent(QEvent*) { SetHovered(false); }

// ---- in progress ----

namespace {

// The widths of the in-progress card's three columns (course, next lesson, money), normal
// and hovered. Fixed: the separators between them stand at the same place on every card,
// whatever its texts; a column's content never moves them.
constexpr int kColumnWidths[2][3] = {{269, 333, 121}, {286, 353, 127}};

}  // namespace

// The frame's 727 pixels are the three normal columns and two separators: 269 + 333 + 121 + 2 * 2
// = 727. Row margins and spacing are therefore zero at the sides, and a change to one of these
// widths has to be balanced in the others.
CourseManageInProgressItemFormEx::CourseManageInProgressItemFormEx(QWidget* parent)
    : ClassCourseBaseItemForm(parent) {
  setObjectName(QStringLiteral("CourseManageInProgressItemForm"));
  QFrame* main = MakeMainFrame(727, 100);
  auto* row = new QHBoxLayout(main);
  row->setContentsMargins(0, 10, 0, 10);
  row->setSpacing(0);
  // Wraps a column's layout in a box of fixed width and keeps the box in columns_, so that
  // SetHovered can resize it. The labels are created as children of the frame and move under the
  // box when setLayout installs the layout.
  auto column = [this, main, row](int index, QLayout* content, const QMargins& margins) {
    content->setContentsMargins(margins);
    auto* box = new QWidget(main);
    box->setFixedWidth(kColumnWidths[0][index]);
    box->setLayout(content);
    row->addWidget(box);
    columns_[index] = box;
  };
  // The row grows in call order, so the calls of column and split below must alternate from left
  // to right.
  auto split = [main, row] {
    auto* line = new QFrame(main);
    line->setObjectName(QStringLiteral("lb_horizontal_spilit"));
    line->setFixedSize(2, 64);
    row->addWidget(line);
  };
  auto* course = new QVBoxLayout();
  course->setSpacing(4);
  lb_class_name = Text(QString(), "lb_class_name", main);
  course->addWidget(lb_class_name);
  auto* ageRow = new QHBoxLayout();
  ageRow->addWidget(Text(QString::fromUtf8("适合年龄:"), "lb_nianling", main));
  lb_age = Text(QString(), "lb_age", main);
  ageRow->addWidget(lb_age);
  ageRow->addStretch(1);
  course->addLayout(ageRow);
  auto* periodRow = new QHBoxLayout();
  periodRow->addWidget(Text(QString::fromUtf8("课程时间:"), "lb_shijian", main));
  lb_class_time = Text(QString(), "lb_class_time", main);
  periodRow->addWidget(lb_class_time);
  periodRow->addStretch(1);
  course->addLayout(periodRow);
  column(0, course, QMargins(20, 0, 12, 0));
  split();
  auto* lesson = new QVBoxLayout();
  lesson->setSpacing(6);
  auto* statusRow = new QHBoxLayout();
  statusRow->setSpacing(5);
  // The member is lb_status but its object name is lb_clock, so the sheet draws it as a coloured
  // dot (17 by 17 pixels, radius 8) and not with the grey text rule for lb_status, which belongs
  // to the ended tile.
  lb_status = Text(QString(), "lb_clock", main);
  lb_status->setFixedSize(17, 17);
  statusRow->addWidget(lb_status);
  lb_txt_status = Text(QString(), "lb_txt_status", main);
  statusRow->addWidget(lb_txt_status);
  lb_course_name = Text(QString(), "lb_course_name", main);
  statusRow->addWidget(lb_course_name);
  statusRow->addStretch(1);
  lesson->addLayout(statusRow);
  auto* timeRow = new QHBoxLayout();
  // The indent is about the dot and its gap (17 + 5 = 22), so the time starts roughly under the
  // status text.
  timeRow->setContentsMargins(21, 0, 0, 0);
  timeRow->addWidget(Text(QString::fromUtf8("上课时间:"), "lb_shangke_shijian", main));
  lb_course_time = Text(QString(), "lb_course_time", main);
  timeRow->addWidget(lb_course_time);
  timeRow->addStretch(1);
  lesson->addLayout(timeRow);
  column(1, lesson, QMargins(20, 0, 12, 0));
  split();
  auto* money = new QVBoxLayout();
  money->setSpacing(2);
  auto* priceRow = new QHBoxLayout();
  priceRow->setSpacing(2);
  priceRow->addStretch(1);
  // Aligned to the bottom because the sign's font is smaller than the price's; centred, it would
  // float beside the digits.
  priceRow->addWidget(Text(QString::fromUtf8("￥"), "lb_jiage", main), 0, Qt::AlignBottom);
  lb_price = Text(QString(), "lb_price", main);
  priceRow->addWidget(lb_price);
  money->addLayout(priceRow);
  lb_num = Text(QString(), "lb_num", main);
  lb_num->setAlignment(Qt::AlignRight);
  money->addWidget(lb_num);
  column(2, money, QMargins(4, 0, 16, 0));
  // The hovered frame is a little wider than its columns.
  row->addStretch(1);
}

// Rewrites every label that depends on the course, so nothing of a course shown earlier remains.
// The phase is kept because DetailKind needs it at the next click.
void CourseManageInProgressItemFormEx::SetBriefInfo(const ClassCourseBriefInfo& info) {
  ClassCourseBaseItemForm::SetBriefInfo(info);
  phase_ = info.courseItem.phase;
  // Any phase but 0 shows as running here, while DetailKind still tells phase 1 from the others.
  const bool running = phase_ != 0;
  lb_txt_status->setText(running ? QString::fromUtf8("上课中") : QString::fromUtf8("下一课时"));
  // Repolished only on a real change. The unset property reads as false, which agrees with the
  // sheet's plain dot, so a first course in phase 0 needs no repolish.
  if (lb_status->property("running").toBool() != running) {
    lb_status->setProperty("running", running);
    Repolish(lb_status);
  }
  // Titles are free text, and a QLabel left to detect the format itself would render markup in
  // them. The labels set directly hold fixed words, numbers and formatted values.
  SetPlainText(lb_class_name, QString::fromStdWString(info.title));
  lb_age->setText(QString::fromUtf8("%1-%2岁").arg(info.minAge).arg(info.maxAge));
  lb_class_time->setText(CoursePeriodText(info.startTime, info.endTime));
  lb_price->setText(FormatFenAmount(info.totalAmount) + QString::fromUtf8("元"));
  lb_num->setText(QString::fromUtf8("共%1人购买").arg(info.intentNum));
  SetPlainText(lb_course_name, QStringLiteral(" #") + QString::fromStdWString(info.courseItem.title));
  lb_course_time->setText(FormatCourseItemTime(static_cast<int64_t>(info.courseItem.startTime),
                                               static_cast<int64_t>(info.courseItem.endTime)));
}

// Phase 0 gives 1, phase 1 gives 2 and any other phase gives 0. The value goes out as the first
// string of the click's data.
int CourseManageInProgressItemFormEx::DetailKind() const {
  return phase_ == 0 ? 1 : phase_ == 1 ? 2 : 0;
}

// Frame and columns must change together: hovered, 286 + 353 + 127 + 4 = 770 fits into 772, and
// the row's final stretch takes the other 2 pixels. The sizes are absolute, so repeated calls do
// not add up. The base then switches the shadow and the border.
void CourseManageInProgressItemFormEx::SetHovered(bool hovered) {
  fr_main->setFixedSize(hovered ? 772 : 727, hovered ? 104 : 100);
  for (int i = 0; i < 3; ++i) columns_[i]->setFixedWidth(kColumnWidths[hovered ? 1 : 0][i]);
  ClassCourseBaseItemForm::SetHovered(hovered);
}

// ---- tiles ----

namespace {

// The common upper part of the two tiles: name, ages, period, a line, the price row.
QHBoxLayout* BuildTile(QFrame* main, QLabel** name, QLabel** age, QLabel** period, QLabel** money) {
  // Passing the frame as parent installs this layout on it, so the frame must not have one yet.
  // The created labels go back through the pointer arguments, and the price row is returned for
  // the caller to extend.
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(20, 18, 20, 14);
  column->setSpacing(6);
  *name = Text(QString(), "lb_class_name", main);
  column->addWidget(*name);
  auto* ageRow = new QHBoxLayout();
  ageRow->addWidget(Text(QString::fromUtf8("适合年龄："), "lb_nianling", main));
  *age = Text(QString(), "lb_age", main);
  ageRow->addWidget(*age);
  ageRow->addStretch(1);
  column->addLayout(ageRow);
  auto* periodRow = new QHBoxLayout();
  periodRow->addWidget(Text(QString::fromUtf8("课程时间："), "lb_shijian", main));
  *period = Text(QString(), "lb_class_time", main);
  periodRow->addWidget(*period);
  periodRow->addStretch(1);
  column->addLayout(periodRow);
  // Takes up the spare height, which keeps the line and the price row at the bottom of the tile.
  column->addStretch(1);
  auto* line = new QFrame(main);
  line->setObjectName(QStringLiteral("lb_spilit"));
  line->setFixedHeight(1);
  column->addWidget(line);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(Text(QString::fromUtf8("￥"), "lb_qian", main), 0, Qt::AlignBottom);
  *money = Text(QString(), "lb_money", main);
  bottom->addWidget(*money);
  // Whatever the caller adds to the returned row comes after this stretch and so stands at the
  // right edge.
  bottom->addStretch(1);
  column->addLayout(bottom);
  return bottom;
}

}  // namespace

ClassCardFormEx::ClassCardFormEx(QWidget* parent)
    : ClassCourseBaseItemForm(parent), popup_(new QRCodeFormEx(nullptr)) {
  setObjectName(QStringLiteral("ClassCardForm"));
  QFrame* main = MakeMainFrame(350, 200);
  QHBoxLayout* bottom = BuildTile(main, &lb_class_name, &lb_age, &lb_class_time, &lb_money);
  lb_num = Text(QString(), "lb_num", main);
  bottom->addWidget(lb_num, 0, Qt::AlignVCenter);
  bottom->addSpacing(10);
  btn_invite = new QPushButton(QString::fromUtf8("邀请学员购买"), main);
  btn_invite->setObjectName(QStringLiteral("btn_invite"));
  btn_invite->setFixedSize(120, 36);
  btn_invite->setCursor(Qt::PointingHandCursor);
  bottom->addWidget(btn_invite, 0, Qt::AlignVCenter);
  // The popup has no parent and is thus a window of its own that can extend beyond the card; it
  // stays hidden until SlotInvite.
  popup_->hide();
  connect(btn_invite, &QPushButton::clicked, this, &ClassCardFormEx::SlotInvite);
  // The manager is shared, so its signal reaches every tile, whichever asked; the slot picks out
  // its own course by id.
  connect(ClassCourseDetailManager::GetInstance(), &ClassCourseDetailManager::SignalGotShareInfo,
          this, &ClassCardFormEx::SlotGotClassCourseShareInfo);
}

// Without a parent, Qt would not delete the popup along with the card. The pointer may be null by
// now, as the other methods also allow for, and deleting null does nothing.
ClassCardFormEx::~ClassCardFormEx() { delete popup_.data(); }

void ClassCardFormEx::SlotInvite() {
  // Left of the button and above it, so that the code stands beside the card.
  if (!popup_) return;
  const QPoint at = mapToGlobal(btn_invite->pos());
  // The popup's right edge reaches 15 pixels past the point and its middle lies 87 above it: for a
  // popup of 200 by 300 and the point (1000, 600), the corner is at (815, 363).
  popup_->move(at.x() - popup_->width() + 15, at.y() - popup_->height() / 2 - 87);
  popup_->show();
  ClassCourseDetailManager* manager = ClassCourseDetailManager::GetInstance();
  // The popup is already showing at this point. Share data at hand fills it at once through the
  // slot; otherwise it is filled when the manager's signal arrives.
  if (manager->HasShareInfo(courseId_))
    SlotGotClassCourseShareInfo(courseId_);
  else
    manager->RequestShareInfo(courseId_);
}

void ClassCardFormEx::SlotGotClassCourseShareInfo(unsigned int id) {
  // A late answer is dropped when the card has moved on: asked for course 7 and then handed course
  // 9, it ignores the signal for 7.
  if (id != courseId_ || !popup_) return;
  popup_->SetShareUrl(
      BuildClassCourseShareLink(ClassCourseDetailManager::GetInstance()->GetShareInfo(id)));
}

void ClassCardFormEx::SetBriefInfo(const ClassCourseBriefInfo& info) {
  // A card handed another course drops the share code of the one it showed.
  if (popup_ && info.courseId != courseId_) popup_->hide();
  // Must follow the comparison above, because it overwrites courseId_ and the change of course
  // would no longer be noticed.
  ClassCourseBaseItemForm::SetBriefInfo(info);
  SetPlainText(lb_class_name, QString::fromStdWString(info.title));
  lb_age->setText(QString::fromUtf8("%1-%2岁").arg(info.minAge).arg(info.maxAge));
  lb_class_time->setText(CoursePeriodText(info.startTime, info.endTime));
  lb_money->setText(FormatFenAmount(info.totalAmount));
  // The signed 64-bit value lets the difference fall below zero when more have bought than there
  // are places: 10 and 12 give -2, shown as 0, while 10 and 7 give 3.
  const int64_t free = static_cast<int64_t>(info.maxNum) - info.intentNum;
  lb_num->setText(QString::fromUtf8("剩余%1个名额").arg(free < 1 ? 0 : free));
}

// Shares the upper part with the other tile but has a status text in place of the places left and
// the invite button.
ClassCardEndFormEx::ClassCardEndFormEx(QWidget* parent) : ClassCourseBaseItemForm(parent) {
  setObjectName(QStringLiteral("ClassCardEndForm"));
  QFrame* main = MakeMainFrame(350, 200);
  QHBoxLayout* bottom = BuildTile(main, &lb_class_name, &lb_age, &lb_class_time, &lb_money);
  lb_status = Text(QString(), "lb_status", main);
  bottom->addWidget(lb_status, 0, Qt::AlignVCenter);
}

void ClassCardEndFormEx::SetBriefInfo(const ClassCourseBriefInfo& info) {
  ClassCourseBaseItemForm::SetBriefInfo(info);
  status_ = info.status;
  // Only status 7 reads as cancelled; every other value reads as ended, so a new status would need
  // its own case here.
  lb_status->setText(status_ == 7 ? QString::fromUtf8("班课已取消") : QString::fromUtf8("班课已结束"));
  SetPlainText(lb_class_name, QString::fromStdWString(info.title));
  lb_age->setText(QString::fromUtf8("%1-%2岁").arg(info.minAge).arg(info.maxAge));
  lb_class_time->setText(CoursePeriodText(info.startTime, info.endTime));
  lb_money->setText(FormatFenAmount(info.totalAmount));
}
