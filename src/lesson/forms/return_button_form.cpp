/*
 * Builds the return tile and watches its inner frame through an event filter, which turns a press
 * of any mouse button there into SignalReturnButtonClicked. The filter goes in after setupUi,
 * which creates the frame.
 */
#include "lesson/forms/return_button_form.h"

#include <QEvent>

#include "lesson/forms/lesson_form_resources.h"
#include "ui_return_button_form_ui.h"

ReturnButtonForm::ReturnButtonForm(QWidget* parent)
    : QPushButton(parent), ui_(std::make_unique<Ui::ReturnButtonFormUI>()) {
  InitLessonFormResources();
  ui_->setupUi(this);
  setObjectName("wid_no_border");
  setFixedSize(100, 86);
  ui_->fr_main->setObjectName("wid_return_last");
  ui_->fr_main->setCursor(Qt::PointingHandCursor);
  ui_->lb_return->setObjectName("lb_return_icon");
  ui_->lb_return->setFixedSize(14, 14);
  ui_->lb_return_text->setObjectName("lb_text_469");
  ui_->fr_main->installEventFilter(this);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
ReturnButtonForm::~ReturnButtonForm() = default;

QFrame* ReturnButtonForm::dashed_frame() const { return ui_->fr_main; }

bool ReturnButtonForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->fr_main && event->type() == QEvent::MouseButtonPress) emit SignalReturnButtonClicked();
  return QPushButton::eventFilter(watched, event);
}
