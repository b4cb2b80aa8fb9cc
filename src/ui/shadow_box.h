#pragma once

#include <QWidget>

namespace Ui {
class ShadowFormUI;
}

// Translucent window 15 px larger on every side than the frameless window it lies
// under; the style sheet's nine-slice image of "fr_shadow" draws the soft shadow.
// It never takes mouse input: clicks pass to what lies below. Where nothing
// composites windows, a shadow cannot be drawn: the box is then an opaque grey line
// of one pixel around the window instead.
class ShadowBox : public QWidget {
  Q_OBJECT

 public:
  ShadowBox(int width, int height, QWidget* parent = nullptr);
  ~ShadowBox() override;

  void ShowBox();

 signals:
  void SignalShow();

 public slots:
  void SlotShow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Ui::ShadowFormUI* ui_ = nullptr;
  int width_ = -1;
  int height_ = -1;
};
