/*
 * Builds the viewer's row of buttons and passes their clicks on. Each slot looks up the open
 * viewer window and calls one of its methods; the viewer answers by setting the visibility and
 * enabled state of the buttons through the Set...State methods. The bar keeps no picture state of
 * its own.
 */
#include "courseware/image_tools/image_view_tool_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

#include "courseware/image_tools/image_view_form.h"
#include "ui/window_registry.h"

namespace {

const char kViewImages[] = ":/res/images/image_view/";

// Looked up at each click, so the bar holds no pointer to the viewer. The cast gives null when no
// such window is registered, and the slots then do nothing.
ImageViewForm* OpenViewer() {
  return dynamic_cast<ImageViewForm*>(WindowRegistry::GetInstance()->GetWindow(
      ImageViewForm::kClassName, ImageViewForm::kClassName));
}

void SetState(QToolButton* button, bool visible, bool enabled) {
  button->setVisible(visible);
  button->setEnabled(enabled);
}

}  // namespace

QString ImageViewButtonStyle(const char* stem) {
  const QString base = QString::fromLatin1(kViewImages) + stem;
  // The single argument replaces every %1, so one stem fills all four picture names.
  return QStringLiteral(
             "QToolButton{border:none;border-image:url(%1_1.png);}"
             "QToolButton:hover{border-image:url(%1_2.png);}"
             "QToolButton:pressed{border-image:url(%1_3.png);}"
             "QToolButton:disabled{border-image:url(%1_4.png);}")
      .arg(base);
}

ImageViewToolBox::ImageViewToolBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("imageViewToolForm"));
  setAttribute(Qt::WA_TranslucentBackground, true);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  frame_ = new QFrame(this);
  frame_->setObjectName(QStringLiteral("frame"));
  frame_->setFixedSize(384, 66);
  // The viewer's frame has the same object name, so its style rule reaches this frame as well. The
  // sheet set here is nearer and decides the background picture.
  frame_->setStyleSheet(
      QStringLiteral("QFrame#frame{border-image:url(%1toolbar_bk.png);}")
          .arg(QString::fromLatin1(kViewImages)));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);
  auto* tools = new QHBoxLayout(frame_);
  tools->setObjectName(QStringLiteral("viewToolLayout"));
  tools->setSpacing(5);
  tools->setContentsMargins(20, 0, 0, 5);
  // One row per button: the member to fill, the object name, the picture stem and the slot. The
  // order of the rows is the order on the bar.
  const struct {
    QToolButton** button;
    const char* name;
    const char* stem;
    void (ImageViewToolBox::*slot)();
  } buttons[] = {
      {&btn_normal_, "btn_normal", "normal", &ImageViewToolBox::OnImageNormal},
      {&btn_max_, "btn_max", "max", &ImageViewToolBox::OnImageMax},
      {&btn_restore_, "btn_restore", "restore", &ImageViewToolBox::OnImageRestore},
      {&btn_magnify_, "btn_magnify", "magnify", &ImageViewToolBox::OnImageMagnify},
      {&btn_reduce_, "btn_reduce", "reduce", &ImageViewToolBox::OnImageReduce},
      {&btn_rotate_, "btn_rotate", "rotate", &ImageViewToolBox::OnImageRotate},
      {&btn_save_, "btn_save", "save", &ImageViewToolBox::OnImageSave},
  };
  for (const auto& b : buttons) {
    auto* button = new QToolButton(frame_);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setFixedSize(48, 48);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(ImageViewButtonStyle(b.stem));
    tools->addWidget(button);
    connect(button, &QToolButton::clicked, this, b.slot);
    *b.button = button;
  }
  // Takes the space left over, so the buttons stay packed to the left. With either maximise or
  // restore hidden, six buttons need 333 of the frame's 384 pixels.
  tools->addStretch();
  // Maximise and restore share one place in the row; the viewer's UpdateToolBox later shows the
  // one that applies.
  btn_max_->hide();
}

// Finds a button by its object name, such as "btn_save"; null if there is none.
QToolButton* ImageViewToolBox::Button(const char* object_name) const {
  return frame_->findChild<QToolButton*>(QString::fromLatin1(object_name));
}

void ImageViewToolBox::SetNormalState(bool visible, bool enabled) {
  SetState(btn_normal_, visible, enabled);
}
void ImageViewToolBox::SetMaxState(bool visible, bool enabled) {
  SetState(btn_max_, visible, enabled);
}
void ImageViewToolBox::SetRestoreState(bool visible, bool enabled) {
  SetState(btn_restore_, visible, enabled);
}
void ImageViewToolBox::SetSaveState(bool visible, bool enabled) {
  SetState(btn_save_, visible, enabled);
}

void ImageViewToolBox::OnImageNormal() {
  // The viewer ignores this when full size would exceed its zoom limit.
  if (ImageViewForm* viewer = OpenViewer()) viewer->SetScale(1.0f);
}
void ImageViewToolBox::OnImageMax() {
  if (ImageViewForm* viewer = OpenViewer()) viewer->MaximizeImage();
}
void ImageViewToolBox::OnImageRestore() {
  if (ImageViewForm* viewer = OpenViewer()) viewer->RestoreImage();
}
void ImageViewToolBox::OnImageMagnify() {
  // The viewer picks the size of the step from its current zoom.
  if (ImageViewForm* viewer = OpenViewer()) viewer->StepScale(true);
}
void ImageViewToolBox::OnImageReduce() {
  if (ImageViewForm* viewer = OpenViewer()) viewer->StepScale(false);
}
void ImageViewToolBox::OnImageRotate() {
  if (ImageViewForm* viewer = OpenViewer()) viewer->RotateImage();
}
void ImageViewToolBox::OnImageSave() {
  if (ImageViewForm* viewer = OpenViewer()) viewer->SaveImage();
}
