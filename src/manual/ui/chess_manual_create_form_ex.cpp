/*
 * Frames the web page of one manual and decides whether closing needs a question first. The
 * constructor builds the title bar and then calls LoadPage, which creates the browser view and
 * routes the page's calls to OnJsCallback. That method keeps saved_ up to date, and SlotClickClose
 * reads it to either close at once or ask. Both ways end in CloseEditor, which releases the view
 * and hides the overlay.
 */
#include "manual/ui/chess_manual_create_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/string_util.h"
#include "manual/ui/manual_ui_util.h"
#include "sdk/webview/q_cef_view.h"
#include "ui/close_on_escape.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"

ChessManualCreateFormEx::ChessManualCreateFormEx(const std::wstring& title,
                                                 const std::string& url, QWidget* parent)
    : QWidget(parent), url_(url), title_(title) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(772, 640);
  ApplyManualStyleSheet(this);

  auto* outer = new QVBoxLayout(this);
  outer->setObjectName(QStringLiteral("verticalLayout_4"));
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  frame_center_ = new QFrame(this);
  frame_center_->setFrameShape(QFrame::StyledPanel);
  frame_center_->setFrameShadow(QFrame::Raised);
  frame_center_->setObjectName(QStringLiteral("fr_24"));
  frame_center_->setFixedSize(772, 640);
  outer->addWidget(frame_center_);

  auto* center = new QVBoxLayout(frame_center_);
  center->setObjectName(QStringLiteral("verticalLayout_2"));
  center->setSpacing(0);
  center->setContentsMargins(0, 0, 0, 0);

  frame_title_ = new QFrame(frame_center_);
  frame_title_->setObjectName(QStringLiteral("fr_23"));
  frame_title_->setFixedSize(772, 50);
  auto* title_row = new QHBoxLayout(frame_title_);
  title_row->setSpacing(0);
  title_row->setContentsMargins(24, 0, 12, 0);
  lb_title_ = new QLabel(QStringLiteral("棋谱名称"), frame_title_);
  lb_title_->setObjectName(QStringLiteral("lb_text_411"));
  title_row->addWidget(lb_title_);
  title_row->addStretch();
  btn_close_ = MakeManualButton(QString(), "btn_close_type_450", 15, 15, frame_title_);
  title_row->addWidget(btn_close_);
  center->addWidget(frame_title_);

  page_layout_ = new QVBoxLayout();
  page_layout_->setObjectName(QStringLiteral("verticalLayout_3"));
  page_layout_->setContentsMargins(8, 0, 8, 8);
  center->addLayout(page_layout_);
  center->addStretch();

  connect(btn_close_, &QPushButton::clicked, this, &ChessManualCreateFormEx::SlotClickClose);
  CloseOnEscape(this, btn_close_);
  // Comes last because LoadPage writes to the title label and adds the view to page_layout_.
  LoadPage(title_, url_);
}

ChessManualCreateFormEx::~ChessManualCreateFormEx() = default;

// When the browser is unavailable or gives no view, view_ stays null and the window shows just its
// title bar, which can still be closed.
void ChessManualCreateFormEx::LoadPage(const std::wstring& title, const std::string& url) {
  SetPlainText(lb_title_, QString::fromStdWString(title));
  if (!IsManualEditorAvailable()) {
    ShowToast(L"CEF控件不支持！", 3);
    return;
  }
  view_ = QCefView::Create(QString::fromStdString(url), this);
  if (!view_) return;
  // The width is what the layout's side margins leave: 772 - 8 - 8 = 756.
  view_->setFixedSize(756, 584);
  page_layout_->addWidget(view_);
  // The page may call while the window is being torn down; the weak binding drops
  // such calls.
  auto handler = ToWeakCallback([this](const QString& method, const QString& arg) {
    OnJsCallback(method.toStdString(), arg.toStdString());
  });
  connect(view_, &QCefView::SignalOnJsCallback, this,
          [handler](const QString& method, const QString& arg) { handler(method, arg); });
}

void ChessManualCreateFormEx::OnJsCallback(const std::string& method, const std::string& arg) {
  if (method != "postChessSave") return;
  // An optional sign and the leading digits count (leading spaces skipped); a text
  // without digits reads as 0, that is, unsaved.
  int value = 0;
  // The result of the conversion is not needed, as value starts at 0: "1" marks the manual saved,
  // "0" or a text without digits marks it unsaved.
  StringToInt(arg, &value);
  saved_ = value > 0;
}

// saved_ starts out true, so a page that has reported nothing closes without a question. After a
// report of 0 the question comes, until a later report is above 0.
void ChessManualCreateFormEx::SlotClickClose() {
  if (saved_) {
    CloseEditor();
    return;
  }
  ShowMsgBoxWithCallback(L"棋谱尚未保存，是否退出？", ToWeakCallback([this](MsgBoxRet ret) {
                           if (ret == kMsgBoxOk) CloseEditor();
                         }),
                         L"提示", L"确定", L"取消", 0, false);
}

// Copes with a missing view, so it also serves a window whose page never loaded.
void ChessManualCreateFormEx::CloseEditor() {
  if (view_) {
    // The page goes with its view: nothing of it runs on once the editor is closed.
    page_layout_->removeWidget(view_);
    // Hidden at once but deleted only when control is back in the event loop, so the view is not
    // destroyed in the middle of one of its own calls. Clearing view_ keeps a second close from
    // touching it.
    view_->hide();
    view_->deleteLater();
    view_ = nullptr;
  }
  HideManualShadowForm();
}
