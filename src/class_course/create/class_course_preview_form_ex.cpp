/*
 * Shows a course draft as labels and a table of lesson rows. The constructor lays out the page
 * with its value labels empty; LoadDraft then fills them and may be called again for a changed
 * draft, rebuilding the rows only when the lesson count differs. The rows live both in rows_,
 * which LoadDraft indexes by lesson, and in the outline layout, which displays them, so the two
 * must change together. Scrolling reaches the title fade through eventFilter.
 */
#include "class_course/create/class_course_preview_form_ex.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "class_course/create/class_course_creation_manager.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course/create/class_course_page_util.h"
#include "class_course/create/class_course_style_sheets.h"
#include "ui/plain_text.h"

using namespace class_course_ui;

namespace {

// Centred text cell used by both the table header and the rows. A width of 0 leaves the cell at
// its natural width, as the last column needs; `color` is pasted into the style sheet, so it must
// be valid style sheet syntax.
QLabel* Cell(const QString& text, const char* name, int px, const char* color, int width,
             QWidget* parent) {
  QLabel* label = MakeLabel(text, name,
                            QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:%1px;color:%2;}")
                                .arg(px)
                                .arg(QString::fromLatin1(color)),
                            parent);
  label->setAlignment(Qt::AlignCenter);
  if (width > 0) label->setFixedWidth(width);
  return label;
}

// Lets a run of characters without a break opportunity wrap: a zero-width space after
// every character of a run longer than a line could hold.
QString BreakLongRuns(const QString& text) {
  constexpr int kLongRun = 30;
  QString out;
  // A long run at most doubles in length, so this capacity is enough for the whole result.
  out.reserve(text.size() * 2);
  int runStart = 0;
  auto flush = [&](int end) {
    const QStringRef run = text.midRef(runStart, end - runStart);
    // A run of 30 characters is copied unchanged; one of 31 gets up to 30 zero-width spaces, one
    // in each gap and none after the last character.
    if (run.size() <= kLongRun) {
      out += run;
      return;
    }
    for (int i = 0; i < run.size(); ++i) {
      out += run.at(i);
      // Never between the halves of a surrogate pair.
      if (i + 1 < run.size() && !run.at(i).isHighSurrogate()) out += QChar(0x200B);
    }
  };
  for (int i = 0; i < text.size(); ++i) {
    // Whitespace already allows a line break, so it ends the run and is copied as it is. Two
    // spaces in a row flush an empty run, which adds nothing.
    if (text.at(i).isSpace()) {
      flush(i);
      out += text.at(i);
      runStart = i + 1;
    }
  }
  // The last run has no whitespace after it to trigger the flush in the loop.
  flush(text.size());
  return out;
}

QWidget* Gap(int width, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedWidth(width);
  return w;
}

}  // namespace

// ---- outline row ----

OutlinePerLessonFormEx::OutlinePerLessonFormEx() {
  // The row is created without a parent; ResetOutlineRows gives it one by adding it to the outline
  // layout.
  setObjectName(QStringLiteral("OutlinePerLessonForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  // The widths 60, 20, 180 and 100 repeat those of the header built in ClassCoursePreviewFormEx,
  // so the time column starts 360 px from the left in both. Change them together or the columns no
  // longer line up.
  label_outline_index = Cell(QString::fromUtf8("序号"), "label_outline_index", 12, "rgb(102,102,102)", 60, this);
  label_outline_name = Cell(QString::fromUtf8("单节课程名称"), "label_outline_name", 14, "rgb(34,34,34)", 180, this);
  label_outline_time = Cell(QString(), "label_outline_time", 12, "rgb(102,102,102)", 0, this);
  row->addWidget(label_outline_index);
  row->addWidget(Gap(20, this));
  row->addWidget(label_outline_name);
  row->addWidget(Gap(100, this));
  row->addWidget(label_outline_time);
  row->addStretch(1);
  column->addLayout(row, 1);
  auto* line = new QFrame(this);
  line->setObjectName(QStringLiteral("widget_bottom_line"));
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background-color:rgb(247,247,247);"));
  column->addWidget(line);
}

void OutlinePerLessonFormEx::SetIndexText(const QString& t) { label_outline_index->setText(t); }
// The name is the lesson title from the draft, whereas the index and time are formatted by the
// page. A QLabel in its default text format would render a title that looks like HTML as rich
// text, hence SetPlainText here.
void OutlinePerLessonFormEx::SetNameText(const QString& t) { SetPlainText(label_outline_name, t); }
void OutlinePerLessonFormEx::SetTimeText(const QString& t) { label_outline_time->setText(t); }

// ---- page ----

StepPageBaseForm* NewClassCoursePreviewForm(QWidget* parent) {
  return new ClassCoursePreviewFormEx(parent);
}

ClassCoursePreviewFormEx::ClassCoursePreviewFormEx(QWidget* parent) : StepPageBaseForm(parent) {
  setObjectName(QStringLiteral("ClassCoursePreviewForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // Until this assignment parts_.content is null, and ApplyScrollFade returns before touching the
  // title or line, so an early event does no harm.
  parts_ = BuildScrollingPage(this, QString::fromUtf8("班课预览"), "scrollArea_content",
                              "scrollArea_content_widget", 600);
  scrollArea_content = parts_.scrollArea;
  content_ = parts_.content;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(12, 3, 20, 12);
  column->setSpacing(0);
  const QString heading =
      QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:16px;color:#222222;font-weight:600;}");
  const QString grey = QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:12px;color:#888888;}");
  column->addWidget(MakeLabel(QString::fromUtf8("基本信息"), "label_base_info", heading, content_));
  column->addSpacing(12);
  label_name = MakeLabel(QString(), "label_name",
                         QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:16px;color:#222222;}"),
                         content_);
  column->addWidget(label_name);
  column->addSpacing(6);
  label_age = MakeLabel(QString(), "label_age", grey, content_);
  column->addWidget(label_age);
  column->addSpacing(2);
  // The period on the left, the price on the right of one line.
  auto* timeAndPrice = new QHBoxLayout();
  timeAndPrice->setSpacing(0);
  label_time = MakeLabel(QString(), "label_time", grey, content_);
  timeAndPrice->addWidget(label_time);
  timeAndPrice->addStretch(1);
  timeAndPrice->addWidget(MakeLabel(QString::fromUtf8("课程售价:"), "label_price_title", grey, content_));
  timeAndPrice->addSpacing(6);
  const QString orange =
      QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:%1px;color:rgb(255,94,0);font-weight:500;}");
  // One style template serves two sizes: 12 px for the currency sign and 16 px for the amount.
  // Bottom alignment keeps the smaller sign down beside the larger digits.
  timeAndPrice->addWidget(MakeLabel(QString::fromUtf8("¥"), "label_yuan_sign", orange.arg(12), content_), 0,
                          Qt::AlignLeft | Qt::AlignBottom);
  label_price = MakeLabel(QString(), "label_price", orange.arg(16), content_);
  timeAndPrice->addWidget(label_price);
  column->addLayout(timeAndPrice);
  column->addSpacing(24);
  column->addWidget(MakeLabel(QString::fromUtf8("班课简介"), "label_desc", heading, content_));
  column->addSpacing(10);
  label_desc_detail = MakeLabel(QString(), "label_desc_detail",
                                QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:13px;color:#666666;}"),
                                content_);
  // Word wrap breaks only where the text allows it, so LoadDraft passes the description through
  // BreakLongRuns to give long unbroken runs such places.
  label_desc_detail->setWordWrap(true);
  // However long a word, the description wraps inside the page's width.
  label_desc_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(label_desc_detail);
  column->addSpacing(24);
  column->addWidget(MakeLabel(QString::fromUtf8("课程大纲"), "label_outline", heading, content_));
  column->addSpacing(10);
  auto* header = new QFrame(content_);
  header->setObjectName(QStringLiteral("frame_outline_table_header"));
  header->setFixedHeight(40);
  header->setStyleSheet(QStringLiteral("QFrame#frame_outline_table_header{background-color:rgb(235,235,235);}"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(0);
  headerRow->addWidget(Cell(QString::fromUtf8("序号"), "label_outline_header_index", 14, "rgb(34,34,34)", 60, header));
  headerRow->addWidget(Gap(20, header));
  headerRow->addWidget(Cell(QString::fromUtf8("单节课程名称"), "label_outline_header_name", 14, "rgb(34,34,34)", 180, header));
  headerRow->addWidget(Gap(100, header));
  headerRow->addWidget(Cell(QString::fromUtf8("上课时间"), "label_outline_header_time", 14, "rgb(34,34,34)", 0, header));
  headerRow->addStretch(1);
  column->addWidget(header);
  // The rows get a layout of their own, so rows appended later still land between the header and
  // the closing stretch.
  verticalLayout_outline_table = new QVBoxLayout();
  verticalLayout_outline_table->setSpacing(0);
  column->addLayout(verticalLayout_outline_table);
  column->addStretch(1);
}

// Arguments are seconds, compared as local dates. A course from 3 March to 5 April 2024 reads
// "3月3日 - 4月5日" when today is in 2024, and gains "2024年" before the begin date when today is in
// another year. The test for differing begin and end years comes first, because then both years
// are shown whatever today is.
QString ClassCoursePreviewFormEx::PeriodText(int64_t today, int64_t begin, int64_t end) {
  const QDate t = LocalTimeOfSeconds(today).date();
  const QDate b = LocalTimeOfSeconds(begin).date();
  const QDate e = LocalTimeOfSeconds(end).date();
  if (b.year() != e.year())
    return QString::fromUtf8("课程时间: %1年%2月%3日 - %4年%5月%6日")
        .arg(b.year()).arg(b.month()).arg(b.day()).arg(e.year()).arg(e.month()).arg(e.day());
  if (b.year() != t.year())
    return QString::fromUtf8("课程时间: %1年%2月%3日 - %4月%5日")
        .arg(b.year()).arg(b.month()).arg(b.day()).arg(e.month()).arg(e.day());
  return QString::fromUtf8("课程时间: %1月%2日 - %3月%4日").arg(b.month()).arg(b.day()).arg(e.month()).arg(e.day());
}

void ClassCoursePreviewFormEx::LoadDraft(const ClassCourseCreationCache& draft) {
  const ClassCourseCreationConfig config = ClassCourseCreationManager::GetInstance()->GetCreationConfig();
  SetPlainText(label_name, QString::fromStdWString(draft.title));
  label_age->setText(QString::fromUtf8("适合年龄: %1-%2岁").arg(draft.minAge).arg(draft.maxAge));
  label_time->setText(PeriodText(config.curTime, draft.gmtBegin, draft.gmtEnd));
  label_price->setText(FormatFenAmount(draft.totalAmount) + QString::fromUtf8("元"));
  // Four spaces indent the first line. The break characters go into the displayed text only; the
  // draft keeps its description as it was.
  SetPlainText(label_desc_detail, QStringLiteral("    ") + BreakLongRuns(QString::fromStdWString(draft.desc)));
  // Bounds the number of widgets created: a negative count gives no rows, and one above 1000 gives
  // 1000.
  const int count = std::clamp(static_cast<int>(draft.countTotal), 0, 1000);
  // Rows are kept when the count is unchanged, since their ordinals depend on position alone; only
  // names and times are then rewritten.
  if (count != RowCount()) ResetOutlineRows(count);
  // The row count and the lesson list come from separate draft fields and may differ: with 10 rows
  // and 8 items, only the first 8 rows are filled. The smaller size keeps both indexes in range.
  const size_t k = std::min(rows_.size(), draft.coursePlanItemList.size());
  for (size_t i = 0; i < k; ++i) {
    const CoursePlanItem& item = draft.coursePlanItemList[i];
    rows_[i]->SetNameText(QString::fromStdWString(item.title));
    rows_[i]->SetTimeText(FormatCourseItemTime(item.gmtBegin, item.gmtEnd));
  }
  updateGeometry();
  // Emitted last, so a listener that reads the page back, for instance through NeedsSeparator,
  // meets the new texts and row count.
  emit SignalContentChanged(this);
}

void ClassCoursePreviewFormEx::ResetOutlineRows(int count) {
  for (OutlinePerLessonFormEx* row : rows_) {
    // deleteLater takes effect only once control is back in the event loop. Hiding the row now
    // takes it off the screen and out of the layout's space, so old and new rows do not show
    // together.
    row->hide();
    row->deleteLater();
  }
  // Cleared at once, so no pointer to a row awaiting deletion can be reached through rows_.
  rows_.clear();
  for (int i = 1; i <= count; ++i) {
    auto* row = new OutlinePerLessonFormEx();
    row->setFixedHeight(40);
    row->SetIndexText(QString::fromUtf8("第%1讲").arg(ToChineseNumeral(i)));
    verticalLayout_outline_table->addWidget(row);
    rows_.push_back(row);
  }
}

bool ClassCoursePreviewFormEx::NeedsSeparator() {
  // isVisible() is false while the page itself is hidden, so the row count gives an answer that
  // does not depend on display: 5 rows are enough for true, while with 4 the scroll bar decides.
  return scrollArea_content->verticalScrollBar()->isVisible() || RowCount() > 4;
}

bool ClassCoursePreviewFormEx::eventFilter(QObject* object, QEvent* event) {
  // The result is ignored on purpose: the fade only observes the move, and the base class still
  // decides whether the event is consumed.
  ApplyScrollFade(parts_, object, event);
  return StepPageBaseForm::eventFilter(object, event);
}
