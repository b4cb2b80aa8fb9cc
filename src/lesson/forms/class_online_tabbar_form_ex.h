#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;

// The tabs of the lesson's central area: board (0), PPT (1, hidden and always refused),
// whiteboard (2) and pictures (3). Before the lesson starts only the board can be
// chosen: other tabs are refused with a toast. A switch changes the bar's background
// and emits selectWindow(previous, new); the window does the switching. UI thread only.
class ClassOnlineTabbarFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit ClassOnlineTabbarFormEx(QWidget* parent = nullptr);

  void SetCourseStarted() { course_started_ = true; }
  bool IsCourseStarted() const { return course_started_; }
  int current_tab() const { return current_tab_; }

 signals:
  void selectWindow(int previous, int id);

 public slots:
  void filterButtonsClicked(int id);
  void filterButtonsToggled(int id, bool checked);
  void SlotShowRedPoint();
  void SlotHideRedPoint();

 private:
  QButtonGroup* group_ = nullptr;
  QLabel* red_point_ = nullptr;
  int current_tab_ = 0;
  bool course_started_ = false;
};
