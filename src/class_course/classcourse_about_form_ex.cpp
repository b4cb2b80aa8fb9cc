/*
 * Shows a fixed list of questions and answers about class courses in a small dialog. The texts
 * live in one table; the dialog's constructor builds the title bar and the list, and AddQuestions
 * then turns each table row into an item widget placed in the list. Nothing is fetched or changed
 * afterwards, apart from the hotline text that is put into one answer while the list is filled.
 * The close button hides the host widget around the dialog, not the dialog itself.
 */
#include "class_course/classcourse_about_form_ex.h"
#include "ui/close_on_escape.h"
#include "ui/plain_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "api/service_tel.h"

namespace {

// The selectors match object names set in the dialog's constructor, so renaming a widget there
// silently drops its style. Hover and selection are made transparent because the rows are for
// reading, not choosing.
const char kDialogStyle[] =
    "QFrame#frame_main{background:#FFFFFF;border-radius:6px;}"
    "QFrame#frame_top{background:#FFFFFF;border-bottom:1px solid #EEEEEE;"
    "border-top-left-radius:6px;border-top-right-radius:6px;}"
    "QLabel#lb_title{font-family:'Microsoft YaHei';font-size:16px;color:#333333;}"
    "QPushButton#btn_close{border:none;background:transparent;color:#666666;font-size:16px;}"
    "QPushButton#btn_close:hover{color:#FF8000;}"
    "QListWidget#listWidget{border:none;background:#FFFFFF;outline:none;}"
    "QListWidget#listWidget::item{border:none;background:transparent;}"
    "QListWidget#listWidget::item:selected,QListWidget#listWidget::item:hover{background:transparent;}"
    "QScrollBar:vertical{width:6px;background:transparent;margin:0;}"
    "QScrollBar::handle:vertical{background:#DDDDDD;border-radius:3px;min-height:30px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

// Set on each item widget itself. label_1 and label_3 are the Q and A marks, label_2 and label_4
// the question and answer texts.
const char kItemStyle[] =
    "QLabel{font-family:'Microsoft YaHei';background:transparent;}"
    "QLabel#label_1{font-size:16px;font-weight:600;color:#FF8000;}"
    "QLabel#label_2{font-size:14px;font-weight:600;color:#333333;}"
    "QLabel#label_3{font-size:16px;font-weight:600;color:#52B0FF;}"
    "QLabel#label_4{font-size:13px;color:#666666;}";

// Question must not be null, since it is turned into a std::wstring as it stands. A null answer is
// allowed and means the text is built at run time.
struct QuestionAndAnswer {
  const wchar_t* question;
  const wchar_t* answer;
};

// Rows appear in this order. The hotline answer is chosen by its null pointer and not by its
// position, so rows can be moved or added freely.
const QuestionAndAnswer kQuestions[] = {
    {L"什么是班课？",
     L"您可以在青枰阁创建班课，同时为多个学生提供在线辅导。班课为周课形式，您可以在每周的固定时间"
     L"设置班课。"},
    {L"班课课酬如何结算？",
     L"您可以在每次课程结束后，领取本次课程的课酬。课酬将在您领取后的24小时内打进您的账户余额。"},
    {L"班课如果满员了，学生还能购买吗?",
     L"可以购买，但是在班课满员的情况下，学生只能购买班课的课程回放，这意味着老师开设的班课实际"
     L"购买人数是没有上限的。"},
    {L"班课如果如果开始上课了，学生还能购买吗?",
     L"可以购买，但是部分开始上课或者全部课程已经上完的班课，针对已经上过的课程，学生只能购买该"
     L"部分的课程回放。"},
    {L"学生购买了班课，可以退费吗？", L"可以，但是对于已经上过的内容或者购买了课程回放部分，不支持退费。"},
    {L"如果陌生学生购买了老师的班课，老师如何与学生取得联系？",
     L"学生购买班课后，系统会自动建立群聊信息，老师可以在群聊或通讯录中找到该学生。"},
    {L"老师可以邀请自己线下的学生来上自己的班课吗？",
     L"可以，老师可以在班课创建完成后，通过分享课程链接以微信或者朋友圈的形式邀请自己的线下学生"
     L"购买自己的班课。"},
    {L"创建班课后没有达到最低开课人数，可以取消吗？",
     L"可以，老师创建班课后，如果未达到开课最低人数，老师可以选择取消班课，也可以选择继续上课。"
     L"但如果老师选择取消班课，在正式取消之前，老师必须跟所有报班学生协商，并征得学生同意。如果"
     L"因为老师取消班课而造成的损失，老师需要自行承担。"},
    {L"创建的班课可以更改上课时间和课程数吗？",
     L"不可以。为了保证平台的质量和口碑，青枰阁不允许老师随意更改上课时间，如果因为老师个人原因"
     L"导致学生的损失，平台概不负责。"},
    {L"在上课过程中遇到了问题，该怎么办？", nullptr},  // the answer names the hotline
};

// The name becomes the object name, which is what the style sheets above select on.
QLabel* MakeLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

ClasscourseAboutItemFormEx::ClasscourseAboutItemFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ClasscourseAboutItemForm"));
  // The fixed size also serves as the list's row height. Of the 120, 13 go to the top margin, 4 to
  // the spacing and 80 to the answer, which leaves 23 for the question line.
  setFixedSize(560, 120);
  setStyleSheet(QString::fromLatin1(kItemStyle));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 13, 0, 0);
  column->setSpacing(4);
  auto* questionRow = new QHBoxLayout();
  questionRow->setSpacing(9);
  questionRow->addWidget(MakeLabel(QStringLiteral("Q"), "label_1", this));
  label_2 = MakeLabel(QString(), "label_2", this);
  questionRow->addWidget(label_2, 1);
  column->addLayout(questionRow);
  auto* answerRow = new QHBoxLayout();
  answerRow->setSpacing(9);
  answerRow->addWidget(MakeLabel(QStringLiteral("A"), "label_3", this), 0,
                       Qt::AlignLeft | Qt::AlignVCenter);
  label_4 = MakeLabel(QString(), "label_4", this);
  // The answer wraps inside a fixed 530 by 80 box and the row does not grow with it, so a longer
  // text needs a larger box and a taller item.
  label_4->setFixedSize(530, 80);
  label_4->setWordWrap(true);
  label_4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  answerRow->addWidget(label_4);
  answerRow->addStretch(1);
  column->addLayout(answerRow);
  column->addStretch(1);
}

void ClasscourseAboutItemFormEx::SetQuestionAndAnswer(const std::wstring& question,
                                                      const std::wstring& answer) {
  SetPlainText(label_2, QString::fromStdWString(question));
  SetPlainText(label_4, QString::fromStdWString(answer));
}

QString ClasscourseAboutItemFormEx::Question() const { return label_2->text(); }
QString ClasscourseAboutItemFormEx::Answer() const { return label_4->text(); }

ClasscourseAboutFormEx::ClasscourseAboutFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ClassCourseAboutForm"));
  setAttribute(Qt::WA_TranslucentBackground);
  // The height adds up as 50 for the title bar, 8 of margin and 280 for the list, leaving 15 for
  // the stretch at the bottom. Change the parts together.
  setFixedSize(600, 353);
  setStyleSheet(QString::fromLatin1(kDialogStyle));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame_main = new QFrame(this);
  frame_main->setObjectName(QStringLiteral("frame_main"));
  outer->addWidget(frame_main);
  auto* column = new QVBoxLayout(frame_main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* frame_top = new QFrame(frame_main);
  frame_top->setObjectName(QStringLiteral("frame_top"));
  frame_top->setFixedHeight(50);
  auto* top = new QHBoxLayout(frame_top);
  top->setContentsMargins(16, 15, 10, 15);
  top->addWidget(MakeLabel(QString::fromUtf8("关于班课"), "lb_title", frame_top));
  top->addStretch(1);
  btn_close = new QPushButton(QString::fromUtf8("✕"), frame_top);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  btn_close->setFixedSize(16, 16);
  btn_close->setCursor(Qt::PointingHandCursor);
  top->addWidget(btn_close);
  column->addWidget(frame_top);
  auto* listRow = new QHBoxLayout();
  listRow->setContentsMargins(16, 8, 0, 0);
  listWidget = new QListWidget(frame_main);
  listWidget->setObjectName(QStringLiteral("listWidget"));
  listWidget->setFixedSize(570, 280);
  // Together with NoSelection this keeps the list from taking keyboard focus or marking rows.
  listWidget->setFocusPolicy(Qt::NoFocus);
  listWidget->setSelectionMode(QAbstractItemView::NoSelection);
  listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows are 120 high in a 280 high list, so scrolling item by item would jump almost half a page
  // at a time.
  listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  listRow->addWidget(listWidget);
  listRow->addStretch(1);
  column->addLayout(listRow);
  column->addStretch(1);
  connect(btn_close, &QPushButton::clicked, this, &ClasscourseAboutFormEx::SlotOnClose);
  // Needs the finished button, so it comes after btn_close has been created.
  CloseOnEscape(this, btn_close);
  // Comes last because it writes into listWidget, which is null until it is created above.
  AddQuestions();
}

// Fills the list once, from the constructor. It does not clear first, so a second call would
// repeat the questions. The ten rows come to 1200 pixels, which is why the list scrolls.
void ClasscourseAboutFormEx::AddQuestions() {
  const std::wstring lastAnswer =
      std::wstring(L"老师在上课过程中遇到问题，可以联系专属课程顾问或者拨打平台官方客服热线") +
      ServiceTelText() + L"寻求帮助。";
  for (const QuestionAndAnswer& row : kQuestions) {
    // Created without a parent; setItemWidget below hands it to the list, which then owns it.
    auto* item = new ClasscourseAboutItemFormEx(nullptr);
    item->SetQuestionAndAnswer(row.question, row.answer ? std::wstring(row.answer) : lastAnswer);
    auto* entry = new QListWidgetItem();
    // The item has not been shown yet, but its fixed size is already in force, so size() gives 560
    // by 120. Without this hint the row would not get the height of its widget.
    entry->setSizeHint(item->size());
    listWidget->addItem(entry);
    // The entry must already be in the list, since the widget is attached to the entry's place in
    // it. Hence addItem comes first.
    listWidget->setItemWidget(entry, item);
  }
}

void ClasscourseAboutFormEx::SlotOnClose() {
  // Does nothing when the dialog has no parent. The dialog is not destroyed, so it can appear
  // again with its host.
  if (QWidget* host = parentWidget()) host->hide();
}
