#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "common/meta_types.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The name dialog of a new manual (mode 1) or folder (mode 0) in a folder. A manual
// also gets its teaching mode and, by the teacher's subject, the Go board size or the
// chess side that moves first. "确认" asks the controller to create the resource; a
// new folder closes the dialog, a new manual opens the web editor on it. A failed
// creation leaves the dialog open (the controller shows the service's message). Lives
// in the main window's overlay. UI thread only.
class ChessManualCreateFileFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kMaxNameUnits = 10;

  ChessManualCreateFileFormEx(int64_t parentId, int mode, QWidget* parent = nullptr);
  ~ChessManualCreateFileFormEx() override;

  // The "ext" text the dialog sends for its current choices.
  std::string BuildExt() const;

  int mode() const { return mode_; }
  int64_t parentId() const { return parentId_; }
  QLineEdit* lineEdit() const { return lineEdit_; }
  QLabel* counterLabel() const { return lb_input_count_; }
  QLabel* titleLabel() const { return lb_title_; }
  QLabel* nameLabel() const { return lb_name_; }
  QLabel* customLabel() const { return lb_custom_; }
  QComboBox* eduTypeBox() const { return com_edu_type_; }
  QComboBox* customBox() const { return com_custom_; }
  QPushButton* confirmButton() const { return btn_confirm_; }
  QPushButton* cancelButton() const { return btn_cancel_; }

 signals:
  void SignalAddNewResourseId(__int64 id, std::string title);

 public slots:
  void SlotClickCancel();
  void SlotClickConfirm();
  void SlotTextChanged(const QString& text);
  void SlotAddNewResourseId(__int64 id, std::string title);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static constexpr int kTitleHeight = 50;
  static constexpr int kButtonsHeight = 84;

  void SetMode();
  void FillChoices();
  void FitHeight(int height);

  int mode_ = 1;
  int64_t parentId_ = 0;
  QFrame* fr_custom_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QLabel* lb_name_ = nullptr;
  QLineEdit* lineEdit_ = nullptr;
  QLabel* lb_input_count_ = nullptr;
  QLabel* lb_edu_type_ = nullptr;
  QComboBox* com_edu_type_ = nullptr;
  QLabel* lb_custom_ = nullptr;
  QComboBox* com_custom_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_confirm_ = nullptr;
};
