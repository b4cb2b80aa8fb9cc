#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What a ClassOnlineMsgBoxMuteableFormEx shows. An empty line_2 selects the small box;
// an empty right_button_name hides the right button. on_result gets true for the left
// button and false for the right one; on_close runs for the close button. Both may be
// empty.
struct ClassOnlineMsgBoxMuteableInfo {
  std::wstring title;
  std::wstring sub_title;
  std::wstring line_1;
  std::wstring line_2;
  std::string left_button_name;
  std::string right_button_name;
  std::function<void(bool)> on_result;
  std::function<void()> on_close;
};

// A lesson notice with one or two text lines and one or two buttons, laid over its
// parent window; 349 x 212, or 349 x 232 with the big background when it has a second
// line. It deletes itself when closed. UI thread only.
class ClassOnlineMsgBoxMuteableFormEx : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 349;
  static constexpr int kHeight = 212;
  static constexpr int kBigHeight = 232;

  ClassOnlineMsgBoxMuteableFormEx(ClassOnlineMsgBoxMuteableInfo info, QWidget* parent);

 public slots:
  void SlotClickedLeft();
  void SlotClickedRight();
  void SlotClose();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ClassOnlineMsgBoxMuteableInfo info_;
  QFrame* fr_main_ = nullptr;
  QFrame* fr_content_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QLabel* lb_sub_title_ = nullptr;
  QLabel* lb_line_1_ = nullptr;
  QLabel* lb_line_2_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QPushButton* btn_left_ = nullptr;
  QPushButton* btn_right_ = nullptr;
};
