/*
 * Builds a fixed-size window that shows one web page beneath a loading cover. The constructor
 * creates the widgets and stores the URL, and OnInitWindow then sizes and styles them, adds the
 * cover and connects the buttons, so it needs the constructor's work done first. The first show
 * sends the stored URL through a queued signal to LoadUrl, which creates the view. The end of the
 * load, good or bad, takes the cover away. LoadUrl counts its calls and keeps an existing view, so
 * calling it again does not change the page.
 */
#include "setting/service_protocol_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/global_setting.h"
#include "sdk/webview/q_cef_view.h"
#include "setting/setting_style.h"
#include "ui/close_on_escape.h"
#include "ui/loading_page.h"
#include "ui/s_toast.h"
#include "ui/style_paint.h"
#include "ui/window_registry.h"

namespace {

constexpr int kWidth = 642;
constexpr int kHeight = 512;
// The stacked rows take 42 + 394 + 8 + 1 + 66 = 511 of the 512 pixels, so changing one row height
// means adjusting another.
constexpr int kContentHeight = 394;
// The loading cover begins at this height and is 512 - 40 = 472 high. The title bar is 42 high, so
// the cover overlaps its last 2 pixels and leaves the buttons reachable.
constexpr int kTitleBand = 40;

bool IsWebViewAvailable() { return IsGlobalSettingTrue(kSettingCefInitialized); }

// The object inside the view that reports the end of a page load, if the view's page
// has one (the browser's own view does; the notice shown without a browser does not).
QObject* FindLoadReporter(QWidget* view) {
  const auto reports = [](QObject* object) {
    // The signal is looked up by its text in the meta-object, so the reporter's class need not be
    // known here. The text must be in Qt's normalized form, and a missing signal gives -1.
    return object->metaObject()->indexOfSignal("loadFinished(bool)") >= 0;
  };
  if (reports(view)) return view;
  // The search goes through all descendants, not just direct children, and the first match wins.
  for (QObject* child : view->findChildren<QObject*>())
    if (reports(child)) return child;
  return nullptr;
}

}  // namespace

ServiceProtocolFormEx::ServiceProtocolFormEx(const QString& logo, const QString& url, bool defer,
                                             QWidget* parent)
    : BaseWindow(parent) {
  // Runs before SetLogo, because the logo path may name a compiled-in picture that can't be opened
  // until the resources are registered.
  InitSettingResources();
  BuildForm();
  SetLogo(logo);
  // The view is made by the first load, after the set-up: an immediate load would have
  // nothing to load into, so without deferral the URL also waits for the first show.
  (void)defer;
  deferred_url_ = url;
  // Queued, so the view is created from the event loop after showEvent has returned, not in the
  // middle of showing the window.
  connect(this, &ServiceProtocolFormEx::SignalToSetUrl, this, &ServiceProtocolFormEx::SlotSetUrl,
          Qt::QueuedConnection);
}

ServiceProtocolFormEx::~ServiceProtocolFormEx() {
  // Late load reports and queued loads must find nothing.
  ReleaseWeakFlag();
  // Deleting the cover here also removes it from the window's children, so the base destructor
  // does not delete it a second time. It is null if OnInitWindow never ran, which delete accepts.
  delete loading_;
  loading_ = nullptr;
}

// Stacks title bar, page area, separator, line and bottom row in one column without gaps. Fixed
// sizes and style names are left to OnInitWindow, which uses the pointers set here without
// checking them.
void ServiceProtocolFormEx::BuildForm() {
  setObjectName(QStringLiteral("ServiceProtocolForm"));
  auto* root = new QHBoxLayout(this);
  root->setObjectName(QStringLiteral("horizontalLayout_3"));
  root->setSpacing(0);
  root->setContentsMargins(0, 0, 0, 0);
  frame_main_ = NewSettingFrame(this, "frame_main");
  root->addWidget(frame_main_);
  auto* main_row = new QHBoxLayout(frame_main_);
  main_row->setObjectName(QStringLiteral("horizontalLayout_2"));
  main_row->setSpacing(0);
  main_row->setContentsMargins(0, 0, 0, 0);
  auto* layout_main = new QVBoxLayout;
  layout_main->setObjectName(QStringLiteral("layout_main"));
  layout_main->setSpacing(0);
  main_row->addLayout(layout_main);

  frame_top_ = NewSettingFrame(frame_main_, "frame_top", QFrame::StyledPanel);
  auto* top_row = new QHBoxLayout(frame_top_);
  top_row->setObjectName(QStringLiteral("horizontalLayout"));
  top_row->setContentsMargins(24, 0, 15, 0);
  label_logo_ = new QLabel(frame_top_);
  label_logo_->setObjectName(QStringLiteral("label_logo"));
  label_protocol_ = new QLabel(QStringLiteral("服务协议"), frame_top_);
  label_protocol_->setObjectName(QStringLiteral("label_protocol"));
  QFont font = label_protocol_->font();
  font.setPointSize(11);
  label_protocol_->setFont(font);
  btn_min_ = new QPushButton(frame_top_);
  btn_min_->setObjectName(QStringLiteral("btn_min"));
  btn_close_ = new QPushButton(frame_top_);
  btn_close_->setObjectName(QStringLiteral("btn_close"));
  top_row->addWidget(label_logo_);
  top_row->addWidget(label_protocol_);
  top_row->addStretch();
  top_row->addWidget(btn_min_);
  top_row->addWidget(btn_close_);
  layout_main->addWidget(frame_top_);

  frame_ = NewSettingFrame(frame_main_, "frame");
  // Stays empty until LoadUrl puts the web view into it.
  content_layout_ = new QVBoxLayout(frame_);
  content_layout_->setObjectName(QStringLiteral("verticalLayout_2"));
  content_layout_->setSpacing(0);
  content_layout_->setContentsMargins(0, 0, 0, 0);
  layout_main->addWidget(frame_);

  frame_seperator_ = NewSettingFrame(frame_main_, "frame_seperator");
  line_bottom_ = NewSettingFrame(frame_main_, "line_bottom", QFrame::HLine);
  line_bottom_->setFrameShadow(QFrame::Sunken);
  layout_main->addWidget(frame_seperator_);
  layout_main->addWidget(line_bottom_);

  frame_bottom_ = NewSettingFrame(frame_main_, "frame_bottom", QFrame::StyledPanel);
  auto* bottom_row = new QHBoxLayout(frame_bottom_);
  bottom_row->setObjectName(QStringLiteral("horizontalLayout_4"));
  bottom_row->setSpacing(0);
  bottom_row->setContentsMargins(0, 0, 0, 0);
  btn_agree_ = new QPushButton(QStringLiteral("同意"), frame_bottom_);
  btn_agree_->setObjectName(QStringLiteral("btn_agree"));
  // The equal stretches on both sides keep the button centred.
  bottom_row->addStretch();
  bottom_row->addWidget(btn_agree_);
  bottom_row->addStretch();
  layout_main->addWidget(frame_bottom_);
}

void ServiceProtocolFormEx::SetLogo(const QString& logo) {
  const QPixmap picture(logo);
  // A border image is stretched to the label's size, so the label takes the picture's own size
  // below to avoid distortion. An unreadable picture leaves the label's size to the layout.
  label_logo_->setStyleSheet(QStringLiteral("QLabel{border-image:url(%1)}").arg(logo));
  if (!picture.isNull()) label_logo_->setFixedSize(picture.size());
}

void ServiceProtocolFormEx::OnInitWindow() {
  setWindowTitle(QStringLiteral("服务协议"));
  ApplySettingStyleSheet(this);
  setFixedSize(kWidth, kHeight);
  frame_main_->setFixedSize(kWidth, kHeight);

  frame_bottom_->setFixedHeight(66);
  SetStyledName(frame_bottom_, "fr_7");
  SetStyledName(label_protocol_, "lb_text_7");
  frame_top_->setFixedHeight(42);
  frame_top_->setStyleSheet(QStringLiteral("QFrame{background:#fea000}"));
  btn_min_->setFixedSize(19, 15);
  SetStyledName(btn_min_, "btn_min_type_401");
  btn_close_->setFixedSize(19, 15);
  SetStyledName(btn_close_, "btn_close_type_401");
  btn_agree_->setFixedSize(110, 36);
  SetStyledName(btn_agree_, "btn_login_401");
  frame_seperator_->setFixedHeight(8);
  SetStyledName(frame_seperator_, "fr_seprator");
  line_bottom_->setFixedHeight(1);
  line_bottom_->setStyleSheet(QStringLiteral("QFrame{background:#ffffff}"));

  // The cover is a child of the window but in no layout, so it is placed by hand and raised above
  // the frames.
  loading_ = new LoadingPage(this);
  loading_->setFixedSize(kWidth, kHeight - kTitleBand);
  loading_->move(0, kTitleBand);
  loading_->setVisible(true);
  loading_->raise();

  ShowShadow();
  frame_->setFixedSize(kWidth, kContentHeight);

  connect(btn_min_, &QPushButton::clicked, this, &ServiceProtocolFormEx::SlotBtnMinClicked);
  connect(btn_close_, &QPushButton::clicked, this, &ServiceProtocolFormEx::SlotBtnCloseClicked);
  CloseOnEscape(this, btn_close_);
  connect(btn_agree_, &QPushButton::clicked, this, &ServiceProtocolFormEx::SlotBtnAgreeClicked);
}

void ServiceProtocolFormEx::showEvent(QShowEvent* event) {
  if (!deferred_url_.isEmpty()) {
    // The queued call carries its own copy of the URL, so clearing the member straight afterwards
    // is fine. The clearing makes this happen once: a later show, such as after hiding the window,
    // finds an empty string and loads nothing.
    emit SignalToSetUrl(deferred_url_);
    deferred_url_.clear();
  }
  BaseWindow::showEvent(event);
}

void ServiceProtocolFormEx::LoadUrl(const QString& url) {
  // Each call below the limit counts, even one that ends without a view. With kMaxLoads at 3, the
  // fourth call returns silently, without another toast.
  if (load_count_ >= kMaxLoads) return;
  ++load_count_;
  if (!IsWebViewAvailable()) {
    ShowToast(L"CEF控件不支持！", 3);
    return;
  }
  // The view shows one page for the window's life: a window that already has it keeps it.
  if (view_) return;
  url_ = url;
  // view_ is a QPointer and turns null by itself if the view is destroyed elsewhere, so the check
  // above never sees a dangling pointer.
  view_ = QCefView::Create(url, frame_);
  if (!view_) return;
  view_->setAutoFillBackground(false);
  view_->setFixedSize(kWidth, kContentHeight);
  content_layout_->addWidget(view_);
  view_->show();
  if (QObject* reporter = FindLoadReporter(view_)) {
    // The text-based connect is needed because the reporter is known only as a QObject.
    connect(reporter, SIGNAL(loadFinished(bool)), this, SLOT(SlotLoadFinished(bool)));
  } else {
    // A view without a page (no browser library) shows its notice at once.
    SlotLoadFinished(false);
  }
}

void ServiceProtocolFormEx::SlotSetUrl(QString url) { LoadUrl(url); }

// The result is ignored, so a failed load uncovers the content as well. The cover is checked
// because it does not exist before OnInitWindow.
void ServiceProtocolFormEx::SlotLoadFinished(bool) {
  if (loading_) loading_->ShowLoading(false, width(), height() - kTitleBand);
}

void ServiceProtocolFormEx::SlotBtnMinClicked() { showMinimized(); }
void ServiceProtocolFormEx::SlotBtnCloseClicked() { close(); }
// Does the same as the close button; this class neither stores nor signals the agreement.
void ServiceProtocolFormEx::SlotBtnAgreeClicked() { close(); }

ServiceProtocolFormEx* ShowServiceProtocolForm(const QString& logo, const QString& url,
                                               bool defer) {
  return ShowSingleWindow<ServiceProtocolFormEx>(L"ServiceProtocolWindow", logo, url, defer);
}
