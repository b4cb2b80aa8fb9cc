/*
 * Lists earlier games as tiles with small boards and lets the user import one or save one as a
 * manual. The games are read once into a queue, and tiles are made from it in batches, the first
 * at construction and more when the scroll bar reaches its end. Import and save hide the dialog
 * while a further dialog asks; the answer comes back through a weak callback and either shows this
 * one again or reports through on_load_ or on_saved_ and closes it. Closing destroys the dialog,
 * so it has to be hidden, not closed, while an answer is pending.
 */
#include "records/ui/select_history_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "base/utf_util.h"
#include "base/widget_geometry.h"
#include "game/chess_board.h"
#include "game/go_button.h"
#include "game/board_notation.h"
#include "records/ui/chess_history_item_form.h"
#include "records/ui/dialog_parts.h"
#include "records/ui/go_board_record_list_item_form_ex.h"
#include "records/ui/record_form_style.h"
#include "records/ui/select_confirm_form.h"
#include "ui/common_blank_page.h"
#include "ui/flow_layout.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"
#include "ui/window_compositing.h"

namespace {

SelectHistoryDialog::HistoryReader& TestReader() {
  static SelectHistoryDialog::HistoryReader reader;
  return reader;
}

SelectHistoryDialog::SaveDialogMaker& SaveMaker() {
  static SelectHistoryDialog::SaveDialogMaker maker;
  return maker;
}

// The kind of a whole game; the kind of a single piece in AddTile is another field with its own
// values.
constexpr int kChessKind = 3;

}  // namespace

void SelectHistoryDialog::SetSaveDialogMaker(SaveDialogMaker maker) {
  SaveMaker() = std::move(maker);
}

void SelectHistoryDialog::SetHistoryReaderForTesting(HistoryReader reader) {
  TestReader() = std::move(reader);
}

SelectHistoryDialog::SelectHistoryDialog(LoadCallback onLoad, SavedCallback onSaved,
                                         QWidget* parent)
    : QDialog(parent), on_load_(std::move(onLoad)), on_saved_(std::move(onSaved)) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  MakeTranslucentCardWindow(this, this, 4);
  // close() now deletes the dialog through deleteLater(), so the code after a close() call, also
  // in a sub-dialog that is just answering, can still finish.
  setAttribute(Qt::WA_DeleteOnClose);
  records_ui::InitRecordResources();
  BuildForm();

  std::vector<HistoryBoardEntry> games;
  if (TestReader()) TestReader()(&games);
  else ChessCommandManager::GetInstance()->GetHistoryList(&games);
  queue_.assign(games.begin(), games.end());
  if (queue_.empty()) ShowEmptyPage();
  else LoadBatch();
}

SelectHistoryDialog::~SelectHistoryDialog() {
  // The sub-dialogs live under the opener; they serve this dialog only.
  delete confirm_;
  if (save_dialog_) save_dialog_->deleteLater();
  if (no_moves_question_) no_moves_question_->deleteLater();
}

void SelectHistoryDialog::BuildForm() {
  setObjectName(QStringLiteral("SelectHistoryFormUI"));
  setWindowTitle(QStringLiteral("Form"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  fr_title_ = records_ui::NamedFrame("fr_title", this);
  auto* title_row = new QHBoxLayout(fr_title_);
  title_row->setContentsMargins(12, 0, 12, 0);
  lb_title_ = records_ui::NamedLabel("lb_title", QStringLiteral("历史棋局"), fr_title_);
  lb_tip_ = records_ui::NamedLabel("lb_tip", QStringLiteral("（选中棋局可进行复盘）"), fr_title_);
  btn_close_ = records_ui::NamedButton("btn_close", QString(), fr_title_);
  title_row->addWidget(lb_title_);
  title_row->addWidget(lb_tip_);
  title_row->addStretch();
  title_row->addWidget(btn_close_);
  column->addWidget(fr_title_);

  scrollArea_ = records_ui::MakeTileArea(this, &scrollAreaWidgetContents_, &flow_, 14);
  flow_->setContentsMargins(21, 26, 0, 0);
  column->addWidget(scrollArea_);

  fr_button_ = records_ui::NamedFrame("fr_button", this);
  auto* buttons = new QHBoxLayout(fr_button_);
  buttons->setSpacing(60);
  buttons->setContentsMargins(0, 18, 0, 18);
  buttons->addStretch();
  btn_save_ = records_ui::NamedButton("btn_save", QStringLiteral("保存棋谱"), fr_button_);
  btn_leading_in_ =
      records_ui::NamedButton("btn_leading_in", QStringLiteral("导入棋谱"), fr_button_);
  buttons->addWidget(btn_save_);
  buttons->addWidget(btn_leading_in_);
  buttons->addStretch();
  column->addWidget(fr_button_);

  setFixedSize(500, 430);
  fr_title_->setFixedHeight(50);
  btn_close_->setFixedSize(15, 15);
  btn_leading_in_->setFixedSize(90, 36);
  btn_save_->setFixedSize(90, 36);

  connect(btn_close_, &QPushButton::clicked, this, &SelectHistoryDialog::SlotClickedClose);
  connect(btn_leading_in_, &QPushButton::clicked, this, &SelectHistoryDialog::SlotClickedConfirm);
  connect(btn_save_, &QPushButton::clicked, this, &SelectHistoryDialog::SlotClickedSave);
  connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &SelectHistoryDialog::SlotScrollToEnd);

  setObjectName(QStringLiteral("wid_transparent"));
  fr_title_->setObjectName(QStringLiteral("fr_418"));
  btn_close_->setObjectName(QStringLiteral("btn_close_type_450"));
  records_ui::RenameAndRestyle(scrollAreaWidgetContents_, "wid_1");
  btn_leading_in_->setObjectName(QStringLiteral("btn_orange_type_402"));
  btn_save_->setObjectName(QStringLiteral("btn_orange_type_401"));
  lb_title_->setObjectName(QStringLiteral("lb_text_462"));
  lb_tip_->setObjectName(QStringLiteral("lb_text_151"));
  fr_button_->setObjectName(QStringLiteral("wid_4"));
  // Saving needs the manual library's dialog; without it the dialog only imports.
  btn_save_->setVisible(static_cast<bool>(SaveMaker()));
}

void SelectHistoryDialog::LoadBatch() {
  // Adding tiles moves the scroll bar, which may ask for a batch while one is loading.
  if (loading_) return;
  loading_ = true;
  for (int i = 0; i < kBatchSize && !queue_.empty(); ++i) {
    // Copied, since pop_front() would leave a reference to the front entry dangling.
    const HistoryBoardEntry game = queue_.front();
    queue_.pop_front();
    AddTile(game);
  }
  loading_ = false;
}

void SelectHistoryDialog::AddTile(const HistoryBoardEntry& game) {
  auto* tile = new ChessHistoryItemForm(game.isCurrent, game.ruleMode != 0 ? 1 : 0, this);
  flow_->addWidget(tile);
  if (game.kind == kChessKind) {
    auto* board = new ChessBoard(true, 130, 15, 6, 6, tile);
    tile->SetBoard(board);
    board->RecoveryBoard(game.pieces);
  } else {
    const int size = ChessRoadSizeFromType(game.kind);
    std::vector<GoButton*> stones;
    for (const ChessInfo& piece : game.pieces) {
      // A negative kind puts no stone on the board; 1 passes true to GoButton and other values
      // false.
      if (piece.kind < 0) continue;
      stones.push_back(new GoButton(piece.x, piece.y, size, piece.kind == 1, nullptr));
    }
    tile->SetBoard(new GoBoardRecordListItemFormEx(size, stones, tile));
    // The thumbnail has placed stones of its own; these were only read.
    for (GoButton* stone : stones) delete stone;
  }
  tile->SetSelectCallback(ToWeakCallback([this] {
    // This clears the tile that called as well, so a tile has to mark itself selected after the
    // callback, not before.
    for (ChessHistoryItemForm* other : Tiles()) other->SetSelected(false);
  }));
  tile->SetHasMoves(game.hasAppliedMoves);
  tile->SetBoardIndex(game.historyIndex);
  tile->SetName(UTF8ToUTF16(game.name));
}

// Once set, blank_page_ also tells the import and save buttons that there is no game to act on.
void SelectHistoryDialog::ShowEmptyPage() {
  if (blank_page_) return;
  blank_page_ = new CommonBlankPage(L"暂时没有可导入的历史棋局", L"", scrollAreaWidgetContents_);
  blank_page_->SetImageStyle("lb_blank_type_402");
  blank_page_->SetImageSize(120, 125);
  blank_page_->setFixedSize(500, 300);
  flow_->addWidget(blank_page_);
  // The page is as wide as the dialog, 500, so the tile margins have to go. In height the scroll
  // area gets about 430 - 50 - (18 + 36 + 18) = 308, enough for 300 but not with 26 more on top.
  flow_->setContentsMargins(0, 0, 0, 0);
  blank_page_->show();
}

std::vector<ChessHistoryItemForm*> SelectHistoryDialog::Tiles() const {
  std::vector<ChessHistoryItemForm*> tiles;
  // The layout may hold the blank page as well; qobject_cast gives null for it, so only game tiles
  // are collected, in layout order.
  for (int i = 0; i < flow_->count(); ++i)
    if (auto* tile = qobject_cast<ChessHistoryItemForm*>(flow_->itemAt(i)->widget()))
      tiles.push_back(tile);
  return tiles;
}

ChessHistoryItemForm* SelectHistoryDialog::SelectedTile() const {
  const std::vector<ChessHistoryItemForm*> tiles = Tiles();
  // Searched from the end, so the last one wins if several tiles report themselves selected.
  for (auto it = tiles.rbegin(); it != tiles.rend(); ++it)
    if ((*it)->IsSelected()) return *it;
  return nullptr;
}

void SelectHistoryDialog::SlotScrollToEnd(int value) {
  // New tiles raise the maximum, so the next arrival at the end fetches another batch; with an
  // empty queue nothing is added.
  if (value == scrollArea_->verticalScrollBar()->maximum()) LoadBatch();
}

// QDialog turns the closing of a visible dialog into reject(), which hides it, so this button and
// Escape take the same path.
void SelectHistoryDialog::SlotClickedClose() { close(); }
void SelectHistoryDialog::reject() {
  // Hidden first: a close that asks QDialog's close handling to reject must find the
  // dialog no longer shown, or it would keep it open.
  hide();
  close();
}

void SelectHistoryDialog::SlotClickedConfirm() {
  if (blank_page_) {
    close();
    return;
  }
  ChessHistoryItemForm* tile = SelectedTile();
  if (!tile) {
    ShowToast(L"尚未选择棋局,请选择之后重试~", 3);
    return;
  }
  if (tile->IsCurrent()) {
    ShowToast(L"当前棋局不能导入！", 3);
    return;
  }
  // Kept in a member because the question is answered later, after this method has returned.
  pending_load_index_ = tile->BoardIndex();
  hide();
  // Made at the first import and shown again after a refusal; its callback reads
  // pending_load_index_, so one form serves whichever tile is chosen next.
  if (!confirm_) {
    confirm_ = new SelectConfirmForm(
        ToWeakCallback([this](bool confirmed) { OnConfirmAnswer(confirmed); }), parentWidget());
  }
  if (parentWidget()) CenterWidgetOn(confirm_, parentWidget());
  confirm_->show();
}

void SelectHistoryDialog::OnConfirmAnswer(bool confirmed) {
  if (!confirmed) {
    show();
    return;
  }
  if (on_load_) on_load_(pending_load_index_);
  close();
}

void SelectHistoryDialog::SlotClickedSave() {
  if (blank_page_) {
    ShowToast(L"您当前没有历史棋局哦~", 3);
    return;
  }
  ChessHistoryItemForm* tile = SelectedTile();
  if (!tile) {
    ShowToast(L"尚未选择棋局,请选择之后重试~", 3);
    return;
  }
  // Unlike an import, a save accepts the current game, so the flag travels with the index. Both
  // are copied here for the question's callback, which runs later.
  const bool isCurrent = tile->IsCurrent();
  const int index = tile->BoardIndex();
  hide();
  if (tile->HasMoves()) {
    OpenSaveDialog(isCurrent, index);
    return;
  }
  // A game without a stone or piece moved: ask before saving it.
  if (no_moves_question_) no_moves_question_->deleteLater();
  auto* question = new MsgBox(nullptr);
  question->SetContent(QStringLiteral("提示"),
                       QStringLiteral("该棋局不含任何棋子记录，确定要保存棋谱吗？"),
                       QStringLiteral("确定"), QStringLiteral("取消"), true);
  question->SetCallback(ToWeakCallback([this, isCurrent, index](MsgBoxRet ret) {
    // Cleared once answered, so neither the destructor nor the next save calls deleteLater()
    // through this pointer.
    no_moves_question_ = nullptr;
    if (ret == kMsgBoxOk) OpenSaveDialog(isCurrent, index);
    else show();
  }));
  no_moves_question_ = question;
  if (parentWidget()) CenterWidgetOn(question, parentWidget());
  question->setWindowModality(Qt::ApplicationModal);
  question->show();
}

void SelectHistoryDialog::OpenSaveDialog(bool isCurrent, int historyIndex) {
  // Noted at each call, as the save dialog is made once and its callback reads these members for
  // the game picked last.
  pending_save_current_ = isCurrent;
  pending_save_index_ = historyIndex;
  if (!save_dialog_ && SaveMaker()) {
    save_dialog_ = SaveMaker()(
        ToWeakCallback([this](const std::wstring& name, int64_t folderId, bool saved) {
          OnSaveAnswer(name, folderId, saved);
        }),
        parentWidget());
  }
  if (!save_dialog_) {
    // With no maker, or one that gives null, the history dialog has to come back, or it would stay
    // hidden with nothing left to answer.
    show();
    return;
  }
  save_dialog_->show();
}

void SelectHistoryDialog::OnSaveAnswer(const std::wstring& name, int64_t folderId, bool saved) {
  if (!saved) {
    show();
    return;
  }
  // The game's flag and index come from the members set in OpenSaveDialog, the name and folder
  // from the save dialog; the saving itself is up to on_saved_.
  if (on_saved_) on_saved_(pending_save_current_, pending_save_index_, name, folderId);
  close();
}

void SelectHistoryDialog::showEvent(QShowEvent* event) {
  // Runs each time the dialog comes back from a sub-dialog too, so it is placed anew at every
  // show.
  records_ui::CenterOnParent(this);
  QDialog::showEvent(event);
}
