#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "base/weak_callback.h"
#include "common/base_file_info.h"
#include "records/ui/select_history_dialog.h"

class FlowLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The library's own tiles, which live beside this folder: the save dialog makes them
// through these hooks, installed at start-up together with the dialog itself.
struct SaveManualTileHooks {
  // A folder tile showing the record: open(id) on a double click, press() on a press
  // (before the tile marks itself selected).
  std::function<QWidget*(const BaseFileInfo& info, std::function<void(int64_t)> open,
                         std::function<void()> press)>
      make_folder_tile;
  // Gives a folder tile its normal look back.
  std::function<void(QWidget* tile)> reset_tile_style;
  // The "返回上一级" tile; clicked runs when it is pressed.
  std::function<QWidget*(QWidget* parent, std::function<void()> clicked)> make_return_tile;
};

// Asks for a manual's name and the library folder to save it in. It browses the library's
// folders a page (30) at a time through the manual controller (view kind 3), shows only
// folders (manuals never), opens a folder on a double click and goes back up with the return
// tile. Save (with a name) and Cancel report (name, current folder, saved) once and close;
// closing only hides it, so its owner shows the same dialog again with its state. It saves
// nothing itself. UI thread only.
class SaveChessManualDialog : public QDialog, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kPageSize = 30;

  SaveChessManualDialog(SaveManualResultCallback onResult, QWidget* parent = nullptr);
  ~SaveChessManualDialog() override;

  static void SetTileHooks(SaveManualTileHooks hooks);
  static bool HasTileHooks();

  // The library's answers for view kind 3.
  void OnFolderPage(const std::vector<BaseFileInfo>& entries);
  void OnPageInfo(int64_t folderId, int64_t nextPage);

  int64_t CurrentFolder() const { return current_folder_; }
  int64_t NextPage() const { return next_page_; }
  bool IsLoading() const { return loading_; }
  const std::set<int64_t>& ShownIds() const { return shown_ids_; }
  FlowLayout* grid() const { return grid_; }
  QWidget* returnTile() const { return return_tile_; }
  QLabel* emptyHint() const { return empty_hint_; }
  QLineEdit* nameEdit() const { return lineEdit_; }
  QScrollArea* scrollArea() const { return scrollArea_; }
  QPushButton* saveButton() const { return btn_save_; }
  QPushButton* cancelButton() const { return btn_cancel_; }

 public slots:
  void SlotClickedCancel();
  void SlotClickedSave();
  void SlotBackBtnClicked();
  void SlotValueChanged(int value);
  // Escape answers as Cancel does.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildForm();
  void OpenFolder(int64_t folderId);
  void LoadNextPage();
  bool AddFolderTile(const BaseFileInfo& entry);
  void ResetTileStyles();
  void SetEmptyHintVisible(bool visible);
  void Answer(bool saved);

  SaveManualResultCallback on_result_;
  FlowLayout* grid_ = nullptr;
  QWidget* return_tile_ = nullptr;
  int64_t current_folder_ = 0;
  int64_t next_page_ = 0;
  bool loading_ = false;
  std::set<int64_t> shown_ids_;
  QLabel* empty_hint_ = nullptr;
  std::function<void()> unregister_;

  QFrame* fr_main_ = nullptr;
  QLabel* lb_chess_manual_name_ = nullptr;
  QLineEdit* lineEdit_ = nullptr;
  QLabel* lb_dir_ = nullptr;
  QFrame* fr_scroll_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QWidget* scrollAreaWidgetContents_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_save_ = nullptr;
};

// Lets the history dialog save games: the save dialog with the library's tiles.
void InstallSaveManualDialog(SaveManualTileHooks hooks);
