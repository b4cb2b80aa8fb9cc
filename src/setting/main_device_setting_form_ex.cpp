/*
 * Hosts the microphone, speaker and camera pages behind three tabs and keeps the one detection
 * object they share. A tab click runs SlotChangeButtonStyle, which emits
 * SignalCheckedButtonChanged; SlotSwitchDeviceWidget then shows the page, stops the test of the
 * tab being left and starts the new one. The pages receive detect_ when they are built, so both
 * the destructor and SetEngineType delete the pages before it. The service number arrives later
 * through a signal and is kept in service_tel_ for pages built afterwards.
 */
#include "setting/main_device_setting_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMetaType>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "base/utf_util.h"
#include "setting/agora_micro_setting_form_ex.h"
#include "setting/audio_setting_form_ex.h"
#include "setting/base_device_detect.h"
#include "setting/client_contact_tel.h"
#include "setting/nim_micro_setting_form_ex.h"
#include "setting/setting_style.h"
#include "setting/video_setting_form_ex.h"
#include "ui/style_paint.h"

namespace {

// These are the tab numbers used in the signals and in current_index_. They equal the stack
// positions only while a microphone page sits at 0.
enum PageIndex { kPageMicro = 0, kPageSpeaker = 1, kPageCamera = 2 };

MainDeviceSettingFormEx::DetectFactory& Factory() {
  static MainDeviceSettingFormEx::DetectFactory factory;
  return factory;
}

BaseDeviceDetect* MakeDetect(int in_lesson, int engine_type) {
  // The two calls take their int arguments in opposite order, and the compiler cannot catch a
  // swap. An empty factory falls through to the real detection.
  if (Factory()) return Factory()(in_lesson, engine_type);
  return CreateDeviceDetect(engine_type, in_lesson);
}

QPushButton* NewTab(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QLatin1String(name));
  button->setFixedSize(193, 28);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

void MainDeviceSettingFormEx::SetDetectFactoryForTesting(DetectFactory factory) {
  Factory() = std::move(factory);
}

MainDeviceSettingFormEx::MainDeviceSettingFormEx(QWidget* parent, int in_lesson, int engine_type)
    : QWidget(parent), engine_type_(engine_type), in_lesson_(in_lesson) {
  // SignalSetTel carries a std::string, and Qt can queue one between threads only when the type is
  // registered.
  qRegisterMetaType<std::string>("std::string");
  InitSettingResources();
  BuildForm();
  // The pages take this pointer in their constructors, so it has to exist before BuildPages.
  // BuildForm comes earlier still, because it makes the stack that the pages go into.
  detect_ = MakeDetect(in_lesson_, engine_type_);
  BuildPages();
  ApplyPopupMode();

  connect(btn_micro_, &QPushButton::clicked, this, &MainDeviceSettingFormEx::SlotChangeButtonStyle);
  connect(btn_audio_, &QPushButton::clicked, this, &MainDeviceSettingFormEx::SlotChangeButtonStyle);
  connect(btn_vedio_, &QPushButton::clicked, this, &MainDeviceSettingFormEx::SlotChangeButtonStyle);
  connect(this, &MainDeviceSettingFormEx::SignalCheckedButtonChanged, this,
          &MainDeviceSettingFormEx::SlotSwitchDeviceWidget);
  connect(this, &MainDeviceSettingFormEx::SignalSetTel, this, &MainDeviceSettingFormEx::SlotSetTel);
  // Comes last so that SignalSetTel already has its slot; a number emitted earlier would be lost
  // and the pages would keep their default text.
  RequestServiceTel();
}

MainDeviceSettingFormEx::~MainDeviceSettingFormEx() {
  // Cuts off the service-number callback first, so that a late reply does not reach a
  // half-destroyed form.
  ReleaseWeakFlag();
  // The pages' backends hold the detection object: they go first, with the frame that
  // holds them (deleting it drops the stack before its pages, so no other page is shown
  // and styled while the owners above are being destroyed).
  delete fr_main_;
  fr_main_ = nullptr;
  agora_micro_page_ = nullptr;
  nim_micro_page_ = nullptr;
  audio_page_ = nullptr;
  video_page_ = nullptr;
  delete detect_;
  detect_ = nullptr;
}

void MainDeviceSettingFormEx::BuildForm() {
  setObjectName(QStringLiteral("MainDeviceSettingForm"));
  auto* root = new QVBoxLayout(this);
  root->setObjectName(QStringLiteral("verticalLayout"));
  root->setSpacing(0);
  root->setContentsMargins(0, 0, 0, 0);
  fr_main_ = new QFrame(this);
  fr_main_->setObjectName(QStringLiteral("fr_main"));
  fr_main_->setFrameShape(QFrame::StyledPanel);
  fr_main_->setFrameShadow(QFrame::Raised);
  root->addWidget(fr_main_);
  auto* main_row = new QHBoxLayout(fr_main_);
  main_row->setObjectName(QStringLiteral("horizontalLayout_4"));
  main_row->setSpacing(0);
  main_row->setContentsMargins(0, 0, 0, 0);
  layout_main_ = new QVBoxLayout;
  layout_main_->setObjectName(QStringLiteral("verticalLayout_2"));
  layout_main_->setSpacing(0);
  main_row->addLayout(layout_main_);

  fr_tab_ = new QFrame(fr_main_);
  fr_tab_->setObjectName(QStringLiteral("fr_tab"));
  fr_tab_->setFrameShape(QFrame::NoFrame);
  auto* tabs = new QHBoxLayout(fr_tab_);
  tabs->setObjectName(QStringLiteral("horizontalLayout_5"));
  tabs->setSpacing(0);
  tabs->setContentsMargins(0, 0, 0, 0);
  btn_micro_ = NewTab(fr_tab_, "btn_micro", "麦克风");
  btn_audio_ = NewTab(fr_tab_, "btn_audio", "耳机");
  btn_vedio_ = NewTab(fr_tab_, "btn_vedio", "摄像头");
  tabs->addStretch();
  tabs->addWidget(btn_micro_);
  tabs->addWidget(btn_audio_);
  tabs->addWidget(btn_vedio_);
  tabs->addStretch();
  fr_tab_->setFixedSize(578, 31);
  auto* tab_row = new QHBoxLayout;
  tab_row->setObjectName(QStringLiteral("horizontalLayout_2"));
  tab_row->setSpacing(0);
  auto* tab_inner = new QHBoxLayout;
  tab_inner->setObjectName(QStringLiteral("horizontalLayout"));
  tab_inner->setSpacing(0);
  tab_inner->addWidget(fr_tab_);
  tab_row->addLayout(tab_inner, 10);
  layout_main_->addLayout(tab_row);
  layout_main_->addSpacing(24);

  auto* pages_row = new QHBoxLayout;
  pages_row->setObjectName(QStringLiteral("horizontalLayout_3"));
  pages_row->setSpacing(0);
  auto* pages_inner = new QHBoxLayout;
  pages_inner->setObjectName(QStringLiteral("horizontalLayout_6"));
  pages_inner->setSpacing(0);
  layout_devices_ = new QVBoxLayout;
  layout_devices_->setObjectName(QStringLiteral("layout_devices"));
  layout_devices_->setSpacing(0);
  pages_inner->addStretch();
  pages_inner->addLayout(layout_devices_);
  pages_inner->addStretch();
  pages_row->addLayout(pages_inner, 10);
  layout_main_->addLayout(pages_row);
  layout_main_->addStretch();

  stack_ = new QStackedLayout;
  layout_devices_->addLayout(stack_);

  // This pointer, the button styles and the left variant of fr_tab_ must agree on the selected
  // tab, since SlotChangeButtonStyle restyles only the old button and the new one. "btn_text_3" is
  // the selected look, "btn_text_4" the other.
  current_tab_ = btn_micro_;
  SetStyledName(fr_tab_, "fr_detect_tab_left");
  SetStyledName(btn_micro_, "btn_text_3");
  SetStyledName(btn_audio_, "btn_text_4");
  SetStyledName(btn_vedio_, "btn_text_4");
}

// Engine 0 gets the Agora microphone page and engine 1 the NIM one, so at most one of the two
// pointers is set. With either, the stack holds microphone 0, speaker 1 and camera 2; with another
// engine type it holds speaker 0 and camera 1.
void MainDeviceSettingFormEx::BuildPages() {
  QWidget* host = fr_main_;
  if (engine_type_ == 0) {
    agora_micro_page_ = new AgoraMicroSettingFormEx(detect_, host);
    stack_->insertWidget(kPageMicro, agora_micro_page_);
    connect(agora_micro_page_, &AgoraMicroSettingFormEx::SignalCloseWindow, this,
            &MainDeviceSettingFormEx::SignalCloseWindow);
  } else if (engine_type_ == 1) {
    nim_micro_page_ = new NimMicroSettingFormEx(detect_, host);
    stack_->insertWidget(kPageMicro, nim_micro_page_);
    connect(nim_micro_page_, &NimMicroSettingFormEx::SignalCloseWindow, this,
            &MainDeviceSettingFormEx::SignalCloseWindow);
  }
  audio_page_ = new AudioSettingFormEx(detect_, host);
  stack_->addWidget(audio_page_);
  video_page_ = new VideoSettingFormEx(detect_, engine_type_, host);
  stack_->addWidget(video_page_);
  connect(audio_page_, &AudioSettingFormEx::SignalCloseWindow, this,
          &MainDeviceSettingFormEx::SignalCloseWindow);
  connect(video_page_, &VideoSettingFormEx::SignalCloseWindow, this,
          &MainDeviceSettingFormEx::SignalCloseWindow);
  // Empty on the first build. After an engine change the number may already be known and is not
  // requested again, so the new pages get it here.
  if (!service_tel_.empty()) {
    if (agora_micro_page_) agora_micro_page_->SetServiceTel(service_tel_);
    if (nim_micro_page_) nim_micro_page_->SetServiceTel(service_tel_);
    audio_page_->SetServiceTel(service_tel_);
    video_page_->SetServiceTel(service_tel_);
  }
  // Without a microphone page (unknown engine) the indexes would shift: the stack's index
  // is looked up by widget wherever a page is shown.
  QWidget* shown = nullptr;
  if (current_index_ == kPageSpeaker) shown = audio_page_;
  else if (current_index_ == kPageCamera) shown = video_page_;
  else shown = agora_micro_page_ ? static_cast<QWidget*>(agora_micro_page_) : nim_micro_page_;
  // For an unknown engine with the microphone tab current, shown is null and the stack stays on
  // the speaker page, the first one inserted.
  if (shown) stack_->setCurrentWidget(shown);
}

// Has to run while detect_ is still alive. The pointers are cleared because the other methods test
// them for null to see which pages exist.
void MainDeviceSettingFormEx::DestroyPages() {
  for (QWidget* page : std::initializer_list<QWidget*>{agora_micro_page_, nim_micro_page_,
                                                       audio_page_, video_page_}) {
    if (!page) continue;
    // removeWidget only takes the page out of the layout; the widget itself lives on until the
    // delete.
    stack_->removeWidget(page);
    delete page;
  }
  agora_micro_page_ = nullptr;
  nim_micro_page_ = nullptr;
  audio_page_ = nullptr;
  video_page_ = nullptr;
}

QPushButton* MainDeviceSettingFormEx::tab_button(int index) const {
  switch (index) {
    case kPageMicro: return btn_micro_;
    case kPageSpeaker: return btn_audio_;
    case kPageCamera: return btn_vedio_;
    default: return nullptr;
  }
}

void MainDeviceSettingFormEx::StartDetect() {
  if (detect_) detect_->StartDetect();
}

// An index without a page, such as the microphone under an unknown engine, does nothing, so
// callers need not check first.
void MainDeviceSettingFormEx::StopPage(int index) {
  switch (index) {
    case kPageSpeaker:
      if (audio_page_) audio_page_->StopTest();
      break;
    case kPageCamera:
      if (video_page_) video_page_->StopTest();
      break;
    case kPageMicro:
      if (agora_micro_page_)
        agora_micro_page_->StopTest();
      else if (nim_micro_page_)
        nim_micro_page_->StopTest();
      break;
    default:
      break;
  }
}

void MainDeviceSettingFormEx::StartPage(int index) {
  switch (index) {
    case kPageSpeaker:
      if (audio_page_) audio_page_->StartTest(false);
      break;
    case kPageCamera:
      if (video_page_) video_page_->StartTest(false);
      break;
    case kPageMicro:
      if (agora_micro_page_)
        agora_micro_page_->StartTest(false);
      else if (nim_micro_page_)
        nim_micro_page_->StartTest(false);
      break;
    default:
      break;
  }
}

// The old page stops before the new one starts, so that their tests do not overlap on the shared
// detection. Going from microphone to camera gives previous 0 and current 2, hence StopPage(0) and
// then StartPage(2). A previous index of -1 stands for no earlier tab, and the page the stack
// shows is stopped instead.
void MainDeviceSettingFormEx::RestartPageTest() {
  StopPage(previous_index_ == -1 ? stack_->currentIndex() : previous_index_);
  StartPage(current_index_);
}

void MainDeviceSettingFormEx::StopDeviceCheck() {
  // The pages end only what the check itself holds (its microphone test, its camera
  // picture, its test sound); during a lesson the lesson's devices stay as they are.
  if (agora_micro_page_) agora_micro_page_->StopTest();
  if (nim_micro_page_) nim_micro_page_->StopTest();
  if (audio_page_) audio_page_->StopTest();
  if (video_page_) video_page_->StopTest();
  if (in_lesson_ != 0) return;
  if (detect_) detect_->StopDetect();
}

// The order matters: the pages go first, then the detection they point to, then new pages are
// built on the new object. The selected tab survives because BuildPages reads current_index_.
// StartDetect and RestartPageTest are not called here, so a caller that wants the check running
// calls them afterwards.
void MainDeviceSettingFormEx::SetEngineType(int in_lesson, int engine_type) {
  // The same engine at the same place keeps its detection and its pages.
  if (engine_type == engine_type_ && in_lesson == in_lesson_ && detect_) return;
  DestroyPages();
  delete detect_;
  engine_type_ = engine_type;
  in_lesson_ = in_lesson;
  detect_ = MakeDetect(in_lesson_, engine_type_);
  // With both indexes equal, the next RestartPageTest stops and starts the page of the same tab,
  // not one left before the change.
  previous_index_ = current_index_;
  BuildPages();
  ApplyPopupMode();
}

void MainDeviceSettingFormEx::SetFrameObjectName(const std::string& name) {
  SetStyledName(fr_main_, name.c_str());
}

void MainDeviceSettingFormEx::SetPopupMode(bool popup) {
  popup_ = popup;
  ApplyPopupMode();
}

// Popup use shows the OK button and the service number with no margins; embedded use hides both
// and puts margins around the pages. The mode is held in popup_, not in the pages, so this has to
// run again after each BuildPages.
void MainDeviceSettingFormEx::ApplyPopupMode() {
  if (popup_) {
    layout_devices_->setContentsMargins(0, 0, 0, 0);
    fr_main_->layout()->setContentsMargins(0, 0, 0, 0);
  } else {
    layout_devices_->setContentsMargins(6, 4, 6, 8);
  }
  const bool hide = !popup_;
  if (audio_page_) audio_page_->HideOkAndService(hide);
  if (video_page_) video_page_->HideOkAndService(hide);
  if (nim_micro_page_) nim_micro_page_->HideOkAndService(hide);
  if (agora_micro_page_) agora_micro_page_->HideOkAndService(hide);
}

// A failed request changes nothing, and the pages keep the text they have. The number goes through
// a signal instead of a direct call, so that the slot runs on the form's own thread whichever
// thread the reply uses.
void MainDeviceSettingFormEx::RequestServiceTel() {
  RequestClientContactTel(ToWeakCallback([this](int code, std::wstring, std::string tel,
                                                std::string) {
    if (code == 0) emit SignalSetTel(tel);
  }));
}

std::wstring MainDeviceSettingFormEx::ServiceTelText(const std::string& tel) {
  return L"客服：" + UTF8ToUTF16(FormatServiceTel(tel));
}

void MainDeviceSettingFormEx::SlotSetTel(std::string tel) {
  // An empty number would replace the current text with a bare prefix.
  if (tel.empty()) return;
  service_tel_ = ServiceTelText(tel);
  if (agora_micro_page_) agora_micro_page_->SetServiceTel(service_tel_);
  if (nim_micro_page_) nim_micro_page_->SetServiceTel(service_tel_);
  if (audio_page_) audio_page_->SetServiceTel(service_tel_);
  if (video_page_) video_page_->SetServiceTel(service_tel_);
}

// Relies on sender(), so it works only as a slot of the tab buttons; called directly, it returns
// without effect. A click on the current tab is ignored too, which keeps a running test from being
// restarted.
void MainDeviceSettingFormEx::SlotChangeButtonStyle() {
  auto* sender_button = qobject_cast<QPushButton*>(sender());
  if (!sender_button || sender_button == current_tab_) return;
  SetStyledName(current_tab_, "btn_text_4");
  current_tab_ = sender_button;
  SetStyledName(current_tab_, "btn_text_3");
  if (sender_button == btn_micro_) {
    SetStyledName(fr_tab_, "fr_detect_tab_left");
    emit SignalCheckedButtonChanged(kPageMicro);
  } else if (sender_button == btn_audio_) {
    SetStyledName(fr_tab_, "fr_detect_tab_center");
    emit SignalCheckedButtonChanged(kPageSpeaker);
  } else if (sender_button == btn_vedio_) {
    SetStyledName(fr_tab_, "fr_detect_tab_right");
    emit SignalCheckedButtonChanged(kPageCamera);
  }
}

// The old index is saved before it is overwritten, because RestartPageTest needs both. If the tab
// has no page, the stack stays as it is, but the old test is still stopped.
void MainDeviceSettingFormEx::SlotSwitchDeviceWidget(int index) {
  previous_index_ = current_index_;
  current_index_ = index;
  QWidget* page = nullptr;
  if (index == kPageSpeaker) page = audio_page_;
  else if (index == kPageCamera) page = video_page_;
  else if (index == kPageMicro)
    page = agora_micro_page_ ? static_cast<QWidget*>(agora_micro_page_) : nim_micro_page_;
  if (page) stack_->setCurrentWidget(page);
  RestartPageTest();
}
