#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
namespace Ui {
class CustomQiLouForm;
}

// One Go stone bowl (colour 1 white, 0 black). A click on the bowl picks it up (the user
// now places stones of its colour) or, when it is picked up, puts it down; both are
// reported, nothing else changes. Clicks count only once the lesson has started and while
// the bowl is not disabled. The bowl never touches the other bowl.
class GoBasketFormEx : public QWidget {
  Q_OBJECT

 public:
  GoBasketFormEx(int colour, bool small, QWidget* parent = nullptr);
  ~GoBasketFormEx() override;

  void SetCourseStarted(bool started) { started_ = started; }
  // Stores the flag only: nothing is shown or reported.
  void SetActive(bool active) { active_ = active; }
  // Shows the disabled marker exactly while disabled.
  void SetDisabled(bool disabled);

  int colour() const { return colour_; }
  bool is_active() const { return active_; }
  bool is_disabled() const { return disabled_; }
  bool is_started() const { return started_; }
  QPushButton* bowl_button() const;
  QLabel* disabled_marker() const { return disabled_marker_; }

 signals:
  // Declared for listeners; the bowl never emits it.
  void OnNotifyOtherHide();
  void SignalQiMoveInQiLou(int colour);
  void SignalBtnPlayDisable(int colour);

 public slots:
  void OnClickMove();
  void OnReceiveOtherHide() { active_ = false; }

 private:
  std::unique_ptr<Ui::CustomQiLouForm> ui_;
  QLabel* disabled_marker_ = nullptr;
  const int colour_;
  bool started_ = false;
  bool active_ = false;
  bool disabled_ = false;
};
