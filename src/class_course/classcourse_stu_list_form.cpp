/*
 * Shows the students of one course in a popup and offers a jump to their group chat. The
 * constructor builds the title with its count, the chat button, the column header and the list,
 * then connects to ClassCourseDetailManager and requests the students. An arrival for this course
 * makes FillStudentList replace the rows, the count and teamId_. SlotClickEnterChat reads that
 * teamId_ later, so the chat it opens is the one named by the last fill. Header and rows are
 * separate layouts that line up only through the shared width constants.
 */
#include "class_course/classcourse_stu_list_form.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "class_course/class_course_detail_manager.h"
#include "class_course/class_course_detail_style.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "common/base_session_info.h"
#include "homepage/dictionary_manager.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"

namespace {
const wchar_t kHeadMask[] = L":/res/images/image_head/head_mask_circle.svg";
// Column widths of the header and the rows: number, head and name, province, time.
constexpr int kNumberWidth = 40;
// The name text alone. In the header this column is 40 wider, because its caption also spans the
// head picture.
constexpr int kNameWidth = 162;
constexpr int kProvinceWidth = 142;
// The last column, so the header can give it 40 more for the longer caption without shifting
// another column.
constexpr int kTimeWidth = 105;
// The page number that SlotClickEnterChat passes to the switch_form hook.
constexpr int kChatPageId = 2;

// A width of 0 or less leaves the label to size itself; a positive one fixes the column.
QLabel* Cell(const QString& text, int width, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  if (width > 0) label->setFixedWidth(width);
  SetDetailStyleName(label, "lb_text_307");
  return label;
}
}  // namespace

ClasscourseStuItemFormEx::ClasscourseStuItemFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ClasscourseStuItemForm"));
  // The cells take 481 px, the four gaps 32 and the side margins 16, in all 529 of the 562. The
  // stretch at the end absorbs the remaining 33, which is the room left for widening a column.
  setFixedSize(562, 42);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(8);
  lb_number = Cell(QString(), kNumberWidth, this);
  lb_number->setObjectName(QStringLiteral("lb_number"));
  row->addWidget(lb_number);
  head_ = new CustomHeadFormEx(32, 32, false, this);
  head_->SetMaskImage(kHeadMask);
  head_->SetBorder(2, Qt::white);
  head_->SetHeadImagePath(L"");
  row->addWidget(head_);
  lb_name = Cell(QString(), kNameWidth, this);
  lb_name->setObjectName(QStringLiteral("lb_name"));
  row->addWidget(lb_name);
  lb_province = Cell(QString(), kProvinceWidth, this);
  lb_province->setObjectName(QStringLiteral("lb_province"));
  row->addWidget(lb_province);
  lb_time = Cell(QString(), kTimeWidth, this);
  lb_time->setObjectName(QStringLiteral("lb_time"));
  row->addWidget(lb_time);
  row->addStretch(1);
  column->addLayout(row, 1);
  auto* line = new QLabel(this);
  line->setFixedHeight(1);
  SetDetailStyleName(line, "lb_seprator_4");
  column->addWidget(line);
}

// position counts from 0 and is shown from 1. It is the row's place in the list that arrived, not
// an id of the student.
void ClasscourseStuItemFormEx::SetData(int position, const ClassCourseIntentStudentInfo& info) {
  lb_number->setText(QString::number(position + 1));
  SetPlainText(lb_name, QString::fromStdWString(info.name));
  // The record holds a province id only; the text to show is looked up in the content cache.
  SetPlainText(lb_province, QString::fromStdWString(
      ContentItemCache::Instance().GetItemContent(kContentProvince, info.provinceId)));
  const QDateTime joined = LocalTimeOfSeconds(static_cast<int64_t>(info.gmtJoin));
  // All parts are padded to two digits, so 5 March, 9:07 reads "03月05日 09:07" and the times line
  // up down the column.
  lb_time->setText(QString::asprintf("%02d", joined.date().month()) + QString::fromUtf8("月") +
                   QString::asprintf("%02d", joined.date().day()) + QString::fromUtf8("日 ") +
                   QString::asprintf("%02d:%02d", joined.time().hour(), joined.time().minute()));
  head_->LoadHeadImage(info.portraitUrl, nullptr);
}

ClasscourseStuListFormEx::ClasscourseStuListFormEx(uint32_t courseId, QWidget* parent)
    : QWidget(parent), courseId_(courseId) {
  setObjectName(QStringLiteral("ClasscourseStuListForm"));
  DetailPopupParts parts =
      BuildDetailPopup(this, QString::fromUtf8("学员列表"), "lb_text_303", 602, 450);
  // The count sits beside the title.
  lb_count = new QLabel(QStringLiteral("()"), parts.main);
  lb_count->setObjectName(QStringLiteral("lb_count"));
  SetDetailStyleName(lb_count, "lb_text_304");
  parts.title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The index counts on the order in which BuildDetailPopup fills titleRow; a change there moves
  // the count. With stretch 1 the count label takes spare width on the right, while the
  // right-aligned title keeps its text next to it.
  parts.titleRow->insertWidget(2, lb_count, 1);
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(16, 0, 16, 8);
  bar->addStretch(1);
  auto* chat = new QPushButton(QString::fromUtf8("进入群聊"), parts.main);
  chat->setObjectName(QStringLiteral("btn_enter_chat"));
  chat->setFixedSize(100, 30);
  chat->setCursor(Qt::PointingHandCursor);
  SetDetailStyleName(chat, "btn_orange_type_401");
  bar->addWidget(chat);
  parts.column->addLayout(bar);
  auto* header = new QFrame(parts.main);
  header->setFixedHeight(36);
  SetDetailStyleName(header, "fr_13");
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(24, 0, 24, 0);
  headerRow->setSpacing(8);
  headerRow->addWidget(Cell(QString::fromUtf8("序号"), kNumberWidth, header));
  // The extra 40 is the 32 px head plus the 8 px gap that follows it in a row. If the head size or
  // the row spacing changes, this has to follow or the later captions drift off their columns.
  headerRow->addWidget(Cell(QString::fromUtf8("学员昵称"), kNameWidth + 40, header));
  headerRow->addWidget(Cell(QString::fromUtf8("所在地区"), kProvinceWidth, header));
  headerRow->addWidget(Cell(QString::fromUtf8("报名/购买时间"), kTimeWidth + 40, header));
  headerRow->addStretch(1);
  parts.column->addWidget(header);
  list_ = new QListWidget(parts.main);
  list_->setObjectName(QStringLiteral("list_100"));
  list_->setFixedSize(570, 300);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  SetDetailStyleName(list_, "list_100");
  parts.column->addWidget(list_, 0, Qt::AlignHCenter);
  parts.column->addStretch(1);

  connect(parts.close, &QPushButton::clicked, this, &ClasscourseStuListFormEx::SlotOnClose);
  connect(chat, &QPushButton::clicked, this, &ClasscourseStuListFormEx::SlotClickEnterChat);
  ClassCourseDetailManager* manager = ClassCourseDetailManager::GetInstance();
  // The connection comes before the request, so a list delivered during the call is not missed.
  connect(manager, &ClassCourseDetailManager::SignalGotStuList, this,
          &ClasscourseStuListFormEx::SlotGotStuList);
  manager->RequestStuList(courseId_);
}

void ClasscourseStuListFormEx::SlotGotStuList(unsigned int id) {
  if (id != courseId_) return;  // another course's students
  FillStudentList(ClassCourseDetailManager::GetInstance()->GetStuList(id));
}

void ClasscourseStuListFormEx::FillStudentList(const ClassCourseStuList& list) {
  // Deletes the old items and their row widgets, so a refill never adds to the rows of an earlier
  // arrival.
  list_->clear();
  // Kept for SlotClickEnterChat, which has no other source for the chat's id.
  teamId_ = list.teamId;
  int position = 0;
  for (const ClassCourseIntentStudentInfo& info : list.intentStuViewList) {
    auto* row = new ClasscourseStuItemFormEx(nullptr);
    auto* item = new QListWidgetItem(list_);
    item->setSizeHint(row->size());
    // The list becomes the owner of the row here, which is why the row is created without a
    // parent.
    list_->setItemWidget(item, row);
    row->SetData(position++, info);
  }
  // Taken from the list after filling, so it matches the rows. No students gives "(0)", as opposed
  // to the bare "()" shown until the first arrival.
  lb_count->setText(QStringLiteral("(%1)").arg(list_->count()));
}

void ClasscourseStuListFormEx::SlotClickEnterChat() {
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  // Without a main window or a switch_form hook there is nowhere to go, so the click does nothing
  // and the popup stays open.
  if (!ClassCourseMainWindow() || !hooks.switch_form) return;
  BaseSessionInfo session;
  session.type = kSessionTypeTeam;
  session.sessionId = teamId_;
  // The session travels inside a QVariant, so the receiver has to unpack it as BaseSessionInfo;
  // another type would yield a default value.
  hooks.switch_form(kChatPageId, 0, QVariant::fromValue(session));
  HideDetailPopupHost(this);
}

int ClasscourseStuListFormEx::RowCount() const { return list_->count(); }
QString ClasscourseStuListFormEx::CountText() const { return lb_count->text(); }
void ClasscourseStuListFormEx::SlotOnClose() { HideDetailPopupHost(this); }
