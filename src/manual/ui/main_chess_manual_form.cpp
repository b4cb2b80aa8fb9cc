/*
 * Shows the library one folder at a time as a flow of tiles, with tools to rename, move, delete
 * and create items. OpenFolder empties the flow and asks the controller for a page of records; the
 * answer comes through the listener's files_loaded to AppendFiles, and scrolling to the bottom
 * asks for the next page. tiles_ keeps tiles once made so that they can be reused, while
 * shownFiles_ holds the records now on show. A blank page stands in when there are no tiles, and
 * blankShown_ has to agree with whether that page is in the layout.
 */
#include "manual/ui/main_chess_manual_form.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/ui/base_file_form.h"
#include "manual/ui/chess_manual_create_file_form_ex.h"
#include "manual/ui/chess_manual_delete_file_form_ex.h"
#include "manual/ui/chess_manual_select_move_form_ex.h"
#include "manual/ui/folder_pop_up_form.h"
#include "manual/ui/manual_ui_util.h"
#include "ui/common_blank_page.h"
#include "ui/flow_layout.h"
#include "ui/my_menu.h"
#include "ui/painted_shadow.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"
#include "ui/text_fitting.h"

namespace {
// These ids are given to the menu and come back in OnMenuAction, so a new entry needs a case there
// too.
enum MenuItem { kMenuRename = 0, kMenuMove = 1, kMenuDelete = 2 };

QPushButton* ToolButton(const QString& text, int width, QWidget* parent) {
  return MakeManualButton(text, "btn_orange_type_407", width, 34, parent);
}

// Folder 0 is the root of the library; other ids are folders inside it.
std::wstring EmptyText(int64_t folderId) {
  return folderId == 0 ? L"暂无棋谱，课前创建棋谱能提高上课效率哦~" : L"该棋谱库中暂无棋谱";
}
}  // namespace

MainChessManualForm::MainChessManualForm(QWidget* parent) : QWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowTitle(QStringLiteral("Form"));
  ApplyManualStyleSheet(this);
  // Starts as on although the page opens in normal mode: SwitchManageMode(false) at the end of the
  // constructor would otherwise return early and leave the batch buttons showing.
  manageMode_ = 1;
  BuildForm();

  connect(btn_manage_all_, &QPushButton::clicked, this, &MainChessManualForm::SlotBtnManageAllClicked);
  connect(btn_complete_, &QPushButton::clicked, this, &MainChessManualForm::SlotBtnSuccessClicked);
  connect(btn_move_, &QPushButton::clicked, this, &MainChessManualForm::SlotBtnMoveClicked);
  connect(btn_add_new_folder_, &QPushButton::clicked, this, &MainChessManualForm::SlotBtnNewClicked);
  connect(btn_delete_, &QPushButton::clicked, this, &MainChessManualForm::SlotBtnDeleteClicked);
  connect(btn_return_, &QPushButton::clicked, this, &MainChessManualForm::SlotBtnReturnClicked);
  connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &MainChessManualForm::SlotLoadNext);

  // The menu belongs to fr_folder_, outside the scrolled contents, which is why ShowTileMenu
  // corrects for scrolling.
  menu_ = new MyMenu(ToWeakCallback([this](int item, int64_t id) { OnMenuAction(item, id); }),
                     fr_folder_);
  menu_->AddMenuItem(kMenuRename, L"重命名");
  menu_->AddMenuItem(kMenuMove, L"移动");
  menu_->AddMenuItem(kMenuDelete, L"删除");
  menu_->hide();

  RegisterListener();
  SwitchManageMode(false);
}

MainChessManualForm::~MainChessManualForm() {
  // Emptying the maps deletes no tile; the tiles were created with this form as their parent.
  tiles_.clear();
  shownFiles_.clear();
}

void MainChessManualForm::BuildForm() {
  setFixedSize(808, 620);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout();
  column->setSpacing(8);
  column->setContentsMargins(9, 9, 9, 0);
  outer->addLayout(column);

  fr_top_ = new QFrame(this);
  fr_top_->setObjectName(QStringLiteral("fr_9"));
  fr_top_->setFixedHeight(60);
  // Painted by the page, not a graphics effect: the effect draws its shadow again over
  // itself whenever the new-item menu beside it repaints, a darker band on the page.
  SetPaintedShadow(fr_top_, 20, QColor(0, 0, 0, 51), 4);
  auto* top = new QHBoxLayout(fr_top_);
  top->setSpacing(20);
  top->setContentsMargins(21, 0, 20, 0);
  lb_title_ = new QLabel(QStringLiteral("我的棋谱"), fr_top_);
  lb_title_->setObjectName(QStringLiteral("lb_text_308"));
  top->addWidget(lb_title_);

  fr_return_ = new QFrame(fr_top_);
  auto* back = new QHBoxLayout(fr_return_);
  back->setSpacing(0);
  back->setContentsMargins(0, 0, 0, 0);
  btn_return_ = MakeManualButton(QStringLiteral("返回"), "btn_return_type_401", 50, 19, fr_return_);
  back->addWidget(btn_return_);
  auto* path = new QHBoxLayout();
  path->setSpacing(7);
  path->setContentsMargins(0, -1, -1, -1);
  lb_folder_icon_ = new QLabel(fr_return_);
  lb_folder_icon_->setObjectName(QStringLiteral("lb_folder_small_icon_2"));
  lb_folder_icon_->setFixedSize(20, 16);
  lb_folder_name_ = new QLabel(fr_return_);
  lb_folder_name_->setObjectName(QStringLiteral("lb_text_410"));
  path->addWidget(lb_folder_icon_);
  path->addWidget(lb_folder_name_);
  back->addLayout(path);
  // The root is shown first, so the title is visible and the way back is not. SetCurrentFolder
  // swaps the two.
  fr_return_->hide();
  top->addWidget(fr_return_);
  top->addStretch();

  btn_manage_all_ = ToolButton(QStringLiteral("批量管理"), 100, fr_top_);
  btn_complete_ = ToolButton(QStringLiteral("完成"), 60, fr_top_);
  btn_move_ = ToolButton(QStringLiteral("移动"), 60, fr_top_);
  btn_delete_ = ToolButton(QStringLiteral("删除"), 60, fr_top_);
  btn_add_new_folder_ = ToolButton(QStringLiteral("新建"), 60, fr_top_);
  for (QPushButton* b : {btn_manage_all_, btn_complete_, btn_move_, btn_delete_, btn_add_new_folder_})
    top->addWidget(b);
  column->addWidget(fr_top_);

  fr_folder_ = new QFrame(this);
  fr_folder_->setObjectName(QStringLiteral("fr_folder"));
  auto* folder = new QVBoxLayout(fr_folder_);
  folder->setContentsMargins(0, 12, 0, 0);
  scrollArea_ = new QScrollArea(fr_folder_);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollAreaWidgetContents_ = new QWidget();
  scrollAreaWidgetContents_->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
  flowLayout_ = new FlowLayout(scrollAreaWidgetContents_, -1, 9, 42);
  flowLayout_->setContentsMargins(15, 0, 0, 0);
  scrollArea_->setWidget(scrollAreaWidgetContents_);
  folder->addWidget(scrollArea_);
  column->addWidget(fr_folder_);

  // A child of the contents but not yet in the flow; SetBlankPageShown puts it in and takes it
  // out.
  blankPage_ = new CommonBlankPage(L"该棋谱库中暂无棋谱~", L"", scrollAreaWidgetContents_);
  blankPage_->SetImageStyle("lb_blank_type_401");
  blankPage_->SetImageSize(206, 214);
  blankPage_->setFixedSize(780, 510);
  blankPage_->hide();

  // The form filters its own events, so eventFilter sees them before the form handles them.
  installEventFilter(this);
}

void MainChessManualForm::RegisterListener() {
  ChessManualViewListener listener;
  listener.new_resource_request = ToWeakCallback(
      [this](int64_t parentId, int createType) { OpenNameDialog(parentId, createType); });
  listener.files_loaded =
      ToWeakCallback([this](std::vector<BaseFileInfo> files) { AppendFiles(files); });
  // Code 0 shows no message.
  listener.request_failed = ToWeakCallback([](int code, std::wstring message) {
    if (code != 0) ShowToast(message, 3);
  });
  listener.resources_deleted =
      ToWeakCallback([this](std::vector<__int64> ids) { RemoveTiles(ids); });
  listener.cleared = ToWeakCallback([this]() {
    RemoveAllTiles();
    shownFiles_.clear();
  });
  listener.open_folder = ToWeakCallback([this](int64_t id) { OpenFolder(id); });
  // An answer about a folder that has been left meanwhile must not change the paging of the one
  // now open.
  listener.next_page = ToWeakCallback([this](int64_t folderId, int next) {
    if (folderId == currentFolderId_) nextPage_ = next;
  });
  // Only the root's title carries a count, so totals of other folders, and totals that arrive
  // while another folder is open, are dropped.
  listener.chess_total = ToWeakCallback([this](int total, int64_t folderId) {
    if (folderId == 0 && currentFolderId_ == 0) ShowRootTitle(total);
  });
  // The search is in tiles_ and not in the flow, so a tile of a folder left earlier gets its new
  // title too and is right when it is reused.
  listener.title_changed = ToWeakCallback([this](int64_t id) {
    auto it = tiles_.find(id);
    if (it == tiles_.end()) return;
    it->second->ApplyTitle(ChessManualResourceCache::GetInstance()->GetResourceInfo(id).title);
  });
  // The view lives as long as the main window; its weak entries go quiet with it.
  ChessManualViewController::GetInstance()->AddLibraryPageListener(listener);
}

void MainChessManualForm::ShowRootTitle(int total) {
  lb_title_->setText(QStringLiteral("我的棋谱(%1)").arg(total));
}

// The order matters. The old tiles go first, then SetCurrentFolder moves currentFolderId_ and, for
// a different folder, resets nextPage_, and only then are files requested, because the request
// uses nextPage_ and AppendFiles drops records of any folder but the current one.
void MainChessManualForm::OpenFolder(int64_t id) {
  SetBlankPageShown(false);
  RemoveAllTiles();
  shownFiles_.clear();
  SetCurrentFolder(id);
  ChessManualController::GetInstance()->GetFiles(nextPage_, kPageSize, id, kManualViewLibraryPage);
}

void MainChessManualForm::SetCurrentFolder(int64_t id) {
  if (id == currentFolderId_) return;
  // The old value belongs to the folder just left, where it may already be -1 for no further page.
  nextPage_ = 0;
  currentFolderId_ = id;
  auto* cache = ChessManualResourceCache::GetInstance();
  if (id != 0) {
    lb_title_->hide();
    fr_return_->show();
  } else {
    ShowRootTitle(cache->GetChessTotal());
    lb_title_->show();
    fr_return_->hide();
  }
  SetPlainText(lb_folder_name_, QString::fromStdWString(cache->GetResourceInfo(id).title));
  // In OpenFolder the blank page went up while the old folder was still current, so its text is
  // chosen again for the new one.
  if (blankShown_) blankPage_->SetText(EmptyText(currentFolderId_));
}

void MainChessManualForm::SlotBtnReturnClicked() {
  // Goes up one level, to the parent that the cache holds for the current folder.
  OpenFolder(ChessManualResourceCache::GetInstance()->GetResourceInfo(currentFolderId_).parentId);
}

void MainChessManualForm::SlotLoadNext(int value) {
  if (value == scrollArea_->verticalScrollBar()->maximum()) LoadNextPage();
}

void MainChessManualForm::LoadNextPage() {
  // A page of -1 means there is nothing more to fetch. loading_ keeps further scrolling to the
  // bottom from requesting the same page again before AppendFiles has run.
  if (loading_ || nextPage_ == -1) return;
  loading_ = true;
  ChessManualController::GetInstance()->GetFiles(nextPage_, kPageSize, currentFolderId_,
                                                 kManualViewLibraryPage);
}

void MainChessManualForm::AppendFiles(const std::vector<BaseFileInfo>& files) {
  loading_ = false;
  int added = 0;
  for (const BaseFileInfo& record : files) {
    // The limit counts tiles added, not records looked at, so skipped records do not use it up.
    if (added >= kPageSize) break;
    // An answer may arrive after the teacher has moved to another folder.
    if (record.parentId != currentFolderId_) continue;
    // Pages can overlap with what is already shown; a record gets only one tile.
    if (shownFiles_.count(record.id)) continue;
    BaseFileForm* tile = nullptr;
    auto known = tiles_.find(record.id);
    // A tile made on an earlier visit is only hidden, so it is put back with its callbacks still
    // in place.
    if (known != tiles_.end()) {
      tile = known->second;
    } else {
      tile = BaseFileForm::Create(record.resType, this);
      // A kind the library does not know gets no tile.
      if (!tile) continue;
      FileFormCallbacks callbacks;
      callbacks.onOpenFolder = ToWeakCallback([this](__int64 id) { OpenFolder(id); });
      callbacks.onPressed = ToWeakCallback([this]() { ResetAllTileStyles(); });
      callbacks.onMenuRequested =
          ToWeakCallback([this](QPoint point, __int64 id) { ShowTileMenu(point, id); });
      tile->SetCallbacks(callbacks);
      tile->SetEditable(true);
      tile->SetFileInfo(record);
      tile->SetIcon();
    }
    // A reused tile may still carry the state of its last showing, so it is brought into line with
    // the present mode.
    if (manageMode_)
      tile->SetManageMode(true);
    else
      tile->ResetStyle();
    ++added;
    shownFiles_[record.id] = record;
    tiles_[record.id] = tile;
    InsertTile(tile, record);
  }
  // Tiles hidden by RemoveAllTiles stay hidden when they return to the layout, and children added
  // to a visible parent start hidden, so both need show().
  for (int i = 0; i < flowLayout_->count(); ++i) {
    QWidget* w = flowLayout_->itemAt(i)->widget();
    if (w && !w->isVisible()) w->show();
  }
  if (manageMode_) {
    ResetAllTileStyles();
    SetTilesManageMode(true);
  }
  // The count includes the blank page while that is up. After an empty answer it is 1 with
  // blankShown_ set, and nothing changes; with 5 new tiles it is 6, and the blank page goes.
  const int items = flowLayout_->count();
  if (items == 0)
    SetBlankPageShown(true);
  else if (!(items == 1 && blankShown_))
    SetBlankPageShown(false);
}

void MainChessManualForm::InsertTile(BaseFileForm* tile, const BaseFileInfo& record) {
  InsertTileOrdered(flowLayout_, tile, record);
}

void MainChessManualForm::RemoveAllTiles() {
  // Runs backwards because takeAt shifts the later items down. Deleting the layout item frees only
  // the item: the widget is hidden and stays in tiles_ for reuse. Callers clear shownFiles_
  // themselves.
  for (int i = flowLayout_->count() - 1; i >= 0; --i) {
    QLayoutItem* item = flowLayout_->takeAt(i);
    if (QWidget* w = item->widget()) w->hide();
    delete item;
  }
  // The loop also took out the blank page if it was there. Without this reset
  // SetBlankPageShown(true) would take it as still shown and return without adding it.
  blankShown_ = false;
  SetBlankPageShown(true);
}

void MainChessManualForm::RemoveTiles(const std::vector<__int64>& ids) {
  for (__int64 id : ids) {
    for (int i = flowLayout_->count() - 1; i >= 0; --i) {
      // The cast gives null for the blank page, which is not a tile.
      auto* tile = qobject_cast<BaseFileForm*>(flowLayout_->itemAt(i)->widget());
      if (!tile || tile->GetFileId() != id) continue;
      tile->hide();
      delete flowLayout_->takeAt(i);
      break;
    }
    // Without this AppendFiles would skip the id as already shown if it came back to this folder.
    shownFiles_.erase(id);
    // The blank page itself does not count: it stays up while nothing else shows.
    bool anyShown = false;
    for (int i = 0; i < flowLayout_->count() && !anyShown; ++i) {
      QWidget* w = flowLayout_->itemAt(i)->widget();
      // isHidden() tells whether the widget itself was hidden. isVisible() would also be false for
      // each tile while the whole page is not on screen, and the blank page would then go up
      // beside them.
      anyShown = w && w != blankPage_ && !w->isHidden();
    }
    SetBlankPageShown(!anyShown);
  }
}

void MainChessManualForm::ResetAllTileStyles() {
  for (BaseFileForm* tile : FlowTiles()) tile->ResetStyle();
}

void MainChessManualForm::SetTilesManageMode(bool on) {
  if (on) {
    for (BaseFileForm* tile : FlowTiles()) tile->SetManageMode(true);
  } else {
    // Also the tiles of folders left earlier, so that none keeps a tick.
    for (auto& entry : tiles_) entry.second->SetManageMode(false);
  }
}

// Switches the mode and the buttons only; the tiles are set through SetTilesManageMode, so callers
// need both. Returns early when the mode is already right.
void MainChessManualForm::SwitchManageMode(bool on) {
  if (manageMode_ == (on ? 1 : 0)) return;
  manageMode_ = on ? 1 : 0;
  btn_manage_all_->setVisible(!on);
  btn_complete_->setVisible(on);
  btn_move_->setVisible(on);
  btn_delete_->setVisible(on);
  btn_add_new_folder_->setVisible(true);
}

// Ids come in the order of the flow, and only from tiles now in it.
std::vector<__int64> MainChessManualForm::TickedIds() const {
  std::vector<__int64> ids;
  for (BaseFileForm* tile : FlowTiles())
    if (tile->IsChecked()) ids.push_back(tile->GetFileId());
  return ids;
}

// Leaves out the blank page, which sits in the same layout but fails the cast.
std::vector<BaseFileForm*> MainChessManualForm::FlowTiles() const {
  std::vector<BaseFileForm*> tiles;
  for (int i = 0; i < flowLayout_->count(); ++i)
    if (auto* tile = qobject_cast<BaseFileForm*>(flowLayout_->itemAt(i)->widget()))
      tiles.push_back(tile);
  return tiles;
}

// May return a tile of a folder left earlier; null for an id that never got a tile here.
BaseFileForm* MainChessManualForm::tile(int64_t id) const {
  auto it = tiles_.find(id);
  return it == tiles_.end() ? nullptr : it->second;
}

void MainChessManualForm::ShowTileMenu(QPoint point, int64_t id) {
  // The menu's parent does not scroll with the tiles, so the scrolled distance is taken off: a
  // point at y 700 with the bar at 300 puts the menu at 400.
  menu_->move(point.x(), point.y() - scrollArea_->verticalScrollBar()->value());
  menu_->SetUserData(id);
  menu_->show();
}

void MainChessManualForm::OnMenuAction(int itemId, int64_t id) {
  switch (itemId) {
    case kMenuRename:
      if (BaseFileForm* t = tile(id)) t->BeginRename();
      break;
    case kMenuMove:
      // One id in a list, so the menu and the batch buttons use the same dialogs.
      OpenMoveDialog({id});
      break;
    case kMenuDelete:
      OpenDeleteDialog({id});
      break;
    default:
      break;
  }
}

void MainChessManualForm::OpenMoveDialog(const std::vector<__int64>& ids) {
  // Checked before the dialog is made, so that none is created without a window to show it over.
  if (!ManualMainWindow()) return;
  ShowInManualShadowForm(new ChessManualSelectMoveFormEx(ids, this));
}

void MainChessManualForm::OpenDeleteDialog(const std::vector<__int64>& ids) {
  if (!ManualMainWindow()) return;
  ShowInManualShadowForm(new ChessManualDeleteFileFormEx(ids, this));
}

void MainChessManualForm::OpenNameDialog(int64_t parentId, int createType) {
  if (!ManualMainWindow()) return;
  ShowInManualShadowForm(new ChessManualCreateFileFormEx(parentId, createType, this));
}

void MainChessManualForm::SlotBtnManageAllClicked() {
  // Styles are reset before manage mode goes on, the same order as in AppendFiles, so that the
  // reset comes before the mode is applied.
  ResetAllTileStyles();
  SetTilesManageMode(true);
  SwitchManageMode(true);
}

void MainChessManualForm::SlotBtnSuccessClicked() {
  SetTilesManageMode(false);
  SwitchManageMode(false);
}

void MainChessManualForm::SlotBtnMoveClicked() {
  // Read before manage mode is switched off below, since that clears the ticks.
  const std::vector<__int64> ids = TickedIds();
  if (ids.empty()) {
    ShowToast(L"请选择需要移动的棋谱文件或文件夹~", 3);
    return;
  }
  OpenMoveDialog(ids);
  // The batch ends as soon as the move dialog opens, whatever the teacher does there.
  SwitchManageMode(false);
  SetTilesManageMode(false);
}

void MainChessManualForm::SlotBtnDeleteClicked() {
  const std::vector<__int64> ids = TickedIds();
  if (ids.empty()) {
    ShowToast(L"请选择需要删除的棋谱文件或文件夹~", 3);
    return;
  }
  // Unlike a move, this leaves manage mode on, so the ticks remain when the dialog closes without
  // deleting. Deleted tiles leave through the resources_deleted listener.
  OpenDeleteDialog(ids);
}

void MainChessManualForm::SlotBtnNewClicked() {
  // The menu is made and placed once. Later clicks only give it the folder now open, so that new
  // items are created there; the form has a fixed size, so the place still fits.
  if (popUp_) {
    popUp_->SetParentId(currentFolderId_);
    popUp_->show();
    return;
  }
  popUp_ = new FolderPopUpForm(currentFolderId_, this);
  popUp_->show();
  // geometry() is relative to the button's parent, hence the mapping to this form. A 60 pixel wide
  // button at x 710 puts the menu at 710 + 30 - 88 = 652, and 8 pixels below the button's lower
  // edge.
  const QRect b = btn_add_new_folder_->geometry();
  const QPoint at = btn_add_new_folder_->parentWidget()->mapTo(this, QPoint(b.x(), b.y()));
  popUp_->move(at.x() + b.width() / 2 - 88, at.y() + b.height() + 8);
}

void MainChessManualForm::SetBlankPageShown(bool on) {
  // Keeps the page from being added to the layout twice.
  if (on == blankShown_) return;
  if (on) {
    flowLayout_->addWidget(blankPage_);
    blankPage_->show();
    blankPage_->SetText(EmptyText(currentFolderId_));
  } else {
    // Removing a widget from a layout does not hide it, so it has to be hidden as well.
    blankPage_->hide();
    flowLayout_->removeWidget(blankPage_);
  }
  blankShown_ = on;
}

bool MainChessManualForm::eventFilter(QObject* watched, QEvent* event) {
  // Catches presses on the form itself and those its children pass up; tiles report theirs through
  // onPressed. The event is not consumed here, so it is still handled as usual.
  if (watched == this && event->type() == QEvent::MouseButtonPress) ResetAllTileStyles();
  return QWidget::eventFilter(watched, event);
}
