/*
 * Builds a frameless tool bar widget and turns its clicks into lesson commands and a Qt signal.
 * The constructor sets up the generated form, then InitForm groups the radio buttons, styles the
 * controls from resource pictures and connects the clicks to the three slots. Each slot sends
 * through the CommandManager singleton and emits SignalDrawOperateType, whose number tells a
 * listener which tool was used. The selected colour is held in the radio buttons alone, so the
 * colour slot reads it back from them.
 */
#include "courseware/o2o_toolbar_form_ex.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "command/command_manager.h"
#include "courseware/courseware_panel_resources.h"
#include "ui_o2o_toolbar_form.h"

namespace {

// Lesson commands of the teacher's whiteboard tools.
constexpr int kCommandPenColour = 4;
constexpr int kCommandUndo = 16;
constexpr int kCommandClean = 18;

QString Picture(const char* name) {
  return QStringLiteral(":/white_board/images/class_online/white_board/") + QLatin1String(name);
}

// The swatch is the border image while unchecked; when checked it becomes the inner image and
// color_choose.svg takes the border, so both show together. One arg call fills every %1 in the
// template.
QString RadioStyle(const char* picture) {
  const QString p = Picture(picture);
  return QStringLiteral(
             "QRadioButton::indicator{width:16px;height:16px;border-image:url(%1);}"
             "QRadioButton::indicator:checked{image:url(%1);border-image:url(%2);}")
      .arg(p, Picture("color_choose.svg"));
}

QString ButtonStyle(const char* normal, const char* pushed) {
  return QStringLiteral(
             "QPushButton{border:none;border-image:url(%1);}"
             "QPushButton:pressed{border-image:url(%2);}")
      .arg(Picture(normal), Picture(pushed));
}

}  // namespace

O2OToolbarFormEx::O2OToolbarFormEx(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::O2OToolbarForm>()) {
  InitCoursewarePanelResources();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  ui_->setupUi(this);
  InitForm();
}

// Defined here, where ui_o2o_toolbar_form.h is included, because unique_ptr needs the complete Ui
// type to delete it.
O2OToolbarFormEx::~O2OToolbarFormEx() = default;

void O2OToolbarFormEx::InitForm() {
  group_ = new QButtonGroup(this);
  group_->addButton(ui_->radio_black);
  group_->addButton(ui_->radio_red);
  group_->addButton(ui_->radio_blue);
  group_->setExclusive(true);

  ui_->write_color->setFixedSize(48, 13);
  ui_->write_color->setStyleSheet(
      QStringLiteral("QLabel{border-image:url(%1);}").arg(Picture("write_color.svg")));
  ui_->radio_black->setStyleSheet(RadioStyle("black_btn.svg"));
  ui_->radio_blue->setStyleSheet(RadioStyle("blue_btn.svg"));
  ui_->radio_red->setStyleSheet(RadioStyle("red_btn.svg"));
  ui_->btn_clean->setFixedSize(56, 24);
  ui_->btn_clean->setStyleSheet(ButtonStyle("clean_normal.svg", "clean_push.svg"));
  ui_->btn_goback->setFixedSize(56, 24);
  ui_->btn_goback->setStyleSheet(ButtonStyle("revok_normal.svg", "revok_push.svg"));
  for (QWidget* w : {static_cast<QWidget*>(ui_->radio_black),
                     static_cast<QWidget*>(ui_->radio_blue), static_cast<QWidget*>(ui_->radio_red),
                     static_cast<QWidget*>(ui_->btn_clean), static_cast<QWidget*>(ui_->btn_goback)})
    w->setCursor(Qt::PointingHandCursor);

  // setChecked does not raise buttonClicked, so this selection runs no slot.
  ui_->radio_red->setChecked(true);

  connect(ui_->btn_clean, &QPushButton::clicked, this, &O2OToolbarFormEx::SlotDrawClean);
  connect(ui_->btn_goback, &QPushButton::clicked, this, &O2OToolbarFormEx::SlotDrawUndo);
  connect(group_, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
          &O2OToolbarFormEx::SlotButtonClicked);
}

// The checks are already updated when the group reports a click, so the argument is not needed. A
// click on red skips black, emits 1 and then sends "ff0000"; the exclusive group with its initial
// choice keeps one button checked, so the text gets filled.
void O2OToolbarFormEx::SlotButtonClicked(QAbstractButton*) {
  struct Colour {
    QRadioButton* button;
    const char* text;
    int type;
  };
  const Colour colours[] = {{ui_->radio_black, "000000", 0},
                            {ui_->radio_red, "ff0000", 1},
                            {ui_->radio_blue, "0097db", 2}};
  std::string text;
  for (const Colour& c : colours) {
    if (!c.button->isChecked()) continue;
    text = c.text;
    emit SignalDrawOperateType(c.type);
    break;
  }
  CommandManager::GetInstance()->SendCommand(kCommandPenColour, {CommandArg::Text(text)}, false);
}

void O2OToolbarFormEx::SlotDrawClean() {
  CommandManager::GetInstance()->SendCommand(kCommandClean, {}, false);
  emit SignalDrawOperateType(3);
}

void O2OToolbarFormEx::SlotDrawUndo() {
  CommandManager::GetInstance()->SendCommand(kCommandUndo, {}, false);
  emit SignalDrawOperateType(4);
}
