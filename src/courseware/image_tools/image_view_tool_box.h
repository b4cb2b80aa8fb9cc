#pragma once

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QToolButton;

// The viewer's floating tool bar: 100 %, maximise, restore, zoom in and out, rotate and
// save. Each button acts on the open viewer window and does nothing without one.
class ImageViewToolBox : public QWidget {
  Q_OBJECT

 public:
  explicit ImageViewToolBox(QWidget* parent = nullptr);

  // Visibility first, then the enabled state, of one button.
  void SetNormalState(bool visible, bool enabled);
  void SetMaxState(bool visible, bool enabled);
  void SetRestoreState(bool visible, bool enabled);
  void SetSaveState(bool visible, bool enabled);

  QToolButton* Button(const char* object_name) const;

 public slots:
  void OnImageNormal();
  void OnImageMax();
  void OnImageRestore();
  void OnImageMagnify();
  void OnImageReduce();
  void OnImageRotate();
  void OnImageSave();

 private:
  QFrame* frame_ = nullptr;
  QToolButton* btn_normal_ = nullptr;
  QToolButton* btn_max_ = nullptr;
  QToolButton* btn_restore_ = nullptr;
  QToolButton* btn_magnify_ = nullptr;
  QToolButton* btn_reduce_ = nullptr;
  QToolButton* btn_rotate_ = nullptr;
  QToolButton* btn_save_ = nullptr;
};

// The style of a viewer button from its four pictures "<stem>_1.png" to "<stem>_4.png"
// (normal, hover, pressed, disabled) under the viewer's image folder.
QString ImageViewButtonStyle(const char* stem);
