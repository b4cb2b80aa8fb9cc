#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The frame in which the account pages put a panel or a bill row into a list: a left
// space, a middle column that takes the content, a stretch on the right. Content added
// becomes the frame's child and goes with it.
class AccountKuangFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit AccountKuangFormEx(QWidget* parent = nullptr);

  void AddWidget(QWidget* widget);
  void SetLeftSpace(int width);

  QLabel* leftSpace() const { return lb_space_; }
  QVBoxLayout* middleLayout() const { return middle_layout_; }

 private:
  QHBoxLayout* main_layout_ = nullptr;
  QLabel* lb_space_ = nullptr;
  QVBoxLayout* middle_layout_ = nullptr;
};
