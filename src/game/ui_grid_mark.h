#pragma once

#include <QColor>
#include <QWidget>

namespace game {

// A dotted circle one pixel inside the widget's edges: the mark on a captured stone's
// point.
class UIGridMark : public QWidget {
  Q_OBJECT

 public:
  explicit UIGridMark(QWidget* parent = nullptr);
  // Repaints only when the colour changes.
  void SetColor(const QColor& colour);
  QColor color() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

}  // namespace game
