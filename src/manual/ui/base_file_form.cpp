/*
 * Shows one record of the manual library as a 100 by 100 tile with an icon above an editable
 * title, and puts such tiles in order. Input on the child widgets runs through eventFilter, which
 * selects the tile, opens it or starts a rename. A rename goes from BeginRename through CheckName
 * and CommitRename to EndRename, and the read-only flag of the title box tells whether one is
 * under way. The object names of the title box pick its look and also hold the selection state.
 * Create picks the subclass for a resource type, and InsertTileOrdered finds the tile's place
 * among those shown.
 */
#include "manual/ui/base_file_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/ui/chess_file_form.h"
#include "manual/ui/chess_manual_create_form_ex.h"
#include "manual/ui/file_folder_form.h"
#include "manual/ui/go_chess_file_form.h"
#include "manual/ui/manual_ui_util.h"
#include "manual/manual_resource.h"
#include "ui/flow_layout.h"
#include "ui/msg_box.h"
#include "ui/text_fitting.h"

namespace {
void ShowNotice(const wchar_t* text) {
  ShowMsgBoxWithCallback(text, nullptr, L"提示", L"", L"", 0, false);
}
}  // namespace

BaseFileForm::BaseFileForm(QWidget* parent) : QWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(100, 100);

  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* main_layout = new QVBoxLayout();
  main_layout->setSpacing(3);
  main_layout->setContentsMargins(-1, 0, -1, 0);
  outer->addLayout(main_layout);

  auto* icon_row = new QHBoxLayout();
  icon_row->setSpacing(0);
  fr_label_ = new QFrame(this);
  fr_label_->setFixedSize(80, 60);
  auto* icon_layout = new QHBoxLayout(fr_label_);
  icon_layout->setSpacing(0);
  icon_layout->setContentsMargins(0, 8, 0, 8);
  lb_item_icon_ = new QLabel(fr_label_);
  lb_item_icon_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  lb_item_icon_->setAlignment(Qt::AlignCenter);
  icon_layout->addWidget(lb_item_icon_, 0, Qt::AlignCenter);
  icon_row->addWidget(fr_label_);
  main_layout->addLayout(icon_row);

  auto* name_row = new QHBoxLayout();
  name_row->setSpacing(0);
  name_row->setContentsMargins(0, 0, -1, -1);
  textEdit_ = new QTextEdit(this);
  textEdit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  textEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textEdit_->setReadOnly(true);
  textEdit_->setAcceptRichText(false);
  textEdit_->setFrameShape(QFrame::NoFrame);
  textEdit_->viewport()->setCursor(Qt::ArrowCursor);
  // The heights fill the tile exactly: 60 for the icon, 3 spacing and 37 for the title.
  textEdit_->setFixedSize(80, 37);
  name_row->addWidget(textEdit_);
  main_layout->addLayout(name_row);
  main_layout->addStretch();

  // The text edit needs two filters: mouse events arrive at its viewport, key and focus events at
  // the edit itself.
  textEdit_->installEventFilter(this);
  textEdit_->viewport()->installEventFilter(this);
  fr_label_->installEventFilter(this);

  textEdit_->setContextMenuPolicy(Qt::CustomContextMenu);
  fr_label_->setContextMenuPolicy(Qt::CustomContextMenu);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(textEdit_, &QWidget::customContextMenuRequested, this, &BaseFileForm::SlotMenuRequest);
  connect(fr_label_, &QWidget::customContextMenuRequested, this, &BaseFileForm::SlotMenuRequest);
  // Runs for titles set by code as well as for typed ones, so the height follows both.
  connect(textEdit_, &QTextEdit::textChanged, this, &BaseFileForm::SlotUpdateHeight);

  // Covers the whole tile while shown, so clicks no longer reach the title and icon below. The
  // check box is its child and appears and hides with it.
  checkOverlay_ = new QFrame(this);
  checkOverlay_->setGeometry(0, 0, 100, 100);
  checkOverlay_->hide();
  checkBox_ = new QCheckBox(checkOverlay_);
  checkBox_->setFixedSize(30, 30);
  checkBox_->move(65, 5);
  checkBox_->setCursor(Qt::PointingHandCursor);

  checkOverlay_->setObjectName(QStringLiteral("fr_white_transparent"));
  checkBox_->setObjectName(QStringLiteral("cb_select"));
  textEdit_->viewport()->setObjectName(QStringLiteral("wid_transparent"));
  textEdit_->setObjectName(QStringLiteral("te_405"));
  fr_label_->setObjectName(QStringLiteral("fr_transparent"));
}

BaseFileForm::~BaseFileForm() = default;

void BaseFileForm::SetFileInfo(const BaseFileInfo& info) {
  fileInfo_ = info;
  ShowTitle(info.title);
}

// Aligns after setting the text, because the alignment belongs to the current paragraph and
// setPlainText replaces the content.
void BaseFileForm::ShowTitle(const std::wstring& title) {
  textEdit_->setPlainText(QString::fromStdWString(title));
  textEdit_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void BaseFileForm::ApplyTitle(const std::wstring& title) {
  // A record the cache no longer holds would come back as the default one (id 0):
  // the tile keeps its own record then, so that it still names its resource.
  const BaseFileInfo cached = ChessManualResourceCache::GetInstance()->GetResourceInfo(fileInfo_.id);
  if (cached.id == fileInfo_.id) fileInfo_ = cached;
  // During a rename the box already shows the new title; setting it again would needlessly reset
  // the cursor. The parameter changes only the display, while the title in fileInfo_ comes from
  // the cache.
  if (QString::fromStdWString(title) != textEdit_->toPlainText()) ShowTitle(title);
}

// Repeated calls with the same value do nothing. Leaving the mode clears the tick, so IsChecked is
// false outside it and the next round starts unticked.
void BaseFileForm::SetManageMode(bool on) {
  if (on && !manageMode_) {
    checkOverlay_->show();
    checkOverlay_->raise();
    manageMode_ = true;
  } else if (!on && manageMode_) {
    checkBox_->setChecked(false);
    checkOverlay_->hide();
    manageMode_ = false;
  }
}

bool BaseFileForm::IsChecked() const { return checkBox_->checkState() == Qt::Checked; }

// There is no separate flag: ShowSelectedStyle sets this name, and starting or ending a rename
// replaces it, so a tile being renamed doesn't count as selected.
bool BaseFileForm::IsSelected() const { return textEdit_->objectName() == QLatin1String("te_406"); }

void BaseFileForm::ResetStyle() {
  if (textEdit_->objectName() == QLatin1String("te_405")) return;
  SetStyleName(textEdit_, "te_405");
  SetStyleName(fr_label_, "fr_transparent");
}

void BaseFileForm::ShowSelectedStyle() {
  SetStyleName(textEdit_, "te_406");
  SetStyleName(fr_label_, "fr_select_bg");
}

// Making the box writable also switches eventFilter over: clicks then place the cursor instead of
// selecting the tile, and losing focus commits the name.
void BaseFileForm::BeginRename() {
  if (!editable_) return;
  textEdit_->setFrameShape(QFrame::StyledPanel);
  textEdit_->setReadOnly(false);
  textEdit_->viewport()->setCursor(Qt::IBeamCursor);
  SetStyleName(textEdit_, "te_407");
  SetStyleName(fr_label_, "fr_transparent");
  textEdit_->setFocus();
  textEdit_->moveCursor(QTextCursor::End);
}

// Trims only for the check; CommitRename takes the text as typed. The length counts UTF-16 units,
// so a character outside the basic plane counts as two. An empty name leaves the box as it is,
// while a too long one brings back the stored title. After a false answer the callers skip
// EndRename, so the box stays editable.
bool BaseFileForm::CheckName() {
  const QString name = textEdit_->toPlainText().trimmed();
  if (name.isEmpty()) {
    ShowNotice(L"请输入正确的文件名称哦~");
    return false;
  }
  if (name.size() > kMaxTitleUnits) {
    ShowNotice(L"文件名请不要超过十个字哦~");
    ShowTitle(fileInfo_.title);
    return false;
  }
  return true;
}

// An unchanged title ends here without reaching the controller. Otherwise the tile is updated
// first and the controller is told afterwards.
void BaseFileForm::CommitRename() {
  if (!editable_) return;
  const std::wstring text = textEdit_->toPlainText().toStdWString();
  if (text == fileInfo_.title) return;
  const __int64 id = fileInfo_.id;
  ApplyTitle(text);
  ChessManualController::GetInstance()->RenameFile(id, text);
}

// Read-only is what prevents a second commit: after Enter, the later loss of focus finds the box
// closed and does nothing.
void BaseFileForm::EndRename() {
  QTextCursor cursor = textEdit_->textCursor();
  cursor.clearSelection();
  textEdit_->setTextCursor(cursor);
  textEdit_->setFrameShape(QFrame::NoFrame);
  textEdit_->viewport()->setCursor(Qt::ArrowCursor);
  SetStyleName(textEdit_, "te_405");
  textEdit_->setReadOnly(true);
}

// Returning true swallows an event, false lets the widget handle it as usual. A double click on
// the title starts a rename, one on the icon or badge opens the record.
bool BaseFileForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == textEdit_->viewport()) {
    if (type == QEvent::MouseButtonPress && textEdit_->isReadOnly()) {
      // The callback comes before the highlight; in the other order, a callback that resets the
      // tiles' styles would wipe out this one's as well.
      if (callbacks_.onPressed) callbacks_.onPressed();
      ShowSelectedStyle();
    } else if (type == QEvent::MouseButtonDblClick && textEdit_->isReadOnly()) {
      BeginRename();
    }
    return false;
  }
  if (watched == textEdit_) {
    // Comes before the focus moves, and returning false lets it move on.
    if (type == QEvent::FocusAboutToChange && !textEdit_->isReadOnly()) {
      if (CheckName()) {
        CommitRename();
        EndRename();
      }
      return false;
    }
    if (type == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!CheckName()) return false;
        CommitRename();
        EndRename();
        // Swallowed so that Enter puts no line break into the name.
        return true;
      }
    }
    return false;
  }
  // The badge lies over the icon area and would otherwise catch its clicks without effect. It is
  // null until AddBadge has run.
  if (watched == fr_label_ || (badge_ && watched == badge_)) {
    if (type == QEvent::MouseButtonPress && textEdit_->isReadOnly()) {
      if (callbacks_.onPressed) callbacks_.onPressed();
      ShowSelectedStyle();
      return true;
    }
    if (type == QEvent::MouseButtonDblClick) Open();
    return false;
  }
  return QWidget::eventFilter(watched, event);
}

void BaseFileForm::SlotMenuRequest(QPoint pos) {
  if (!editable_ || !callbacks_.onMenuRequested) return;
  callbacks_.onMenuRequested(mapToParent(pos), fileInfo_.id);
}

void BaseFileForm::SlotUpdateHeight() {
  // The wrapping works on a copy, and only the measured width is used. Below 74 the title gets a
  // height of 23, otherwise the full 37.
  QString copy = textEdit_->toPlainText();
  const int width = WrapTextByWidthContinuous(copy, 0, 12, 74);
  textEdit_->setFixedHeight(width < 74 ? 23 : 37);
}

void BaseFileForm::SetIconStyle(const char* name, int width, int height) {
  SetStyleName(lb_item_icon_, name);
  lb_item_icon_->setFixedSize(width, height);
}

// Later calls do nothing, so a tile has one badge at most.
void BaseFileForm::AddBadge() {
  if (badge_) return;
  badge_ = new QLabel(QStringLiteral("SGF"), this);
  badge_->setFixedSize(48, 17);
  badge_->move(26, 39);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setObjectName(QStringLiteral("lb_sgf_big_icon"));
  badge_->installEventFilter(this);
  // A child added to a parent that is already visible stays hidden until shown. It also lies on
  // top of its siblings, so a visible check overlay is raised above it again.
  badge_->show();
  if (checkOverlay_->isVisible()) checkOverlay_->raise();
}

// Reports the activation even for a tile that isn't editable. The form is created only after all
// checks, so no early return leaves one behind.
void BaseFileForm::OpenManual(bool go) {
  if (callbacks_.onActivated) callbacks_.onActivated();
  if (!editable_) return;
  if (!IsManualEditorAvailable()) {
    ShowMsgBoxWithCallback(L"CEF控件不支持！", nullptr, L"提示", L"确认", L"", 0, false);
    return;
  }
  if (!ManualMainWindow()) return;
  ShowInManualShadowForm(
      new ChessManualCreateFormEx(fileInfo_.title, ManualEditorUrl(fileInfo_.id, go)));
}

// An unknown type gives null, so the caller must check before using the tile.
BaseFileForm* BaseFileForm::Create(int resType, QWidget* parent) {
  switch (resType) {
    case kManualResFolder:
      return new FileFolderForm(parent);
    case kManualResChess:
      return new ChessFileForm(parent);
    case kManualResGo:
      return new GoChessFileForm(parent);
    default:
      return nullptr;
  }
}

// Keeps folders ahead of other records and sorts each group by gmtUpdate, newest first. The tiles
// already shown must be in this order, as both scans stop at the first one that doesn't fit.
void InsertTileOrdered(FlowLayout* flow, BaseFileForm* tile, const BaseFileInfo& record) {
  auto* cache = ChessManualResourceCache::GetInstance();
  const int count = flow->count();
  auto tile_at = [flow](int i) -> BaseFileForm* {
    QLayoutItem* item = flow->itemAt(i);
    return item ? qobject_cast<BaseFileForm*>(item->widget()) : nullptr;
  };
  int folders = 0;
  for (int i = 0; i < count; ++i) {
    BaseFileForm* shown = tile_at(i);
    if (!shown) continue;
    if (cache->GetResourceInfo(shown->GetFileId()).resType != kManualResFolder) break;
    ++folders;
  }
  const bool is_folder = record.resType == kManualResFolder;
  const int first = is_folder ? 0 : folders;
  const int end = is_folder ? folders : count;
  // Searches backwards for the first newer tile and inserts right behind it. With two folders and
  // files of 9, 7 and 5, a new 7 passes 5 and the equal 7, stops at 9 and gets index 3. In an
  // empty group the position stays at end.
  int position = end;
  for (int i = end - 1; i >= first; --i) {
    BaseFileForm* shown = tile_at(i);
    if (!shown) continue;
    if (cache->GetResourceInfo(shown->GetFileId()).gmtUpdate > record.gmtUpdate) break;
    position = i;
  }
  flow->InsertWidget(position, tile);
}
