#pragma once

#include <QWidget>

class QPushButton;

// Asks before a running import is cancelled. "取消" goes back to the import, "确认"
// cancels it; the import dialog decides what either does. Centred on its parent
// whenever it is shown.
class CancelConfirmForm : public QWidget {
  Q_OBJECT

 public:
  explicit CancelConfirmForm(QWidget* parent);
  // Shown in the middle of its parent.
  void setVisible(bool visible) override;

  QPushButton* CancelButton() const { return btn_cancel; }
  QPushButton* ConfirmButton() const { return btn_confirm; }

 signals:
  void SignalClickedCancel();
  void SignalClickedConfirm();

 private:
  QPushButton* btn_cancel = nullptr;
  QPushButton* btn_confirm = nullptr;
};
