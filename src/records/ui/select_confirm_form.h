#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// The question asked before the lesson board is replaced by an earlier game: "取消" or
// "确认". Either answer hides the dialog, reports false or true to the callback and closes
// it without destroying it, so its owner can ask again. Escape answers "取消".
class SelectConfirmForm : public QDialog {
  Q_OBJECT

 public:
  explicit SelectConfirmForm(std::function<void(bool)> onResult, QWidget* parent = nullptr);

  QPushButton* cancelButton() const { return btn_cancel_; }
  QPushButton* confirmButton() const { return btn_confirm_; }

 public slots:
  void SlotClickCancel();
  void SlotClickConfirm();
  // Escape is the cancel answer.
  void reject() override;

 private:
  void Answer(bool confirmed);

  std::function<void(bool)> on_result_;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_confirm_ = nullptr;
};
