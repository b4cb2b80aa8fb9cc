#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "base/weak_callback.h"
#include "common/meta_types.h"
#include "common/base_file_info.h"

class CommonBlankPage;
class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

// Moves a selection of the library into another folder: the teacher walks the folder
// tree one level at a time (rows are the folders of the folder shown, read in pages of
// 30) and "移动" moves every selected resource into the folder shown. The selected
// folders themselves never appear, so none can be its own target. The folder that holds
// the first selected resource is refused as target. Lives in the main window's overlay;
// the reply reaches the library page through the listener hub. UI thread only.
class ChessManualSelectMoveFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kPageSize = 30;

  ChessManualSelectMoveFormEx(const std::vector<__int64>& ids, QWidget* parent = nullptr);
  ~ChessManualSelectMoveFormEx() override;

  int64_t currentFolderId() const { return currentFolderId_; }
  int64_t sourceFolderId() const { return sourceFolderId_; }
  int nextPage() const { return nextPage_; }
  const std::set<int64_t>& shownIds() const { return shownIds_; }
  QListWidget* listWidget() const { return listWidget_; }
  QFrame* emptyFrame() const { return frame_empty_; }
  QFrame* returnFrame() const { return fr_return_; }
  QLabel* titleLabel() const { return lb_title_; }
  QPushButton* moveButton() const { return btn_move_; }
  QPushButton* cancelButton() const { return btn_cancel_; }
  QToolButton* returnButton() const { return btn_return_; }

 public slots:
  void SlotClickCancel();
  void SlotClickConfirm();
  void SlotClickReturn();
  void SlotValueChanged(int value);

 private:
  void CreateEmptyPage();
  void RegisterListeners();
  void RequestNextPage();
  void OnFilesListed(std::vector<BaseFileInfo> files);
  void OnPageState(int64_t folderId, int next);
  void UpdateTitle();
  bool AddFolderRow(int64_t id);
  void OpenFolder(int64_t id);

  std::set<int64_t> shownIds_;
  std::set<int64_t> movingIds_;
  int64_t currentFolderId_ = 0;
  bool requestPending_ = false;
  int64_t sourceFolderId_ = 0;
  int nextPage_ = 0;
  std::function<void()> unregisterListener_;
  CommonBlankPage* emptyPage_ = nullptr;

  QFrame* fr_return_ = nullptr;
  QToolButton* btn_return_ = nullptr;
  QHBoxLayout* title_layout_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QFrame* frame_empty_ = nullptr;
  QListWidget* listWidget_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_move_ = nullptr;
};
