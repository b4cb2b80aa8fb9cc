/*
 * Shows a modal form with a name field and a grid of folder tiles, and hands the outcome to a
 * callback. Opening a folder empties the grid and requests page 0. The answers come back through
 * the listener: OnFolderPage adds tiles, OnPageInfo stores the number of the next page, and
 * reaching the end of the scroll bar requests that page. The loading flag holds back further
 * requests until an answer arrives, and the set of shown ids keeps a folder from appearing twice.
 */
#include "records/ui/save_chess_manual_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "base/widget_geometry.h"
#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/chess_manual_view_controller.h"
#include "records/ui/dialog_parts.h"
#include "ui/flow_layout.h"
#include "ui/s_toast.h"

namespace {

SaveManualTileHooks& TileHooks() {
  static SaveManualTileHooks hooks;
  return hooks;
}

}  // namespace

void SaveChessManualDialog::SetTileHooks(SaveManualTileHooks hooks) {
  TileHooks() = std::move(hooks);
}

bool SaveChessManualDialog::HasTileHooks() {
  // The style reset is left out because ResetTileStyles does without it; the other two are needed
  // to open a folder and to come back up.
  return TileHooks().make_folder_tile && TileHooks().make_return_tile;
}

SaveChessManualDialog::SaveChessManualDialog(SaveManualResultCallback onResult, QWidget* parent)
    : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  BuildForm();

  ChessManualViewListener listener;
  listener.files_loaded = ToWeakCallback(
      [this](std::vector<BaseFileInfo> files) { OnFolderPage(files); });
  listener.next_page =
      ToWeakCallback([this](int64_t folderId, int next) { OnPageInfo(folderId, next); });
  // Registered before OpenFolder below, since the controller hands over cached children during
  // that very call and they would otherwise miss the dialog.
  unregister_ = ChessManualViewController::GetInstance()->AddSaveDialogListener(listener);

  on_result_ = std::move(onResult);
  OpenFolder(0);
}

SaveChessManualDialog::~SaveChessManualDialog() {
  // The listener would only be dropped by its weak callbacks; forget it at once.
  if (unregister_) unregister_();
}

void SaveChessManualDialog::BuildForm() {
  setObjectName(QStringLiteral("SaveChessManualForm"));
  setWindowTitle(QStringLiteral("Form"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  fr_main_ = records_ui::NamedFrame("fr_main", this);
  outer->addWidget(fr_main_);
  auto* column = new QVBoxLayout(fr_main_);
  column->setContentsMargins(40, 34, 40, 24);
  column->setSpacing(10);
  lb_chess_manual_name_ =
      records_ui::NamedLabel("lb_chess_manual_name", QStringLiteral("请输入棋谱名称"), fr_main_);
  column->addWidget(lb_chess_manual_name_);
  lineEdit_ = new QLineEdit(fr_main_);
  lineEdit_->setObjectName(QStringLiteral("lineEdit"));
  column->addWidget(lineEdit_);
  lb_dir_ = records_ui::NamedLabel("lb_dir", QStringLiteral("请选择保存位置"), fr_main_);
  column->addWidget(lb_dir_);
  fr_scroll_ = records_ui::NamedFrame("fr_scroll", fr_main_);
  auto* scroll_box = new QVBoxLayout(fr_scroll_);
  scroll_box->setContentsMargins(0, 0, 0, 0);
  scrollArea_ = records_ui::MakeTileArea(fr_scroll_, &scrollAreaWidgetContents_, &grid_, 0);
  grid_->setContentsMargins(0, 10, 0, 0);
  scroll_box->addWidget(scrollArea_);
  column->addWidget(fr_scroll_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(60);
  buttons->setContentsMargins(0, 18, 0, 0);
  buttons->addStretch();
  btn_cancel_ = records_ui::NamedButton("btn_cancel", QStringLiteral("取消"), fr_main_);
  btn_save_ = records_ui::NamedButton("btn_save", QStringLiteral("保存"), fr_main_);
  buttons->addWidget(btn_cancel_);
  buttons->addWidget(btn_save_);
  buttons->addStretch();
  column->addLayout(buttons);

  setFixedSize(500, 475);
  btn_cancel_->setFixedSize(90, 36);
  btn_save_->setFixedSize(90, 36);
  lineEdit_->setFixedHeight(50);
  lineEdit_->setMaxLength(10);
  lineEdit_->setContextMenuPolicy(Qt::NoContextMenu);
  // 420 is the form's width less the column's side margins: 500 - 40 - 40.
  fr_scroll_->setFixedSize(420, 225);

  if (TileHooks().make_return_tile) {
    return_tile_ = TileHooks().make_return_tile(
        this, ToWeakCallback([this] { SlotBackBtnClicked(); }));
    // Made once and kept hidden; OnFolderPage puts it into the grid in every folder but the root,
    // 0.
    if (return_tile_) return_tile_->hide();
  }

  connect(btn_save_, &QPushButton::clicked, this, &SaveChessManualDialog::SlotClickedSave);
  connect(btn_cancel_, &QPushButton::clicked, this, &SaveChessManualDialog::SlotClickedCancel);
  connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &SaveChessManualDialog::SlotValueChanged);

  setObjectName(QStringLiteral("wid_transparent"));
  btn_cancel_->setObjectName(QStringLiteral("btn_orange_type_401"));
  btn_save_->setObjectName(QStringLiteral("btn_orange_type_402"));
  lb_chess_manual_name_->setObjectName(QStringLiteral("lb_text_462"));
  lb_dir_->setObjectName(QStringLiteral("lb_text_462"));
  fr_main_->setObjectName(QStringLiteral("fr_1"));
  lineEdit_->setObjectName(QStringLiteral("le_chess_name"));
  records_ui::RenameAndRestyle(scrollAreaWidgetContents_, "wid_415");
}

void SaveChessManualDialog::OpenFolder(int64_t folderId) {
  if (return_tile_) {
    // The return tile is reused, so it leaves the grid before ClearLayoutWidgets empties it.
    grid_->removeWidget(return_tile_);
    return_tile_->hide();
  }
  ClearLayoutWidgets(grid_);
  shown_ids_.clear();
  current_folder_ = folderId;
  next_page_ = 0;
  LoadNextPage();
}

void SaveChessManualDialog::LoadNextPage() {
  // A next page of -1 ends the paging of this folder. The flag is raised before GetFiles because
  // the cached answer can clear it inside that call.
  if (loading_ || next_page_ == -1) return;
  loading_ = true;
  // The controller first hands over the folder's cached children, at once, then asks the
  // service for the page; both arrive through OnFolderPage.
  ChessManualController::GetInstance()->GetFiles(static_cast<int>(next_page_), kPageSize,
                                                 current_folder_, kManualViewSaveDialog);
}

// Runs for the cached children and again for the service's page, so it has to cope with repeated
// entries. An empty list ends the loading state as well.
void SaveChessManualDialog::OnFolderPage(const std::vector<BaseFileInfo>& entries) {
  if (!entries.empty()) SetEmptyHintVisible(false);
  if (current_folder_ != 0 && return_tile_) {
    // Removed and inserted again so that it sits in the grid once, in first place, whichever
    // answer came before.
    grid_->removeWidget(return_tile_);
    grid_->InsertWidget(0, return_tile_);
    return_tile_->show();
  }
  int added = 0;
  for (const BaseFileInfo& entry : entries) {
    // Counts tiles really added: of 40 entries with 35 manuals, the 5 folders all get through, as
    // skipped entries don't use up the limit.
    if (added >= kPageSize) break;
    if (AddFolderTile(entry)) ++added;
  }
  // Judged by the folders shown, not by the entries: a folder holding nothing but manuals gets the
  // hint too.
  if (shown_ids_.empty()) SetEmptyHintVisible(true);
  loading_ = false;
}

bool SaveChessManualDialog::AddFolderTile(const BaseFileInfo& entry) {
  if (shown_ids_.count(entry.id)) return false;
  // The cache knows the resource best; an id it does not hold keeps the delivered record.
  BaseFileInfo info = ChessManualResourceCache::GetInstance()->GetResourceInfo(entry.id);
  if (info.id != entry.id) info = entry;
  if (info.resType != 0) return false;  // a manual, not a folder
  if (!TileHooks().make_folder_tile) return false;
  QWidget* tile = TileHooks().make_folder_tile(
      info, ToWeakCallback([this](int64_t id) { OpenFolder(id); }),
      ToWeakCallback([this] { ResetTileStyles(); }));
  if (!tile) return false;
  // The id is recorded only once a tile exists, so an entry whose tile couldn't be made can be
  // tried again with a later answer.
  shown_ids_.insert(info.id);
  grid_->addWidget(tile);
  return true;
}

void SaveChessManualDialog::OnPageInfo(int64_t folderId, int64_t nextPage) {
  // An answer for a folder the user has left is ignored: with folder 7 open, (3, 2) changes
  // nothing while (7, -1) ends the paging.
  if (folderId == current_folder_) next_page_ = nextPage;
}

void SaveChessManualDialog::SlotValueChanged(int value) {
  if (value == scrollArea_->verticalScrollBar()->maximum() && !loading_) LoadNextPage();
}

void SaveChessManualDialog::SlotBackBtnClicked() {
  if (current_folder_ == 0) return;
  const BaseFileInfo folder =
      ChessManualResourceCache::GetInstance()->GetResourceInfo(current_folder_);
  // Without a cached record the parent isn't known, so the way up leads to the root, 0.
  OpenFolder(folder.id == current_folder_ ? folder.parentId : 0);
}

void SaveChessManualDialog::ResetTileStyles() {
  if (!TileHooks().reset_tile_style) return;
  for (int i = 0; i < grid_->count(); ++i) {
    QWidget* w = grid_->itemAt(i)->widget();
    if (w && w != return_tile_) TileHooks().reset_tile_style(w);
  }
}

void SaveChessManualDialog::SetEmptyHintVisible(bool visible) {
  if (!empty_hint_) {
    // A child of the dialog and not part of the grid, so emptying the grid leaves it alone.
    empty_hint_ = new QLabel(QStringLiteral("该目录下没有棋谱库~"), this);
    empty_hint_->setObjectName(QStringLiteral("lb_text_151"));
    empty_hint_->setFixedSize(140, 30);
    empty_hint_->move(186, 268);
  }
  empty_hint_->setVisible(visible);
}

void SaveChessManualDialog::Answer(bool saved) {
  // Hidden before close(): QDialog answers the closing of a visible dialog with reject(), which
  // leads back here and would report a second time. The name and folder are passed on Cancel too.
  hide();
  if (on_result_) on_result_(lineEdit_->text().toStdWString(), current_folder_, saved);
  close();
}

void SaveChessManualDialog::SlotClickedSave() {
  if (lineEdit_->text().isEmpty()) {
    ShowToast(L"请输入棋谱名称", 3);
    return;
  }
  Answer(true);
}

void SaveChessManualDialog::SlotClickedCancel() { Answer(false); }
void SaveChessManualDialog::reject() { Answer(false); }

void SaveChessManualDialog::showEvent(QShowEvent* event) {
  records_ui::CenterOnParent(this);
  QDialog::showEvent(event);
}

// Has to run before a history dialog is built, as that one looks for the maker while building to
// decide whether its save button shows.
void InstallSaveManualDialog(SaveManualTileHooks hooks) {
  SaveChessManualDialog::SetTileHooks(std::move(hooks));
  SelectHistoryDialog::SetSaveDialogMaker([](SaveManualResultCallback done, QWidget* parent) {
    return new SaveChessManualDialog(std::move(done), parent);
  });
}
