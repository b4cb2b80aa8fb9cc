#pragma once

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "common/meta_types.h"
#include "common/base_file_info.h"

class FlowLayout;
class QCheckBox;
class QFrame;
class QLabel;
class QTextEdit;

// What a tile tells its holder; each entry may be empty.
struct FileFormCallbacks {
  // A folder tile was opened (double-click on its icon).
  std::function<void(__int64 id)> onOpenFolder;
  // The name or the icon was pressed while the name is not being edited.
  std::function<void()> onPressed;
  // The context menu was asked for on an editable tile; point is in the coordinates
  // of the tile's parent.
  std::function<void(QPoint point, __int64 id)> onMenuRequested;
  // A manual tile was opened (double-click on its icon), before anything else.
  std::function<void()> onActivated;
};

// One resource of the manual library as a 100 x 100 tile: an icon above the name. A
// press on the name or the icon selects the tile; a double-click on the name renames
// it in place (editable tiles only); a double-click on the icon opens the resource.
// In the manage mode a frame with a check box covers the tile. The kinds differ only in
// their icon and in what opening does. UI thread only.
class BaseFileForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // Titles are limited to this many UTF-16 units.
  static constexpr int kMaxTitleUnits = 10;

  explicit BaseFileForm(QWidget* parent);
  ~BaseFileForm() override;

  // The tile of a resource kind (0 folder, 1 chess manual, 2 Go manual) as a child of
  // parent; null for any other kind.
  static BaseFileForm* Create(int resType, QWidget* parent);

  virtual void SetIcon() = 0;
  virtual void Open() = 0;

  void SetCallbacks(const FileFormCallbacks& callbacks) { callbacks_ = callbacks; }
  void SetEditable(bool editable) { editable_ = editable; }
  void SetFileInfo(const BaseFileInfo& info);
  // Takes the cached record of this tile's resource and shows title.
  void ApplyTitle(const std::wstring& title);
  void SetManageMode(bool on);
  bool IsChecked() const;
  bool IsSelected() const;
  __int64 GetFileId() const { return fileInfo_.id; }
  const BaseFileInfo& fileInfo() const { return fileInfo_; }
  void ResetStyle();
  void ShowSelectedStyle();
  void BeginRename();

  QTextEdit* nameEdit() const { return textEdit_; }
  QFrame* iconFrame() const { return fr_label_; }
  QLabel* iconLabel() const { return lb_item_icon_; }
  QLabel* badge() const { return badge_; }
  QFrame* checkOverlay() const { return checkOverlay_; }
  QCheckBox* checkBox() const { return checkBox_; }
  bool editable() const { return editable_; }
  bool manageMode() const { return manageMode_; }

 public slots:
  void SlotMenuRequest(QPoint pos);
  void SlotUpdateHeight();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Gives the icon label its style name and size.
  void SetIconStyle(const char* name, int width, int height);
  // Adds the "SGF" badge over the icon (Go manuals from a file).
  void AddBadge();
  // Opens the manual in the web editor (manual tiles).
  void OpenManual(bool go);
  const FileFormCallbacks& callbacks() const { return callbacks_; }

 private:
  void ShowTitle(const std::wstring& title);
  bool CheckName();
  void CommitRename();
  void EndRename();

  BaseFileInfo fileInfo_;
  FileFormCallbacks callbacks_;
  bool editable_ = false;
  QLabel* badge_ = nullptr;
  QFrame* checkOverlay_ = nullptr;
  QCheckBox* checkBox_ = nullptr;
  bool manageMode_ = false;
  QFrame* fr_label_ = nullptr;
  QLabel* lb_item_icon_ = nullptr;
  QTextEdit* textEdit_ = nullptr;
};

// Puts tile into the holder's flow in library order: folders first, then manuals; in
// each group the larger gmtUpdate first, and a later tile before tiles of equal time.
// Tiles already in the flow are judged by their cached records (a record the cache no
// longer holds counts as a folder of time 0); items that are not tiles are passed over.
void InsertTileOrdered(FlowLayout* flow, BaseFileForm* tile, const BaseFileInfo& record);
