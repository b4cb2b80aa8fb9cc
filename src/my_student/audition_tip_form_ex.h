#pragma once

// The small dialog about free trial lessons, a frameless child of the main window over
// its dimming mask. Information mode explains the trial lessons ("我知道了"); choice mode
// asks whether the lesson about to start is a trial or a normal one. Deleted on close.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class AuditionTipFormEx : public QWidget {
  Q_OBJECT
 public:
  AuditionTipFormEx(std::function<void(bool)> start, std::function<void()> closed,
                    bool information, int trialMinutes, QWidget* parent);

 public slots:
  void SlotClose();
  void SlotStartAudition();
  void SlotStartNormalCourse();

 private:
  void Leave(bool started, bool trial);

  std::function<void(bool)> start_;
  std::function<void()> closed_;
  bool information_ = false;
  int trialMinutes_ = 0;
};
