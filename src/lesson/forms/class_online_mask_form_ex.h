#pragma once

#include <QWidget>

// The translucent veil over the lesson board before the lesson starts: 825 x 515 with a
// centred tip. Every mouse press on it shows a toast and is passed on. UI thread only.
class ClassOnlineMaskFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit ClassOnlineMaskFormEx(QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
