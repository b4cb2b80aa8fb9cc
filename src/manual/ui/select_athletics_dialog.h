#pragma once

#include <QDialog>

#include <functional>

#include "base/weak_callback.h"

class QComboBox;
class QLabel;
class QPushButton;

// Who plays which side of a manual loaded in playing mode: "老师" (1) or "学生" (0) for
// black and for white. In a classroom lesson both boxes stay on the teacher. The answer
// goes to onChosen exactly once (false with both sides the teacher on cancel, or when
// the dialog closes otherwise); the dialog then deletes itself.
class SelectAthleticsDialog : public QDialog, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  using Chosen = std::function<void(bool confirmed, int white, int black)>;

  SelectAthleticsDialog(bool isOneToOne, Chosen onChosen, QWidget* parent = nullptr);
  ~SelectAthleticsDialog() override;

  QComboBox* blackBox() const { return com_black_operator_; }
  QComboBox* whiteBox() const { return com_white_operator_; }
  QPushButton* confirmButton() const { return btn_confirm_; }
  QPushButton* cancelButton() const { return btn_cancel_; }

 public slots:
  void SlotClickedCancel();
  void SlotClickedConfirm();

 protected:
  // Escape and closes from outside end here too: they count as cancel.
  void done(int result) override;

 private:
  void Answer(bool confirmed, int white, int black);

  Chosen onChosen_;
  bool isOneToOne_ = false;
  QComboBox* com_black_operator_ = nullptr;
  QComboBox* com_white_operator_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_confirm_ = nullptr;
};
