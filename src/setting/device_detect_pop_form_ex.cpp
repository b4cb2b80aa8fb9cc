/*
 * Puts the device-check dialog into one frameless popup that is found again through the window
 * registry. ShowDeviceDetectPopForm either adapts the open popup and shows it again or makes,
 * initialises, shows and activates a new one. The constructor builds only the card and its title
 * bar; OnInitWindow styles them, adds the dialog and starts the detection. The close button, the
 * dialog's close signal and CloseDeviceDetectPopForm all end in SlotOnCloseWindow.
 */
#include "setting/device_detect_pop_form_ex.h"

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "setting/main_device_setting_form_ex.h"
#include "setting/setting_style.h"
#include "ui/close_on_escape.h"
#include "ui/style_paint.h"
#include "ui/text_fitting.h"
#include "ui/window_registry.h"
#include "ui/window_compositing.h"

namespace {

// Serves as both window class name and window id; the two getters and FindPopup must agree on it,
// or an open popup would not be found.
constexpr wchar_t kPopKey[] = L"DeviceDetectPopFormEx";

// Null when no window is registered under the key, and also when the window there is of another
// type.
DeviceDetectPopFormEx* FindPopup() {
  return dynamic_cast<DeviceDetectPopFormEx*>(
      WindowRegistry::GetInstance()->GetWindow(kPopKey, kPopKey));
}

}  // namespace

DeviceDetectPopFormEx::DeviceDetectPopFormEx(int in_lesson, int engine_type,
                                             std::function<void()> close_callback,
                                             QWidget* parent)
    : BaseWindow(parent),
      engine_type_(engine_type),
      in_lesson_(in_lesson),
      close_callback_(std::move(close_callback)) {
  InitSettingResources();
  // Its own window even when a lesson window is given as parent.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setObjectName(QStringLiteral("DeviceDetectPopForm"));
  resize(400, 300);
  auto* root = new QVBoxLayout(this);
  root->setObjectName(QStringLiteral("verticalLayout"));
  root->setSpacing(0);
  root->setContentsMargins(6, 4, 6, 24);

  fr_main_ = new QFrame(this);
  fr_main_->setObjectName(QStringLiteral("fr_main"));
  fr_main_->setFrameShape(QFrame::StyledPanel);
  fr_main_->setFrameShadow(QFrame::Raised);
  root->addWidget(fr_main_);
  auto* main_column = new QVBoxLayout(fr_main_);
  main_column->setObjectName(QStringLiteral("verticalLayout_2"));
  main_column->setSpacing(0);
  main_column->setContentsMargins(0, 0, 0, 0);

  wid_title_ = new QWidget(fr_main_);
  wid_title_->setObjectName(QStringLiteral("wid_title"));
  auto* title_row = new QHBoxLayout(wid_title_);
  title_row->setObjectName(QStringLiteral("horizontalLayout"));
  title_row->setSpacing(0);
  title_row->setContentsMargins(20, 0, 20, 0);
  lb_title_ = new QLabel(QStringLiteral("设备检测"), wid_title_);
  lb_title_->setObjectName(QStringLiteral("lb_title"));
  btn_close_ = new QPushButton(wid_title_);
  btn_close_->setObjectName(QStringLiteral("btn_close"));
  title_row->addWidget(lb_title_);
  title_row->addStretch();
  title_row->addWidget(btn_close_);
  main_column->addWidget(wid_title_);

  layout_detect_ = new QVBoxLayout;
  layout_detect_->setObjectName(QStringLiteral("layout_detect"));
  layout_detect_->setSpacing(0);
  layout_detect_->setContentsMargins(30, 24, 29, 50);
  main_column->addLayout(layout_detect_);
  main_column->addStretch();
}

DeviceDetectPopFormEx::~DeviceDetectPopFormEx() = default;

std::wstring DeviceDetectPopFormEx::GetWindowClassName() const { return kPopKey; }
std::wstring DeviceDetectPopFormEx::GetWindowId() const { return kPopKey; }

void DeviceDetectPopFormEx::OnInitWindow() {
  setWindowTitle(QStringLiteral("设备检测"));
  lb_title_->setText(QStringLiteral("设备检测"));
  ApplySettingStyleSheet(this);
  // A card in transparent margins that hold its shadow; where nothing composites the
  // window is cut to the card and the shadow goes.
  MakeTranslucentCardWindow(this, fr_main_, 4);
  SetDropShadowEffect(0, 2, 12, QColor(0, 0, 0, 20), fr_main_);

  wid_title_->setFixedSize(640, 40);
  btn_close_->setFixedSize(18, 18);
  btn_close_->setCursor(Qt::PointingHandCursor);
  // 652 is the 640 title bar plus the layout's 6 pixel margins on both sides; of the 522 in
  // height, 4 above and 24 below leave 494 for the card. This replaces the size set in the
  // constructor.
  setFixedSize(652, 522);

  // Until this line dialog_ is null, which is why the close slot and ShowDeviceDetectPopForm test
  // it before use. The popup is its parent and deletes it.
  dialog_ = new MainDeviceSettingFormEx(this, in_lesson_, engine_type_);
  dialog_->SetFrameObjectName("fr_10");
  layout_detect_->addWidget(dialog_);
  dialog_->SetPopupMode(true);

  SetStyledName(fr_main_, "fr_10");
  SetStyledName(lb_title_, "lb_text_6");
  SetStyledName(btn_close_, "btn_close_type_1");

  // Detection starts before the page test, as BaseDeviceDetect wants its engine acquired before
  // any other operation.
  dialog_->StartDetect();
  dialog_->RestartPageTest();

  connect(btn_close_, &QPushButton::clicked, this, &DeviceDetectPopFormEx::SlotOnCloseWindow);
  CloseOnEscape(this, btn_close_);
  connect(dialog_, &MainDeviceSettingFormEx::SignalCloseWindow, this,
          &DeviceDetectPopFormEx::SlotOnCloseWindow);
}

void DeviceDetectPopFormEx::SlotOnCloseWindow() {
  if (dialog_) dialog_->StopDeviceCheck();
  // A copy: the callback may close the lesson window, and this popup with it.
  const std::function<void()> callback = close_callback_;
  // An empty callback is allowed; calling an empty std::function would throw.
  if (callback) callback();
  close();
}

void ShowDeviceDetectPopForm(int in_lesson, int engine_type, std::function<void()> close_callback,
                             QWidget* parent) {
  if (DeviceDetectPopFormEx* open = FindPopup()) {
    MainDeviceSettingFormEx* dialog = open->dialog();
    if (dialog) {
      // Worked out before SetEngineType, because that call may change what the dialog reports.
      // Going from engine 0 to 1, or from lesson 1 to 2, gives true; a repeat with the same values
      // gives false and leaves the running page test alone.
      const bool rebuilt = dialog->engine_type() != engine_type || dialog->in_lesson() != in_lesson;
      // The popup's own in_lesson_ keeps its constructor value, so a popup made with 1 or 2 takes
      // this branch on each repeated show, whatever the engine.
      if (open->engine_type() != engine_type || open->in_lesson() != 0)
        dialog->SetEngineType(in_lesson, engine_type);
      dialog->StartDetect();
      // Pages made for another engine are idle: their lists must show.
      if (rebuilt) dialog->RestartPageTest();
    }
    // Showing an open popup again must not take the focus from the window in use. The attribute is
    // cleared right after, so that later shows activate normally.
    open->setAttribute(Qt::WA_ShowWithoutActivating);
    open->show();
    open->setAttribute(Qt::WA_ShowWithoutActivating, false);
    return;
  }
  auto* popup = new DeviceDetectPopFormEx(in_lesson, engine_type, std::move(close_callback), parent);
  popup->InitWindow();
  popup->show();
  popup->activateWindow();
}

void CloseDeviceDetectPopForm() {
  // Takes the same route as the close button, so the check is stopped and the callback runs here
  // too.
  if (DeviceDetectPopFormEx* open = FindPopup()) open->SlotOnCloseWindow();
}
