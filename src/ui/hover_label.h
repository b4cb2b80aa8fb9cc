#pragma once

#include <QLabel>

// A label that tells when the mouse rests on it and when the mouse leaves it.
class HoverLabel : public QLabel {
  Q_OBJECT

 public:
  explicit HoverLabel(QWidget* parent = nullptr);

 signals:
  void SignalHover();
  void SignalLeave();

 protected:
  bool event(QEvent* event) override;
};
