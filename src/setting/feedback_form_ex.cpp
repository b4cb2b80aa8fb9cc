/*
 * Collects a suggestion or an issue report and posts it to the feedback service. The constructor
 * only builds the widgets; OnInitWindow styles them and connects the signals, so it has to run
 * before the buttons or the length limit do anything. A send goes from the button slot through
 * SendFeedback to the HTTP thread, whose callback emits SignalSendResult and so brings the outcome
 * back to the UI thread. SendFeedback does not depend on the window and can be called without one.
 */
#include "setting/feedback_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <json/value.h>

#include "api/api_caller.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "setting/setting_style.h"
#include "ui/close_on_escape.h"
#include "ui/msg_box.h"
#include "ui/style_paint.h"
#include "ui/window_registry.h"
#include "ui/window_compositing.h"

namespace {

constexpr char kFeedbackPath[] = "/rate/external/add-meeting";

// The editors lose their own borders in OnInitWindow and the frame around them draws the box, so
// these 5 px strips keep the text off that border.
QWidget* NewSpace(QWidget* parent, const char* name) {
  auto* space = new QWidget(parent);
  space->setObjectName(QLatin1String(name));
  space->setFixedWidth(5);
  return space;
}

// The ok flag of a reply: a boolean as it is, a number when not 0; anything else
// (missing, null, text, records) reads false.
bool ReadOkFlag(const Json::Value& data) {
  if (data.isBool()) return data.asBool();
  // The unsigned read comes first because asInt64 throws on values above the signed 64-bit range;
  // what is left for asInt64 is negative.
  if (data.isIntegral()) return data.isUInt64() ? data.asUInt64() != 0 : data.asInt64() != 0;
  if (data.isDouble()) return data.asDouble() != 0.0;
  return false;
}

}  // namespace

QString CutToUtf16Units(const QString& text, int max_units) {
  if (max_units < 0) max_units = 0;
  if (text.size() <= max_units) return text;
  int end = max_units;
  // A high surrogate in the last kept place has its low half just beyond the cut, so it goes too.
  // With max_units 100 and a pair at indexes 99 and 100, end drops to 99 and the result has 99
  // units. An end of 0 skips the test, which would otherwise read index -1.
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

FeedbackFormEx::FeedbackFormEx(QWidget* parent) : BaseWindow(parent) {
  BuildForm();
}

FeedbackFormEx::~FeedbackFormEx() = default;

// Sets all the widget members, so the accessors return real widgets as soon as the constructor
// ends. Layouts made without a parent are taken over by the addLayout call that inserts them.
void FeedbackFormEx::BuildForm() {
  setObjectName(QStringLiteral("FeedbackForm"));
  auto* root = new QVBoxLayout(this);
  root->setObjectName(QStringLiteral("verticalLayout"));
  root->setSpacing(0);
  root->setContentsMargins(0, 0, 0, 0);
  frame_main_ = NewSettingFrame(this, "frame_main");
  root->addWidget(frame_main_);
  auto* main_row = new QHBoxLayout(frame_main_);
  main_row->setObjectName(QStringLiteral("horizontalLayout_4"));
  main_row->setSpacing(0);
  main_row->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout;
  column->setObjectName(QStringLiteral("verticalLayout_main"));
  column->setSpacing(0);
  main_row->addLayout(column);

  // Head.
  frame_top_ = NewSettingFrame(frame_main_, "frame_top", QFrame::StyledPanel);
  auto* top_row = new QHBoxLayout(frame_top_);
  top_row->setObjectName(QStringLiteral("horizontalLayout"));
  top_row->setContentsMargins(15, 0, 0, 0);
  label_title_ = new QLabel(QStringLiteral("意见反馈"), frame_top_);
  label_title_->setObjectName(QStringLiteral("label_title"));
  top_row->addWidget(label_title_);
  top_row->addStretch();
  column->addWidget(frame_top_);

  // Body.
  frame_middle_ = NewSettingFrame(frame_main_, "frame_middle");
  auto* middle = new QVBoxLayout(frame_middle_);
  middle->setObjectName(QStringLiteral("verticalLayout_4"));
  middle->setSpacing(0);
  middle->setContentsMargins(0, 0, 0, 0);
  line_top_ = NewSettingFrame(frame_middle_, "line_top", QFrame::HLine);
  line_top_->setFrameShadow(QFrame::Sunken);
  middle->addWidget(line_top_);
  auto* fields = new QVBoxLayout;
  fields->setObjectName(QStringLiteral("verticalLayout_2"));
  fields->setSpacing(15);
  fields->setContentsMargins(25, 15, 25, 20);
  middle->addLayout(fields);

  auto* type_column = new QVBoxLayout;
  type_column->setObjectName(QStringLiteral("verticalLayout_type"));
  type_column->setSpacing(4);
  label_type_ = new QLabel(QStringLiteral("请选择反馈类型"), frame_middle_);
  label_type_->setObjectName(QStringLiteral("label_type"));
  type_column->addWidget(label_type_);
  auto* frame_type = NewSettingFrame(frame_middle_, "frame_type");
  auto* type_row = new QHBoxLayout(frame_type);
  type_row->setObjectName(QStringLiteral("horizontalLayout_3"));
  type_row->setSpacing(22);
  type_row->setContentsMargins(0, 0, 0, 0);
  // Same parent: the two buttons exclude each other.
  rdbtn_suggestion_ = new QRadioButton(QStringLiteral("产品建议"), frame_type);
  rdbtn_issue_ = new QRadioButton(QStringLiteral("问题反馈"), frame_type);
  // One of the two is checked from the start, so SlotBtnSendClicked need only test the other.
  rdbtn_issue_->setChecked(true);
  type_row->addWidget(rdbtn_suggestion_);
  type_row->addWidget(rdbtn_issue_);
  type_row->addStretch();
  type_column->addWidget(frame_type);
  fields->addLayout(type_column);

  frame_content_ = NewSettingFrame(frame_middle_, "frame_content", QFrame::StyledPanel);
  auto* content_row = new QHBoxLayout(frame_content_);
  content_row->setObjectName(QStringLiteral("horizontalLayout_6"));
  content_row->setSpacing(0);
  content_row->setContentsMargins(0, 0, 0, 0);
  widget_leftSpaceForContent_ = NewSpace(frame_content_, "widget_leftSpaceForContent");
  textEdit_content_ = new QTextEdit(frame_content_);
  textEdit_content_->setObjectName(QStringLiteral("textEdit_content"));
  textEdit_content_->setPlaceholderText(QStringLiteral("最多1000字"));
  widget_rightSpaceForContent_ = NewSpace(frame_content_, "widget_rightSpaceForContent");
  content_row->addWidget(widget_leftSpaceForContent_);
  content_row->addWidget(textEdit_content_);
  content_row->addWidget(widget_rightSpaceForContent_);
  fields->addWidget(frame_content_);

  frame_contact_ = NewSettingFrame(frame_middle_, "frame_contact", QFrame::StyledPanel);
  auto* contact_row = new QHBoxLayout(frame_contact_);
  contact_row->setObjectName(QStringLiteral("horizontalLayout_5"));
  contact_row->setSpacing(0);
  contact_row->setContentsMargins(0, 0, 0, 0);
  widget_leftSpaceForContact_ = NewSpace(frame_contact_, "widget_leftSpaceForContact");
  lineEdit_contact_ = new QLineEdit(frame_contact_);
  lineEdit_contact_->setObjectName(QStringLiteral("lineEdit_contact"));
  lineEdit_contact_->setPlaceholderText(QStringLiteral("你的联系方式(手机/QQ/邮箱), 可不填"));
  widget_rightSpaceForContact_ = NewSpace(frame_contact_, "widget_rightSpaceForContact");
  contact_row->addWidget(widget_leftSpaceForContact_);
  contact_row->addWidget(lineEdit_contact_);
  contact_row->addWidget(widget_rightSpaceForContact_);
  fields->addWidget(frame_contact_);

  line_bottom_ = NewSettingFrame(frame_middle_, "line_bottom", QFrame::HLine);
  line_bottom_->setFrameShadow(QFrame::Sunken);
  middle->addWidget(line_bottom_);
  column->addWidget(frame_middle_);

  // Foot: Cancel and Send centred.
  frame_bottom_ = NewSettingFrame(frame_main_, "frame_bottom", QFrame::StyledPanel);
  auto* bottom_row = new QHBoxLayout(frame_bottom_);
  bottom_row->setObjectName(QStringLiteral("horizontalLayout_2"));
  bottom_row->setSpacing(32);
  bottom_row->setContentsMargins(0, 0, 0, 0);
  btn_cancel_ = new QPushButton(QStringLiteral("取消"), frame_bottom_);
  btn_send_ = new QPushButton(QStringLiteral("发送"), frame_bottom_);
  bottom_row->addStretch();
  bottom_row->addWidget(btn_cancel_);
  bottom_row->addWidget(btn_send_);
  bottom_row->addStretch();
  column->addWidget(frame_bottom_);
}

// Meant to run once per window: a second run would repeat each connect below, and one click on
// Send would then call its slot twice.
void FeedbackFormEx::OnInitWindow() {
  setWindowTitle(QStringLiteral("意见反馈"));
  MakeTranslucentCardWindow(this, frame_main_, 4);
  ApplySettingStyleSheet(this);
  // Appends to the sheet read back from the window, because setStyleSheet replaces the whole text.
  // Both %1 marks take the single argument, giving 4px for each top corner.
  setStyleSheet(styleSheet() +
                QStringLiteral("QFrame{border-top-left-radius:%1px;border-top-right-radius:%1px;}")
                    .arg(4));

  // The window and its card share one fixed size. With 56 px for the head and 68 px for the foot,
  // 442 - 56 - 68 leaves 318 px for the body, so a change to either height is paid for by the text
  // box.
  setFixedSize(362, 442);
  frame_main_->setFixedSize(362, 442);
  frame_main_->setStyleSheet(QStringLiteral("QFrame{background:#ebebeb}"));
  frame_top_->setFixedHeight(56);
  label_title_->setStyleSheet(QStringLiteral(
      "QLabel{font-family:\"Microsoft Yahei\";font-size:14px;font-weight:bold;color:#666666;}"));
  label_type_->setStyleSheet(QStringLiteral("QLabel{font-size:13px;color:#999999;}"));
  SetStyledName(rdbtn_suggestion_, "radio_500");
  SetStyledName(rdbtn_issue_, "radio_500");
  frame_middle_->setStyleSheet(QStringLiteral("QFrame{background:#ffffff}"));
  // The #frame_content selector holds the border to this one frame. QTextEdit is itself a QFrame,
  // so a plain QFrame rule would reach the editor inside as well.
  frame_content_->setStyleSheet(QStringLiteral(
      "QFrame#frame_content{background-color:#ffffff;border:1px;border-radius:3px;"
      "border-style:solid;border-color:#cccccc;}"));
  textEdit_content_->setStyleSheet(QStringLiteral("QTextEdit{border:none;}"));
  frame_contact_->setFixedHeight(32);
  frame_contact_->setStyleSheet(QStringLiteral(
      "QFrame#frame_contact{background-color:#ffffff;border:1px;border-radius:3px;"
      "border-style:solid;border-color:#cccccc;}"));
  lineEdit_contact_->setStyleSheet(QStringLiteral("QLineEdit{border:none;}"));
  frame_bottom_->setFixedHeight(68);
  btn_cancel_->setFixedSize(122, 28);
  SetStyledName(btn_cancel_, "btn_cancel");
  btn_send_->setFixedSize(122, 28);
  SetStyledName(btn_send_, "btn_ok");
  const QString line_style = QStringLiteral(
      "QFrame{background-color:#cccccc;border-style:solid;border-color:#cccccc;}");
  for (QFrame* line : {line_top_, line_bottom_}) {
    line->setFixedHeight(1);
    line->setStyleSheet(line_style);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{rdbtn_suggestion_, rdbtn_issue_, btn_cancel_,
                                                    btn_send_})
    w->setCursor(Qt::PointingHandCursor);

  // Pasted text loses its formatting on entry, in line with the send path, which takes
  // toPlainText().
  textEdit_content_->setAcceptRichText(false);
  for (QWidget* w : std::initializer_list<QWidget*>{lineEdit_contact_, textEdit_content_,
                                                    line_bottom_})
    w->setContextMenuPolicy(Qt::NoContextMenu);

  ShowShadow();

  connect(btn_cancel_, &QPushButton::clicked, this, &FeedbackFormEx::SlotBtnCancelClicked);
  CloseOnEscape(this, btn_cancel_);
  connect(btn_send_, &QPushButton::clicked, this, &FeedbackFormEx::SlotBtnSendClicked);
  connect(textEdit_content_, &QTextEdit::textChanged, this,
          &FeedbackFormEx::SlotTextEditContentChanged);
  // The signal is emitted on the HTTP thread while the window lives on the UI thread, so Qt queues
  // the call and SlotSendResult may touch widgets.
  connect(this, &FeedbackFormEx::SignalSendResult, this, &FeedbackFormEx::SlotSendResult);
}

// Left empty so that the base class paints nothing on the window itself; the visible surface is
// frame_main_ and its children.
void FeedbackFormEx::paintEvent(QPaintEvent*) {}

void FeedbackFormEx::SlotBtnCancelClicked() { close(); }

void FeedbackFormEx::SlotTextEditContentChanged() {
  const QString text = textEdit_content_->toPlainText();
  if (text.size() <= kMaxContentUnits) return;
  // This emits textChanged again, but the nested call finds a text within the limit and returns at
  // once, so there is no loop. A paste that brings the text to 130 units leaves the first 100,
  // wherever it was inserted.
  textEdit_content_->setPlainText(CutToUtf16Units(text, kMaxContentUnits));
  // setPlainText puts the cursor back at the start; without this the next key typed would land
  // before the text.
  textEdit_content_->moveCursor(QTextCursor::End);
}

void FeedbackFormEx::SlotBtnSendClicked() {
  const int type = rdbtn_suggestion_->isChecked() ? 0 : 1;
  const QString content = textEdit_content_->toPlainText();
  if (content.isEmpty()) {
    ShowMsgBoxWithCallback(L"请提出您的宝贵意见或建议再提交信息哦~", nullptr, L"提示", L"", L"",
                           0, false);
    return;
  }
  // One request at a time; the button comes back when the reply failed.
  btn_send_->setEnabled(false);
  // The callback is tied to this window because the reply may come after the window is gone. It
  // runs off the UI thread, so it touches no widget and only emits. The ok flag is not passed on:
  // code 0 alone counts as sent.
  SendFeedback(type, content.toStdWString(), lineEdit_contact_->text().toStdString(),
               ToWeakCallback([this](int code, std::wstring msg, bool) {
                 emit SignalSendResult(code, QString::fromStdWString(msg));
               }));
}

// Any code other than 0 is a failure, including the -1 that SendFeedback sets for an unreadable
// reply. The button is then enabled again for another try; after a success it stays disabled while
// the window closes.
void FeedbackFormEx::SlotSendResult(int code, QString msg) {
  if (code != 0) {
    btn_send_->setEnabled(true);
    ShowMsgBox(msg.isEmpty() ? L"反馈发送失败，请稍后再试" : msg.toStdWString(), L"提示", 3);
    return;
  }
  ShowMsgBox(L"感谢您提出的宝贵意见~", L"提示", 3);
  close();
}

FeedbackFormEx* ShowFeedbackForm() { return ShowSingleWindow<FeedbackFormEx>(L"FeedbackWindow"); }

void SendFeedback(int type, const std::wstring& content, const std::string& contact,
                  const FeedbackCallback& callback) {
  ApiCaller caller;
  ApiParams params;
  params["feedbackType"] = IntToString(type);
  params["msg"] = UTF16ToUTF8(content);
  params["tel"] = contact;
  // The reply comes in after this function has returned, so the lambda captures the callback by
  // value; a reference could dangle by then.
  caller.AsyncPost(kFeedbackPath, params,
                   [callback](ApiResult result) {
                     int code = result.GetCode();
                     std::string msg = result.GetMsg();
                     // An unsuccessful result can still carry code 0, which callers read as
                     // success. Such a result becomes -1, with kApiMsgNoResponse if it has no
                     // message; a message that is present is kept, and a nonzero code passes
                     // through as it came.
                     if (!result.IsSuccess() && code == 0) {
                       // No reply that could be read: a failure, never a success.
                       code = -1;
                       if (msg.empty()) msg = kApiMsgNoResponse;
                     }
                     // Code 0 with data false gives the callback code 0 and ok false, so a caller
                     // that cares about the flag has to test both.
                     const bool ok = code == 0 && ReadOkFlag(result.GetData());
                     if (callback) callback(code, UTF8ToUTF16(msg), ok);
                   },
                   false);
}
