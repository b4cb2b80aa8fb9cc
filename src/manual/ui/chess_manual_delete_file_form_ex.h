#pragma once

#include <QWidget>

#include <vector>

#include "base/weak_callback.h"
#include "common/meta_types.h"

class QLabel;
class QPushButton;

// Asks before deleting a selection of the library; the question and the warning say
// whether folders, manuals or both are selected. "确认" sends the delete request and
// hides the main window's overlay at once; the library page hears the outcome through
// the listener hub. UI thread only.
class ChessManualDeleteFileFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  ChessManualDeleteFileFormEx(const std::vector<__int64>& ids, QWidget* parent = nullptr);
  ~ChessManualDeleteFileFormEx() override;

  QLabel* titleLabel() const { return lb_title_; }
  QLabel* contentLabel() const { return lb_content_; }
  QPushButton* confirmButton() const { return btn_confirm_; }
  QPushButton* cancelButton() const { return btn_cancel_; }

 public slots:
  void SlotClickCancel();
  void SlotClickConfirm();

 private:
  void UpdateTexts();

  std::vector<__int64> ids_;
  QLabel* lb_title_ = nullptr;
  QLabel* lb_content_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_confirm_ = nullptr;
};
