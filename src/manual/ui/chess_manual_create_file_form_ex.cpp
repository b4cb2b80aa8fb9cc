/*
 * Collects the name and the game choices of a new resource, sends them through
 * ChessManualController and acts on the new id. The mode given to the constructor decides which
 * rows are visible, what BuildExt writes and what follows a success. The path runs from
 * SlotClickConfirm through the controller's reply to SignalAddNewResourseId, which this form
 * connects to its own SlotAddNewResourseId. From there either the overlay is hidden or the web
 * editor takes this form's place in it.
 */
#include "manual/ui/chess_manual_create_file_form_ex.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <json/value.h>

#include "api/deployment.h"
#include "base/config_map.h"
#include "base/string_util.h"
#include "login/login_user_info.h"
#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/manual_resource.h"
#include "manual/ui/chess_manual_create_form_ex.h"
#include "manual/ui/manual_ui_util.h"
#include "ui/close_on_escape.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {
// Asked both when the choices are filled and when they are read back, so the two places must keep
// using the same test. A subject other than Go gets the chess choices.
bool IsGoTeacher() { return LoginUserInfo::GetInstance()->subjectId == kSubjectGo; }
}  // namespace

ChessManualCreateFileFormEx::ChessManualCreateFileFormEx(int64_t parentId, int mode,
                                                         QWidget* parent)
    : QWidget(parent), mode_(mode), parentId_(parentId) {
  ApplyManualStyleSheet(this);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  QFrame* frame = nullptr;
  QVBoxLayout* column = MakeManualCard(this, "fr_22", &frame);

  auto* fr_title = new QFrame(frame);
  fr_title->setObjectName(QStringLiteral("fr_412"));
  fr_title->setFixedHeight(kTitleHeight);
  auto* title_row = new QHBoxLayout(fr_title);
  // A margin of -1 leaves that side to the widget style; only the top is fixed here.
  title_row->setContentsMargins(-1, 18, -1, -1);
  lb_title_ = new QLabel(QStringLiteral("新建棋谱"), fr_title);
  lb_title_->setObjectName(QStringLiteral("lb_text_313"));
  title_row->addStretch();
  title_row->addWidget(lb_title_);
  title_row->addStretch();
  column->addWidget(fr_title);

  fr_custom_ = new QFrame(frame);
  fr_custom_->setObjectName(QStringLiteral("fr_3"));
  auto* custom_row = new QHBoxLayout(fr_custom_);
  custom_row->setContentsMargins(1, 1, 0, 0);
  auto* form = new QFormLayout();
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(12);
  form->setContentsMargins(48, 20, 48, 0);
  custom_row->addLayout(form);
  lb_name_ = new QLabel(QStringLiteral("棋谱名称"), fr_custom_);
  lb_name_->setFixedHeight(50);
  auto* fr_line_edit = new QFrame(fr_custom_);
  fr_line_edit->setObjectName(QStringLiteral("fr_25"));
  fr_line_edit->setFixedHeight(50);
  auto* edit_row = new QHBoxLayout(fr_line_edit);
  edit_row->setContentsMargins(10, -1, 10, -1);
  lineEdit_ = new QLineEdit(fr_line_edit);
  lineEdit_->setObjectName(QStringLiteral("le_102"));
  // The limit counts UTF-16 units, as QString does. The counter's "/10" is written out in its
  // texts, so a new limit must be changed there too.
  lineEdit_->setMaxLength(kMaxNameUnits);
  lb_input_count_ = new QLabel(QStringLiteral("0/10"), fr_line_edit);
  lb_input_count_->setObjectName(QStringLiteral("lb_text_423"));
  edit_row->addWidget(lineEdit_);
  edit_row->addWidget(lb_input_count_);
  form->addRow(lb_name_, fr_line_edit);
  lb_edu_type_ = new QLabel(QStringLiteral("棋谱类型"), fr_custom_);
  lb_edu_type_->setFixedHeight(50);
  com_edu_type_ = new QComboBox(fr_custom_);
  com_edu_type_->setObjectName(QStringLiteral("com_common"));
  com_edu_type_->setFixedHeight(50);
  form->addRow(lb_edu_type_, com_edu_type_);
  lb_custom_ = new QLabel(fr_custom_);
  lb_custom_->setFixedHeight(50);
  com_custom_ = new QComboBox(fr_custom_);
  com_custom_->setObjectName(QStringLiteral("com_common"));
  com_custom_->setFixedHeight(50);
  form->addRow(lb_custom_, com_custom_);
  column->addWidget(fr_custom_);

  auto* fr_button = new QFrame(frame);
  fr_button->setObjectName(QStringLiteral("fr_7"));
  fr_button->setFixedHeight(kButtonsHeight);
  btn_cancel_ = MakeManualButton(QStringLiteral("取消"), "btn_orange_type_401", 90, 36, fr_button);
  btn_confirm_ = MakeManualButton(QStringLiteral("确认"), "btn_orange_type_402", 90, 36, fr_button);
  QHBoxLayout* buttons = MakeManualButtonRow(btn_cancel_, btn_confirm_, 60);
  buttons->setContentsMargins(-1, 24, -1, -1);
  fr_button->setLayout(buttons);
  column->addWidget(fr_button);

  // The height for a manual's three rows: 334 - 50 - 84 leaves 200 for fr_custom_. It is set
  // before SetMode, which replaces it with a smaller one for a folder.
  FitHeight(334);
  connect(btn_cancel_, &QPushButton::clicked, this, &ChessManualCreateFileFormEx::SlotClickCancel);
  CloseOnEscape(this, btn_cancel_);
  connect(btn_confirm_, &QPushButton::clicked, this, &ChessManualCreateFileFormEx::SlotClickConfirm);
  connect(lineEdit_, &QLineEdit::textChanged, this, &ChessManualCreateFileFormEx::SlotTextChanged);
  connect(this, &ChessManualCreateFileFormEx::SignalAddNewResourseId, this,
          &ChessManualCreateFileFormEx::SlotAddNewResourseId);
  SetMode();
  // A folder's combo boxes stay empty; they are hidden and BuildExt does not read them.
  if (mode_ == kChessCreateManual) FillChoices();
}

ChessManualCreateFileFormEx::~ChessManualCreateFileFormEx() = default;

// Takes the height of the whole dialog and gives the middle part what the title and the buttons
// leave. fr_custom_ must exist before the first call.
void ChessManualCreateFileFormEx::FitHeight(int height) {
  setFixedSize(400, height);
  fr_custom_->setFixedHeight(height - kTitleHeight - kButtonsHeight);
}

void ChessManualCreateFileFormEx::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The name is what the teacher types first.
  lineEdit_->setFocus(Qt::OtherFocusReason);
}

// Adapts the finished widgets to the mode, so it runs after the constructor has built them. Any
// mode but the folder one keeps the three rows and the height already set.
void ChessManualCreateFileFormEx::SetMode() {
  if (mode_ == kChessCreateFolder) {
    lineEdit_->setPlaceholderText(QStringLiteral("请输入棋谱库名称"));
    lb_title_->setText(QStringLiteral("新建棋谱库"));
    lb_name_->setText(QStringLiteral("棋谱库名称:"));
    // The rows are hidden before the layout is measured below: a hidden widget adds no height of
    // its own to the size hint, so the dialog shrinks around the name row.
    for (QWidget* w : std::initializer_list<QWidget*>{lb_edu_type_, com_edu_type_, lb_custom_, com_custom_})
      w->hide();
    // The title, the name row with its margins, and the buttons.
    FitHeight(kTitleHeight + fr_custom_->layout()->sizeHint().height() + kButtonsHeight);
  } else {
    lineEdit_->setPlaceholderText(QStringLiteral("请输入棋谱名称"));
    lb_title_->setText(QStringLiteral("新建棋谱"));
  }
}

// The texts put in here are also the keys by which BuildExt recognises a choice. Rewording an
// entry in only one of the two places would silently send the fallback value.
void ChessManualCreateFileFormEx::FillChoices() {
  FillManualComboBox(com_edu_type_, {QStringLiteral("教学模式"), QStringLiteral("对弈模式")});
  if (IsGoTeacher()) {
    FillManualComboBox(com_custom_, {QStringLiteral("19路"), QStringLiteral("13路"), QStringLiteral("9路")});
    lb_custom_->setText(QStringLiteral("棋路选择"));
  } else {
    FillManualComboBox(com_custom_, {QStringLiteral("白方"), QStringLiteral("黑方")});
    lb_custom_->setText(QStringLiteral("棋子先行"));
  }
}

// Counts the raw text, spaces included, while SlotClickConfirm trims it: "ab" with a space after
// it shows 3/10 but is sent as two characters.
void ChessManualCreateFileFormEx::SlotTextChanged(const QString& text) {
  lb_input_count_->setText(QString::fromStdString(StringPrintf("%d/10", static_cast<int>(text.size()))));
}

// Reads the combo boxes by their text, not by their index. A folder has no choices and sends a
// null JSON value in styled form.
std::string ChessManualCreateFileFormEx::BuildExt() const {
  if (mode_ == kChessCreateFolder) return ManualStyledJson(Json::Value());
  Json::Value ext(Json::objectValue);
  ext["chess_edu_type"] = com_edu_type_->currentText() == QStringLiteral("教学模式") ? 0 : 1;
  if (IsGoTeacher()) {
    const QString road = com_custom_->currentText();
    // The numbers do not follow the order of the list: 19路 is its first entry but is sent as 2,
    // 13路 as 1, and 9路 or any other text as 0.
    ext["chess_road_type"] = road == QStringLiteral("13路") ? 1 : road == QStringLiteral("19路") ? 2 : 0;
  } else {
    ext["first_player"] = com_custom_->currentText() == QStringLiteral("白方") ? 0 : 1;
  }
  return ManualStyledJson(ext);
}

void ChessManualCreateFileFormEx::SlotClickConfirm() {
  // Trimmed first, so a name of nothing but spaces is refused like an empty one.
  const QString name = lineEdit_->text().trimmed();
  if (name.isEmpty()) {
    ShowToast(L"名称不能为空！", 3);
    return;
  }
  // The reply comes on the completion thread; the weak callback hands it to this
  // dialog's thread and drops it once the dialog is gone.
  auto reply = ToWeakCallback([this](int code, const std::wstring&, __int64 id, const std::string& title) {
    // Only a success goes on to SlotAddNewResourseId. On any other code nothing is emitted, so the
    // typed name and the choices stay as they are.
    if (code == 0) emit SignalAddNewResourseId(id, title);
  });
  // The mode doubles as the kind of resource to create. The name goes out as UTF-8, and BuildExt
  // is evaluated now, so later changes in the dialog do not affect this request.
  ChessManualController::GetInstance()->AddNewResource(
      mode_, name.toStdString(), parentId_,
      [reply](int code, const std::wstring& message, __int64 id, const std::string& title) {
        reply(code, message, id, title);
      },
      BuildExt(), "");
}

// Runs once the service has given the new resource its id. The title is the one from the reply,
// not the text in the edit field.
void ChessManualCreateFileFormEx::SlotAddNewResourseId(__int64 id, std::string title) {
  if (mode_ == kChessCreateFolder) {
    HideManualShadowForm();
    return;
  }
  // The manual exists by now; without the embedded browser it just cannot be opened for editing
  // here.
  if (!IsManualEditorAvailable()) {
    ShowMsgBoxWithCallback(L"CEF控件不支持！", nullptr, L"提示", L"确认", L"", 0, false);
    return;
  }
  // The subject picks the editor page, as it picked the choices. The id in the address ties the
  // page to the manual just created.
  const int32_t subject = LoginUserInfo::GetInstance()->subjectId;
  // A subject of neither game has no editor page of its own: the site's start page.
  const std::string url = subject == kSubjectGo      ? ManualEditorUrl(id, true)
                          : subject == kSubjectChess ? ManualEditorUrl(id, false)
                                                     : GetHostConfig(deployment::kHostKeyWeb);
  // Checked before the editor is made, so that none is created without a main window to show it
  // in.
  if (!ManualMainWindow()) return;
  ShowInManualShadowForm(new ChessManualCreateFormEx(QString::fromStdString(title).toStdWString(), url));
}

void ChessManualCreateFileFormEx::SlotClickCancel() { HideManualShadowForm(); }
