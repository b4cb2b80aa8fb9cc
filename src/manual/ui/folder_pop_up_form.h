#pragma once

#include <QWidget>

#include <cstdint>

#include "base/weak_callback.h"

class QPushButton;

// The "新建" pop-up of the library page for one folder: new manual, new folder (both
// asked of the page through the listener hub) and import of manual files. It closes
// when it loses the focus; its buttons take no focus, so a click on one runs its entry.
class FolderPopUpForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  FolderPopUpForm(int64_t parentId, QWidget* parent = nullptr);
  ~FolderPopUpForm() override;

  void SetParentId(int64_t id) { parentId_ = id; }
  int64_t parentId() const { return parentId_; }
  QPushButton* newFileButton() const { return btn_new_chess_file_; }
  QPushButton* newFolderButton() const { return btn_new_folder_; }
  QPushButton* leadInButton() const { return btn_leading_in_; }

 public slots:
  void SlotClickedBtnNewFile();
  void SlotClickedBtnNewFolder();
  void SlotClickedLeadIn();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  int64_t parentId_ = 0;
  QPushButton* btn_new_chess_file_ = nullptr;
  QPushButton* btn_new_folder_ = nullptr;
  QPushButton* btn_leading_in_ = nullptr;
};
