/*
 * Provides two pages of the course detail: a wrapped description text and a table of lessons.
 * CourseListFormEx keeps its header above the scroll area, and SetLessons discards the old rows
 * and builds new ones in order. Each row stores its lesson id and sets its button by the lesson's
 * phase; an enabled button opens a ClasscourseEvalFormEx for that id through the shell hooks.
 * Header and rows share kColumnStretch, which keeps their columns in line.
 */
#include "class_course/course_detail_lessons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/widget_geometry.h"
#include "class_course/class_course_detail_style.h"
#include "class_course/classcourse_eval_form.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "ui/flow_layout.h"
#include "ui/plain_text.h"

namespace {

// The columns of the header and the rows: number, title, time, state.
constexpr int kColumnStretch[] = {72, 138, 230, 120};

QLabel* CentredLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

CourseClarifyFormEx::CourseClarifyFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CourseClarifyForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 20, 12, 0);
  auto* frame = new QFrame(this);
  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(0);
  lb_desc = new QLabel(frame);
  lb_desc->setObjectName(QStringLiteral("lb_desc"));
  lb_desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lb_desc->setWordWrap(true);
  SetDetailStyleName(lb_desc, "lb_text_423");
  inner->addWidget(lb_desc);
  outer->addWidget(frame);
}

void CourseClarifyFormEx::SetDescription(const std::wstring& text) {
  SetPlainText(lb_desc, QString::fromStdWString(text));
}

QString CourseClarifyFormEx::Description() const { return lb_desc->text(); }

CourseListItemFormEx::CourseListItemFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CourseListItemForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(556, 41);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(this);
  SetDetailStyleName(frame, "fr_403");
  auto* row = new QHBoxLayout(frame);
  row->setSpacing(0);
  row->setContentsMargins(0, 0, 0, 0);
  lb_number = CentredLabel(QString(), frame);
  lb_number->setObjectName(QStringLiteral("lb_number"));
  lb_title = CentredLabel(QString(), frame);
  lb_title->setObjectName(QStringLiteral("lb_title"));
  lb_time = CentredLabel(QString(), frame);
  lb_time->setObjectName(QStringLiteral("lb_time"));
  btn_status = new QPushButton(QString::fromUtf8("未开课"), frame);
  btn_status->setObjectName(QStringLiteral("btn_text_406"));
  // The starting look matches phase 0, so a row is inert until SetData finds a lesson that is
  // over.
  btn_status->setEnabled(false);
  btn_status->setCursor(Qt::PointingHandCursor);
  SetDetailStyleName(btn_status, "btn_text_406");
  QWidget* cells[] = {lb_number, lb_title, lb_time, btn_status};
  // These are stretch factors, not pixels. They add up to 560, so in this 556 px row the number
  // gets about 556 * 72 / 560 = 71 px, as long as no cell's minimum size asks for more.
  for (int i = 0; i < 4; ++i) row->addWidget(cells[i], kColumnStretch[i]);
  outer->addWidget(frame);
  connect(btn_status, &QPushButton::clicked, this, &CourseListItemFormEx::SlotCheckEvaluate);
}

// position counts from 0, and the label shows position + 1. The lesson id is kept because the
// button's slot receives nothing that tells which lesson was clicked.
void CourseListItemFormEx::SetData(int position, const ClassCourseItemInfo& lesson) {
  lessonId_ = lesson.id;
  lb_number->setText(QString::fromUtf8("第%1讲").arg(ToChineseNumeral(position + 1)));
  SetPlainText(lb_title, QString::fromStdWString(lesson.title));
  // The column can cut off a long title, so the tooltip repeats it in full.
  SetPlainToolTip(lb_title, lb_title->text());
  lb_time->setText(FormatCourseItemTime(static_cast<int64_t>(lesson.startTime),
                                        static_cast<int64_t>(lesson.endTime)));
  // Phases 1 and 2 look the same to the user. Phase 3 alone enables the button, and since a
  // disabled button emits no clicked signal, this switch decides who can reach SlotCheckEvaluate.
  switch (lesson.phase) {
    case 0:
      btn_status->setText(QString::fromUtf8("未开课"));
      btn_status->setEnabled(false);
      break;
    case 1:
    case 2:
      btn_status->setText(QString::fromUtf8("已开课"));
      btn_status->setEnabled(false);
      break;
    case 3:
      btn_status->setText(QString::fromUtf8("查看评价>>"));
      btn_status->setEnabled(true);
      break;
    default:
      break;  // an unknown phase keeps the row's first look
  }
}

void CourseListItemFormEx::SlotCheckEvaluate() {
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  // Checked before the popup is made: it has no parent and sends its request from its constructor,
  // so creating it with nothing to show it would leave it without an owner.
  if (!ClassCourseMainWindow() || !hooks.show_shadow_form) return;
  hooks.show_shadow_form(new ClasscourseEvalFormEx(lessonId_, nullptr));
}

CourseListFormEx::CourseListFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CourseListForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  // Less the 10 px margin on each side this leaves 560, the sum of kColumnStretch, so the header's
  // shares come out as those very widths.
  setFixedWidth(580);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->setContentsMargins(10, 10, 10, 0);
  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("fr_header"));
  SetDetailStyleName(header, "fr_13");
  header->setFixedHeight(40);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(0);
  const char* const kTitles[] = {"序号", "单节课程名称", "上课时间", "状态"};
  for (int i = 0; i < 4; ++i) {
    QLabel* label = CentredLabel(QString::fromUtf8(kTitles[i]), header);
    SetDetailStyleName(label, "lb_text_434");
    headerRow->addWidget(label, kColumnStretch[i]);
  }
  // The header goes into the outer column and not into the scroll area, so it stays in place while
  // the lessons scroll.
  column->addWidget(header);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("scroll_lessons"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the contents follow the width of the scroll area, which is the width the flow layout has
  // to arrange the rows in.
  scroll_->setWidgetResizable(true);
  auto* contents = new QWidget(scroll_);
  SetDetailStyleName(contents, "wid_5");
  flow_ = new FlowLayout(contents, 0, 0, 0);
  scroll_->setWidget(contents);
  column->addWidget(scroll_);
}

void CourseListFormEx::SetLessons(const std::vector<ClassCourseItemInfo>& lessons) {
  ClearLayoutWidgets(flow_);
  // rows_ holds plain pointers to the widgets just removed from the layout, so both must be
  // emptied together. For the same reason a list obtained from Rows() should not be used after the
  // next SetLessons.
  rows_.clear();
  scroll_->verticalScrollBar()->setValue(0);
  int position = 0;
  for (const ClassCourseItemInfo& lesson : lessons) {
    auto* row = new CourseListItemFormEx(this);
    flow_->addWidget(row);
    // The increment happens after the value is passed, so the first lesson gets position 0.
    row->SetData(position++, lesson);
    rows_.append(row);
  }
}
