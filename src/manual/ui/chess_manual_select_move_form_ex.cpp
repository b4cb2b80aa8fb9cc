/*
 * Lists the folders of one library level page by page and moves the selected resources into the
 * level on show. The constructor builds the widgets, registers with the listener hub and asks for
 * page 0; replies arrive in OnFilesListed, which fills the rows, and in OnPageState, which stores
 * the page to ask for next. Scrolling to the bottom asks for more, and opening a row or going back
 * starts again at page 0 of another folder. currentFolderId_ ties this together: it selects what
 * is requested, filters what is accepted and is the target of the move.
 */
#include "manual/ui/chess_manual_select_move_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/manual_resource.h"
#include "manual/ui/chess_manual_select_move_item_form_ex.h"
#include "manual/ui/manual_ui_util.h"
#include "ui/close_on_escape.h"
#include "ui/common_blank_page.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"

namespace {
// Room left of the return button.
constexpr int kReturnLeft = 20;
}  // namespace

ChessManualSelectMoveFormEx::ChessManualSelectMoveFormEx(const std::vector<__int64>& ids,
                                                         QWidget* parent)
    : QWidget(parent) {
  ApplyManualStyleSheet(this);
  QFrame* frame = nullptr;
  QVBoxLayout* column = MakeManualCard(this, "fr_26", &frame);

  auto* title_row = new QHBoxLayout();
  title_row->setSpacing(0);
  title_row->setContentsMargins(0, 14, 0, 14);
  fr_return_ = new QFrame(frame);
  auto* back = new QHBoxLayout(fr_return_);
  back->setContentsMargins(kReturnLeft, 0, 0, 0);
  btn_return_ = new QToolButton(fr_return_);
  btn_return_->setText(QStringLiteral("返回"));
  btn_return_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btn_return_->setArrowType(Qt::NoArrow);
  btn_return_->setIcon(QIcon(QStringLiteral(":/manual/images/btn_return.svg")));
  btn_return_->setIconSize(QSize(12, 12));
  // Named before ensurePolished, so that style rules selecting by object name already count in the
  // size hint taken below.
  btn_return_->setObjectName(QStringLiteral("tbtn_418"));
  // Sized to its arrow and text in the style sheet's font, so neither is cut.
  btn_return_->ensurePolished();
  btn_return_->setFixedSize(btn_return_->sizeHint());
  fr_return_->setFixedWidth(kReturnLeft + btn_return_->width());
  btn_return_->setCursor(Qt::PointingHandCursor);
  back->addWidget(btn_return_);
  title_row->addWidget(fr_return_);
  title_layout_ = new QHBoxLayout();
  title_layout_->setContentsMargins(0, 0, 0, 0);
  lb_title_ = new QLabel(QStringLiteral("请选择目标文件夹"), frame);
  lb_title_->setObjectName(QStringLiteral("lb_text_462"));
  lb_title_->setAlignment(Qt::AlignCenter);
  lb_title_->setFixedWidth(600);
  title_layout_->addWidget(lb_title_);
  title_row->addLayout(title_layout_);
  column->addLayout(title_row);

  frame_empty_ = new QFrame(frame);
  auto* empty_layout = new QVBoxLayout(frame_empty_);
  empty_layout->setObjectName(QStringLiteral("empty_layout"));
  empty_layout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_empty_);
  listWidget_ = new QListWidget(frame);
  listWidget_->setObjectName(QStringLiteral("list_102"));
  listWidget_->setFrameShape(QFrame::NoFrame);
  listWidget_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  listWidget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(listWidget_);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(-1, 8, 12, 8);
  buttons->addStretch();
  btn_cancel_ = MakeManualButton(QStringLiteral("取消"), "btn_text_415", 60, 30, frame);
  btn_move_ = MakeManualButton(QStringLiteral("移动"), "btn_text_415", 60, 30, frame);
  buttons->addWidget(btn_cancel_);
  buttons->addWidget(btn_move_);
  column->addLayout(buttons);

  // The set drops repeated ids and serves as the lookup for rows to leave out. With an empty
  // selection sourceFolderId_ stays 0, the id of the top level.
  movingIds_.insert(ids.begin(), ids.end());
  if (!ids.empty())
    sourceFolderId_ = ChessManualResourceCache::GetInstance()->GetResourceInfo(ids.front()).parentId;
  requestPending_ = false;
  currentFolderId_ = 0;
  nextPage_ = 0;
  // Must run before the next line, which puts emptyPage_ into the frame that is shown when a
  // folder offers no rows.
  CreateEmptyPage();
  empty_layout->addWidget(emptyPage_);

  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(600, 450);
  fr_return_->hide();
  frame_empty_->hide();

  connect(btn_cancel_, &QPushButton::clicked, this, &ChessManualSelectMoveFormEx::SlotClickCancel);
  CloseOnEscape(this, btn_cancel_);
  connect(btn_move_, &QPushButton::clicked, this, &ChessManualSelectMoveFormEx::SlotClickConfirm);
  connect(btn_return_, &QToolButton::clicked, this, &ChessManualSelectMoveFormEx::SlotClickReturn);
  connect(listWidget_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &ChessManualSelectMoveFormEx::SlotValueChanged);
  // Registered before the first request, so that even a reply delivered at once finds its
  // listener.
  RegisterListeners();
  RequestNextPage();
}

ChessManualSelectMoveFormEx::~ChessManualSelectMoveFormEx() {
  if (unregisterListener_) unregisterListener_();
}

void ChessManualSelectMoveFormEx::CreateEmptyPage() {
  emptyPage_ = new CommonBlankPage(L"该目录下没有棋谱库~", L"", this);
  emptyPage_->SetImageStyle("lb_blank_type_401");
  emptyPage_->SetBackgroundColor(QColor(255, 255, 255, 255));
  emptyPage_->SetImageSize(206, 214);
  emptyPage_->setFixedSize(600, 354);
}

void ChessManualSelectMoveFormEx::RegisterListeners() {
  ChessManualViewListener listener;
  listener.files_loaded =
      ToWeakCallback([this](std::vector<BaseFileInfo> files) { OnFilesListed(std::move(files)); });
  listener.next_page =
      ToWeakCallback([this](int64_t folderId, int next) { OnPageState(folderId, next); });
  unregisterListener_ = ChessManualViewController::GetInstance()->AddMoveDialogListener(listener);
}

void ChessManualSelectMoveFormEx::RequestNextPage() {
  // A nextPage_ of -1 marks the end of the folder; only OpenFolder, by setting it to 0, makes
  // requests possible again. The pending flag keeps repeated scroll events at the bottom from
  // asking for the same page twice.
  if (requestPending_ || nextPage_ == -1) return;
  requestPending_ = true;
  ChessManualController::GetInstance()->GetFiles(nextPage_, kPageSize, currentFolderId_,
                                                 kManualViewMoveDialog);
}

void ChessManualSelectMoveFormEx::OnFilesListed(std::vector<BaseFileInfo> files) {
  UpdateTitle();
  // A late page of a folder the teacher has left must not offer that folder's rows
  // as targets here.
  files.erase(std::remove_if(files.begin(), files.end(),
                             [this](const BaseFileInfo& f) { return f.parentId != currentFolderId_; }),
              files.end());
  if (!files.empty()) {
    if (!frame_empty_->isHidden()) frame_empty_->hide();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [this](const BaseFileInfo& f) { return movingIds_.count(f.id) > 0; }),
                files.end());
  }
  int added = 0;
  for (const BaseFileInfo& f : files) {
    // Counts rows really added: duplicates and manuals do not use up the 30.
    if (added >= kPageSize) break;
    if (AddFolderRow(f.id)) ++added;
  }
  // Decided from the rows on show, not from the size of this page. A folder holding just one
  // manual hides the blank page above, adds no row and gets the blank page back here; an empty
  // second page after 30 rows changes nothing. isHidden() reads the widget's own flag, so this
  // also works before the form itself is visible.
  if (shownIds_.empty() && frame_empty_->isHidden()) frame_empty_->show();
  listWidget_->setVisible(frame_empty_->isHidden());
  requestPending_ = false;
}

void ChessManualSelectMoveFormEx::OnPageState(int64_t folderId, int next) {
  // The page number of a folder already left would make the next request skip or repeat pages of
  // the current one.
  if (folderId == currentFolderId_) nextPage_ = next;
}

void ChessManualSelectMoveFormEx::UpdateTitle() {
  if (currentFolderId_ == 0) {
    lb_title_->setText(QStringLiteral("请选择文件夹"));
    fr_return_->hide();
    title_layout_->setContentsMargins(0, 0, 0, 0);
    lb_title_->setFixedWidth(600);
  } else {
    SetPlainText(lb_title_, QString::fromStdWString(
        ChessManualResourceCache::GetInstance()->GetResourceInfo(currentFolderId_).title));
    fr_return_->show();
    // The title gives up width for the return button: of the form's 600 px, 470 for the label and
    // 65 for the right margin leave 65 on the left, which keeps the text about centred.
    title_layout_->setContentsMargins(0, 0, 65, 0);
    lb_title_->setFixedWidth(470);
  }
}

// Returns true only when a row was added. The type comes from the cache, and an id refused as a
// non-folder is not put into shownIds_, so that set holds exactly the rows of the list.
bool ChessManualSelectMoveFormEx::AddFolderRow(int64_t id) {
  if (shownIds_.count(id)) return false;
  if (ChessManualResourceCache::GetInstance()->GetResourceInfo(id).resType != kManualResFolder)
    return false;
  shownIds_.insert(id);
  auto* row = new ChessManualSelectMoveItemFormEx(id);
  row->SetOpenCallback(ToWeakCallback([this](int64_t folder) { OpenFolder(folder); }));
  auto* item = new QListWidgetItem(listWidget_);
  // The item itself has no text, so its height must be given; 50 is the fixed height of the row
  // widget.
  item->setSizeHint(QSize(0, 50));
  listWidget_->setItemWidget(item, row);
  return true;
}

// Rows and shownIds_ are cleared together, otherwise a folder visited again would have its rows
// refused as duplicates. The folder and page are set before the request because RequestNextPage
// reads both.
void ChessManualSelectMoveFormEx::OpenFolder(int64_t id) {
  listWidget_->clear();
  shownIds_.clear();
  currentFolderId_ = id;
  nextPage_ = 0;
  RequestNextPage();
}

void ChessManualSelectMoveFormEx::SlotClickReturn() {
  if (currentFolderId_ == 0) return;
  OpenFolder(ChessManualResourceCache::GetInstance()->GetResourceInfo(currentFolderId_).parentId);
}

void ChessManualSelectMoveFormEx::SlotValueChanged(int value) {
  // Value and maximum are equal exactly at the bottom of the list.
  if (value == listWidget_->verticalScrollBar()->maximum()) RequestNextPage();
}

void ChessManualSelectMoveFormEx::SlotClickConfirm() {
  // Compares with the parent of the first selected resource only. If that parent is 7, confirming
  // inside folder 7 shows the toast and leaves the dialog open; the user can then pick another
  // folder.
  if (currentFolderId_ == sourceFolderId_) {
    ShowToast(L"不能移动到原目录", 3);
    return;
  }
  const std::vector<__int64> ids(movingIds_.begin(), movingIds_.end());
  ChessManualController::GetInstance()->MoveResources(ids, currentFolderId_);
  // Closes the overlay right after sending, without waiting for the result of the move.
  HideManualShadowForm();
}

void ChessManualSelectMoveFormEx::SlotClickCancel() { HideManualShadowForm(); }
