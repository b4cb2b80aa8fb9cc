/*
 * Lets the teacher browse the library folder by folder, pick one manual and hand its content to
 * the onLoaded callback. OpenFolder resets the paging state and asks for the first page; answers
 * come back through the listeners, OnFilesListed adding tiles and OnPageState noting the next
 * page. Scrolling to the bottom asks for more. SlotClickConfirm checks the selected manual and
 * either delivers it directly or lets SelectAthleticsDialog choose the players first.
 * currentFolderId_, nextPage_, requestPending_ and shownIds_ describe the folder on show and must
 * be reset together.
 */
#include "manual/ui/chess_manual_load_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/widget_geometry.h"
#include "command/command_manager.h"
#include "common/global_setting.h"
#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/manual_resource.h"
#include "manual/ui/base_file_form.h"
#include "manual/ui/manual_ui_util.h"
#include "manual/ui/select_athletics_dialog.h"
#include "ui/close_on_escape.h"
#include "ui/flow_layout.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"
#include "ui/window_compositing.h"

ChessManualLoadFormEx::ChessManualLoadFormEx(bool isOneToOne, Loaded onLoaded, QWidget* parent)
    : QDialog(parent) {
  setWindowModality(Qt::ApplicationModal);
  // close() also destroys the dialog, so a caller must not keep a plain pointer to it beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  ApplyManualStyleSheet(this);
  setWindowTitle(QStringLiteral("导入棋谱"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(424, 420);

  QFrame* frame_main = nullptr;
  QVBoxLayout* column = MakeManualCard(this, "fr_22", &frame_main);
  frame_main->setFixedSize(424, 420);
  MakeTranslucentCardWindow(this, frame_main, 6);

  auto* frame_title = new QFrame(frame_main);
  frame_title->setObjectName(QStringLiteral("fr_21"));
  frame_title->setFixedSize(424, 50);
  top_layout_ = new QHBoxLayout(frame_title);
  top_layout_->setSpacing(0);
  top_layout_->setContentsMargins(24, 0, 12, 0);
  btn_return_ = new QToolButton(frame_title);
  btn_return_->setText(QStringLiteral("返回"));
  btn_return_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btn_return_->setIcon(QIcon(QStringLiteral(":/manual/images/btn_return.svg")));
  btn_return_->setObjectName(QStringLiteral("tbtn_419"));
  btn_return_->setFixedSize(50, 19);
  btn_return_->setCursor(Qt::PointingHandCursor);
  top_layout_->addWidget(btn_return_);
  title_layout_ = new QHBoxLayout();
  title_layout_->setSpacing(0);
  lb_title_ = new QLabel(QStringLiteral("请选择需要导入的棋谱"), frame_title);
  lb_title_->setObjectName(QStringLiteral("lb_text_462"));
  title_layout_->addWidget(lb_title_, 1);
  top_layout_->addLayout(title_layout_, 1);
  btn_close_ = MakeManualButton(QString(), "btn_close_type_450", 15, 15, frame_title);
  top_layout_->addWidget(btn_close_);
  column->addWidget(frame_title);

  frame_empty_ = new QFrame(frame_main);
  auto* empty = new QVBoxLayout(frame_empty_);
  empty->setSpacing(0);
  auto* lb_empty_icon = new QLabel(frame_empty_);
  lb_empty_icon->setObjectName(QStringLiteral("lb_empty"));
  lb_empty_icon->setFixedSize(103, 107);
  auto* icon_row = new QHBoxLayout();
  icon_row->setContentsMargins(-1, 58, -1, 20);
  icon_row->addWidget(lb_empty_icon, 0, Qt::AlignHCenter);
  empty->addLayout(icon_row);
  auto* lb_empty_txt = new QLabel(QStringLiteral("暂时没有棋谱"), frame_empty_);
  auto* lb_empty_txt_1 = new QLabel(QStringLiteral("您可以在棋谱管理中新建棋谱"), frame_empty_);
  for (QLabel* l : {lb_empty_txt, lb_empty_txt_1}) {
    l->setObjectName(QStringLiteral("lb_text_466"));
    l->setAlignment(Qt::AlignCenter);
  }
  empty->addWidget(lb_empty_txt);
  auto* second = new QHBoxLayout();
  second->setContentsMargins(-1, 5, -1, -1);
  second->addWidget(lb_empty_txt_1);
  empty->addLayout(second);
  empty->addStretch();
  column->addWidget(frame_empty_, 1);

  frame_center_ = new QFrame(frame_main);
  frame_center_->setObjectName(QStringLiteral("fr_3"));
  auto* center = new QVBoxLayout(frame_center_);
  center->setContentsMargins(0, 12, 0, 0);
  scrollArea_ = new QScrollArea(frame_center_);
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea_->setWidgetResizable(true);
  auto* contents = new QWidget();
  contents->setObjectName(QStringLiteral("wid_5"));
  tileLayout_ = new FlowLayout(contents, -1, 0, 10);
  tileLayout_->setContentsMargins(8, 0, 0, 2);
  scrollArea_->setWidget(contents);
  center->addWidget(scrollArea_);
  column->addWidget(frame_center_, 1);

  btn_cancel_ = MakeManualButton(QStringLiteral("取消"), "btn_text_416", 90, 36, frame_main);
  btn_confirm_ = MakeManualButton(QStringLiteral("确认"), "btn_text_414", 90, 36, frame_main);
  QHBoxLayout* buttons = MakeManualButtonRow(btn_cancel_, btn_confirm_, 60);
  buttons->setContentsMargins(-1, 25, -1, 25);
  column->addLayout(buttons);

  // Until the first answer arrives the empty tile area is on show, not the "no manuals" notice,
  // which would be premature.
  frame_center_->show();
  frame_empty_->hide();
  btn_return_->hide();

  connect(btn_close_, &QPushButton::clicked, this, &ChessManualLoadFormEx::SlotClickClose);
  CloseOnEscape(this, btn_close_);
  connect(btn_cancel_, &QPushButton::clicked, this, &ChessManualLoadFormEx::SlotClickCancel);
  connect(btn_confirm_, &QPushButton::clicked, this, &ChessManualLoadFormEx::SlotClickConfirm);
  connect(btn_return_, &QToolButton::clicked, this, &ChessManualLoadFormEx::SlotClickReturn);
  connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &ChessManualLoadFormEx::SlotValueChanged);

  requestPending_ = false;
  nextPage_ = 0;
  currentFolderId_ = 0;
  onLoaded_ = std::move(onLoaded);
  isOneToOne_ = isOneToOne;
  // The listeners are in place before the first request, so its answer cannot be missed.
  RegisterListeners();
  OpenFolder(0);
}

// The function is empty if registration never provided one. Unregistering here keeps the view
// controller from holding on to a dialog that is gone.
ChessManualLoadFormEx::~ChessManualLoadFormEx() {
  if (unregisterListener_) unregisterListener_();
}

// Files and page position arrive as two separate notifications. Both are weak callbacks, so one
// still under way when the dialog dies is dropped.
void ChessManualLoadFormEx::RegisterListeners() {
  ChessManualViewListener listener;
  listener.files_loaded =
      ToWeakCallback([this](std::vector<BaseFileInfo> files) { OnFilesListed(files); });
  listener.next_page =
      ToWeakCallback([this](int64_t folderId, int next) { OnPageState(folderId, next); });
  unregisterListener_ = ChessManualViewController::GetInstance()->AddLoadDialogListener(listener);
}

// Lets one request run at a time and stops at -1, which marks the end of the folder. Callers may
// therefore call it freely, for instance on repeated scroll events. Pages are counted from 0.
void ChessManualLoadFormEx::RequestNextPage() {
  if (requestPending_ || nextPage_ == -1) return;
  requestPending_ = true;
  ChessManualController::GetInstance()->GetNonEmptyFiles(static_cast<int>(nextPage_), kPageSize,
                                                         currentFolderId_, kManualViewLoadDialog);
}

// Brings the title bar in line with the folder on show, then adds the tiles that are new. Folder 0
// is the top of the library and has no return button.
void ChessManualLoadFormEx::OnFilesListed(const std::vector<BaseFileInfo>& files) {
  if (currentFolderId_ == 0) {
    lb_title_->setText(QStringLiteral("请选择需要导入的棋谱"));
    lb_title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_layout_->setContentsMargins(0, 0, 0, 0);
    top_layout_->setContentsMargins(24, 0, 12, 0);
    btn_return_->hide();
  } else {
    SetPlainText(lb_title_, QString::fromStdWString(
        ChessManualResourceCache::GetInstance()->GetResourceInfo(currentFolderId_).title));
    lb_title_->setAlignment(Qt::AlignCenter);
    // The extra 40 centres the title in the bar: on the left 17 + 50 for the return button make
    // 67, on the right 12 + 15 for the close button + 40 make 67 too.
    title_layout_->setContentsMargins(0, 0, 40, 0);
    top_layout_->setContentsMargins(17, 0, 12, 0);
    btn_return_->show();
  }
  int added = 0;
  // Only tiles really added count towards the page size. Of three records, one already shown and
  // one from another folder, a single tile results.
  for (const BaseFileInfo& f : files) {
    if (added >= kPageSize) break;
    // A late page of a folder the teacher has left belongs to no tile here.
    if (f.parentId != currentFolderId_) continue;
    if (AddFileTile(f.id)) ++added;
  }
  // Looks at the whole layout, not at this answer: an empty further page must not replace the
  // tiles already there with the notice.
  const bool any = tileLayout_->count() > 0;
  frame_empty_->setVisible(!any);
  frame_center_->setVisible(any);
  requestPending_ = false;
}

// The folder is compared because the end mark of a folder just left would otherwise stop the
// paging of the one now open.
void ChessManualLoadFormEx::OnPageState(int64_t folderId, int next) {
  if (folderId == currentFolderId_) nextPage_ = next;
}

// Returns true only when a tile was added. An id seen before is refused, so pages that overlap do
// not show a manual twice. The tile is built from the cached record, which must be there before
// the list is announced.
bool ChessManualLoadFormEx::AddFileTile(int64_t id) {
  if (shownIds_.count(id)) return false;
  const BaseFileInfo record = ChessManualResourceCache::GetInstance()->GetResourceInfo(id);
  shownIds_.insert(id);
  BaseFileForm* tile = BaseFileForm::Create(record.resType, this);
  if (!tile) return false;
  // The record goes in before SetIcon, which picks the icon from it, as ChessFileForm does with
  // the file extension and the mode.
  tile->SetFileInfo(record);
  tile->SetIcon();
  // No menu callback is set and the tile is left non-editable, its default, so manuals can be
  // picked here but not renamed.
  FileFormCallbacks callbacks;
  callbacks.onOpenFolder = ToWeakCallback([this](__int64 folder) { OpenFolder(folder); });
  // Clearing all tiles on a press keeps the selection to one tile. A double-click on a manual's
  // icon acts like the confirm button.
  callbacks.onPressed = ToWeakCallback([this]() { ResetAllTiles(); });
  callbacks.onActivated = ToWeakCallback([this]() { SlotClickConfirm(); });
  tile->SetCallbacks(callbacks);
  InsertTileOrdered(tileLayout_, tile, record);
  tile->show();
  return true;
}

// Serves the first load, a double-clicked folder and the return button alike. The reset has to be
// complete before RequestNextPage, which would do nothing with a pending flag or a page of -1 left
// from the old folder.
void ChessManualLoadFormEx::OpenFolder(int64_t id) {
  ClearLayoutWidgets(tileLayout_);
  currentFolderId_ = id;
  nextPage_ = 0;
  shownIds_.clear();
  // An answer still on its way belongs to the folder left; it is dropped on arrival,
  // so the new folder asks for its first page at once.
  requestPending_ = false;
  RequestNextPage();
}

// Goes up one level by the cached parent id, not back through the folders visited.
void ChessManualLoadFormEx::SlotClickReturn() {
  if (currentFolderId_ == 0) return;
  OpenFolder(ChessManualResourceCache::GetInstance()->GetResourceInfo(currentFolderId_).parentId);
}

// Reaching the very bottom asks for the next page; the checks in RequestNextPage absorb repeats.
void ChessManualLoadFormEx::SlotValueChanged(int value) {
  if (value == scrollArea_->verticalScrollBar()->maximum()) RequestNextPage();
}

// Layout items without a widget, or with one of another type, make the cast yield null and are
// left out.
std::vector<BaseFileForm*> ChessManualLoadFormEx::Tiles() const {
  std::vector<BaseFileForm*> tiles;
  for (int i = 0; i < tileLayout_->count(); ++i)
    if (auto* tile = qobject_cast<BaseFileForm*>(tileLayout_->itemAt(i)->widget()))
      tiles.push_back(tile);
  return tiles;
}

void ChessManualLoadFormEx::ResetAllTiles() {
  for (BaseFileForm* tile : Tiles()) tile->ResetStyle();
}

// The first selected tile decides. A selected folder gives -1, just like no selection, because a
// folder cannot be loaded.
int64_t ChessManualLoadFormEx::FindSelectedManualId() const {
  for (BaseFileForm* tile : Tiles()) {
    if (!tile->IsSelected()) continue;
    const int type = ChessManualResourceCache::GetInstance()->GetResourceInfo(tile->GetFileId()).resType;
    return type != kManualResFolder ? tile->GetFileId() : -1;
  }
  return -1;
}

// Checks run from the selection to the content to the versions, and the first that fails shows its
// message and leaves the dialog open for another choice.
void ChessManualLoadFormEx::SlotClickConfirm() {
  const int64_t id = FindSelectedManualId();
  if (id == -1) {
    ShowToast(L"请选择棋谱文件", 3);
    return;
  }
  const BaseFileInfo record = ChessManualResourceCache::GetInstance()->GetResourceInfo(id);
  if (record.resource.empty()) {
    ShowToast(L"棋谱文件为空，请选择其他棋谱！", 3);
    return;
  }
  // Both sides must be able to read the format; an equal version is enough. With a record of
  // version 3, an own version of 3 passes here, but a peer at 2 is stopped by the next check.
  if (GetGlobalSettingInt(kSettingCmdVersion) < record.version) {
    ShowToast(L"当前版本不支持导入的棋谱格式，请更新版本后重试", 3);
    return;
  }
  if (CommandManager::GetInstance()->GetPeerExchangeVersion() < record.version) {
    ShowToast(L"很抱歉，对方使用的版本不支持导入的棋谱格式", 3);
    return;
  }
  if (record.chess_edu_type == kChessEduPlaying) {
    // Hidden, not closed: closing would delete the dialog, and with it onLoaded_ and the weak
    // callback that awaits the players. The record is captured by value, as the cache may change
    // in the meantime.
    hide();
    auto chosen = ToWeakCallback([this, record](bool confirmed, int white, int black) {
      OnPlayersChosen(record, confirmed, white, black);
    });
    auto* players = new SelectAthleticsDialog(
        isOneToOne_, [chosen](bool confirmed, int white, int black) { chosen(confirmed, white, black); });
    if (hostWindow_) CenterWidgetOn(players, hostWindow_);
    players->show();
    return;
  }
  // In the teaching mode there is nothing to choose: the teacher is passed as the operator of both
  // sides.
  if (onLoaded_)
    onLoaded_(record.title, record.resource, kChessEduTeaching, kChessOperatorTeacher,
              kChessOperatorTeacher);
  close();
}

// Ends the hidden dialog in either case. When the choice of players was cancelled nothing is
// delivered, and the teacher does not return to the list.
void ChessManualLoadFormEx::OnPlayersChosen(const BaseFileInfo& record, bool confirmed, int white,
                                            int black) {
  if (confirmed && onLoaded_) onLoaded_(record.title, record.resource, kChessEduPlaying, white, black);
  close();
}

void ChessManualLoadFormEx::SlotClickCancel() { close(); }

void ChessManualLoadFormEx::SlotClickClose() { close(); }
