#pragma once

#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

#include "base/weak_callback.h"
#include "common/meta_types.h"
#include "common/base_file_info.h"

class BaseFileForm;
class CommonBlankPage;
class FlowLayout;
class FolderPopUpForm;
class MyMenu;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

// The teacher's manual library: a title bar with the folder path and the tool buttons,
// and a scrolling flow of tiles, one per folder or manual of the folder shown, folders
// first, newest first. It walks the folder tree, loads a folder in pages of 30 as the
// user scrolls to the bottom, offers a context menu per tile (rename, move, delete), a
// batch mode in which tiles are ticked and moved or deleted together, and "新建".
//
// It never talks to the service itself: it asks ChessManualController for pages, reads
// ChessManualResourceCache, and hears of every result through one listener record
// registered with ChessManualViewController for the library page. Tiles, once made,
// live as long as the view and are reused when their id comes again. UI thread only.
class MainChessManualForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kPageSize = 30;

  explicit MainChessManualForm(QWidget* parent = nullptr);
  ~MainChessManualForm() override;

  void OpenFolder(int64_t id);
  void SetCurrentFolder(int64_t id);
  void LoadNextPage();
  void AppendFiles(const std::vector<BaseFileInfo>& files);
  void RemoveTiles(const std::vector<__int64>& ids);
  void RemoveAllTiles();
  void ResetAllTileStyles();
  void SetTilesManageMode(bool on);
  void SwitchManageMode(bool on);
  std::vector<__int64> TickedIds() const;
  void ShowTileMenu(QPoint point, int64_t id);
  void OnMenuAction(int itemId, int64_t id);
  void SetBlankPageShown(bool on);

  // State, for the entrance page and tests.
  int64_t currentFolderId() const { return currentFolderId_; }
  int nextPage() const { return nextPage_; }
  void setNextPage(int page) { nextPage_ = page; }
  bool loading() const { return loading_; }
  bool manageMode() const { return manageMode_ != 0; }
  bool blankShown() const { return blankShown_; }
  const std::map<int64_t, BaseFileInfo>& shownFiles() const { return shownFiles_; }
  BaseFileForm* tile(int64_t id) const;
  // The tiles in the flow, in flow order.
  std::vector<BaseFileForm*> FlowTiles() const;
  FlowLayout* flowLayout() const { return flowLayout_; }
  CommonBlankPage* blankPage() const { return blankPage_; }
  FolderPopUpForm* popUp() const { return popUp_; }
  MyMenu* menu() const { return menu_; }
  QLabel* titleLabel() const { return lb_title_; }
  QLabel* folderNameLabel() const { return lb_folder_name_; }
  QFrame* returnFrame() const { return fr_return_; }
  QScrollArea* scrollArea() const { return scrollArea_; }
  QPushButton* manageAllButton() const { return btn_manage_all_; }
  QPushButton* completeButton() const { return btn_complete_; }
  QPushButton* moveButton() const { return btn_move_; }
  QPushButton* deleteButton() const { return btn_delete_; }
  QPushButton* newButton() const { return btn_add_new_folder_; }
  QPushButton* returnButton() const { return btn_return_; }

 public slots:
  void SlotBtnManageAllClicked();
  void SlotBtnSuccessClicked();
  void SlotBtnMoveClicked();
  void SlotBtnNewClicked();
  void SlotBtnDeleteClicked();
  void SlotBtnReturnClicked();
  void SlotLoadNext(int value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildForm();
  void RegisterListener();
  void InsertTile(BaseFileForm* tile, const BaseFileInfo& record);
  void ShowRootTitle(int total);
  void OpenNameDialog(int64_t parentId, int createType);
  void OpenMoveDialog(const std::vector<__int64>& ids);
  void OpenDeleteDialog(const std::vector<__int64>& ids);

  FlowLayout* flowLayout_ = nullptr;
  int nextPage_ = 0;
  bool loading_ = false;
  FolderPopUpForm* popUp_ = nullptr;
  std::map<int64_t, BaseFileInfo> shownFiles_;
  int64_t currentFolderId_ = 0;
  CommonBlankPage* blankPage_ = nullptr;
  std::map<int64_t, BaseFileForm*> tiles_;
  int manageMode_ = 0;
  MyMenu* menu_ = nullptr;
  bool blankShown_ = false;

  QFrame* fr_top_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QFrame* fr_return_ = nullptr;
  QPushButton* btn_return_ = nullptr;
  QLabel* lb_folder_icon_ = nullptr;
  QLabel* lb_folder_name_ = nullptr;
  QPushButton* btn_manage_all_ = nullptr;
  QPushButton* btn_complete_ = nullptr;
  QPushButton* btn_move_ = nullptr;
  QPushButton* btn_delete_ = nullptr;
  QPushButton* btn_add_new_folder_ = nullptr;
  QFrame* fr_folder_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QWidget* scrollAreaWidgetContents_ = nullptr;
};
