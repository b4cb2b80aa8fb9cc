/*
 * Collects the settings of a new game and hands them to a callback as a CreateResult. The
 * constructor builds the form, reads the earlier boards into board_names_, fills the lists and
 * connects the signals. Choosing a mode rebuilds the layout list, and choosing a layout that has a
 * source game copies that game's settings into the other lists and locks some of them. SlotCreate
 * reads everything back from the widgets. LayoutEntries and EarlierBoardAt share fixed_count_,
 * which must match the entries now in the layout list.
 */
#include "records/ui/create_chess_board_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "game/board_notation.h"
#include "records/ui/dialog_parts.h"
#include "ui/s_toast.h"
#include "ui/window_compositing.h"

namespace {

// These texts are both what the lists show and what the code compares currentText() with, so
// display and comparison have to use the same constant.
const QString kInitialBoard = QStringLiteral("初始棋盘");
const QString kCurrentGame = QStringLiteral("当前棋局");
const QString kPlayMode = QStringLiteral("对弈模式");
const QString kTeacher = QStringLiteral("老师");
const QString kStudent = QStringLiteral("学生");
const QString kBlackFirst = QStringLiteral("黑先");
const QString kWhiteFirst = QStringLiteral("白先");

// A function-local static, so a reader set by a test stays in force for later dialogs until it is
// replaced; setting an empty one brings back the command manager's list.
CreateChessBoardDialog::BoardNameReader& TestReader() {
  static CreateChessBoardDialog::BoardNameReader reader;
  return reader;
}

// Odd kinds are Go and even ones chess; 0 and 1 are one-to-one. Kind 3 is therefore Go but not
// one-to-one, and gets the line count row without the seat rows.
bool IsGoKind(int kind) { return kind % 2 == 1; }
bool IsOneToOneKind(int kind) { return kind == 0 || kind == 1; }

// Sizes other than 13 and 9 fall back to 19 lines, so the result always matches an entry of the
// line list.
QString LinesText(int size) {
  return size == 13 ? QStringLiteral("13路") : size == 9 ? QStringLiteral("9路")
                                                          : QStringLiteral("19路");
}

}  // namespace

void CreateChessBoardDialog::SetBoardNameReaderForTesting(BoardNameReader reader) {
  TestReader() = std::move(reader);
}

CreateChessBoardDialog::CreateChessBoardDialog(int kind, const CreateResult& current,
                                               bool forcePlay, CreateCallback onCreate,
                                               QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      on_create_(std::move(onCreate)),
      current_(current),
      force_play_(forcePlay) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  MakeTranslucentCardWindow(this, this, 4);
  // The dialog deletes itself once closed, so it must be created with new, and its opener must not
  // use the pointer after that.
  setAttribute(Qt::WA_DeleteOnClose);
  BuildForm();
  ShowRowsOfKind();
  SetSizes();

  // The names have to be read before LayoutEntries runs below, as it builds the layout list from
  // them.
  if (TestReader()) TestReader()(&board_names_);
  else ChessCommandManager::GetInstance()->GetBoardNameList(&board_names_);

  // The order counts: index 1 must be play mode, because SlotModeIndexChanged and the forced
  // choice below go by index while PlayModeShown goes by text.
  records_ui::SetLabelListEntries(com_mode_, {QStringLiteral("教学模式"), kPlayMode});
  records_ui::SetLabelListEntries(com_status_, LayoutEntries(0));
  records_ui::SetLabelListEntries(
      com_qilu_, {QStringLiteral("19路"), QStringLiteral("13路"), QStringLiteral("9路")});
  // The side that opens by the rules of each game is listed first: black in Go, white in chess. Go
  // hides this row, yet SlotCreate still reads the mover from it.
  records_ui::SetLabelListEntries(com_first_operator_, IsGoKind(kind_)
                                                           ? QStringList{kBlackFirst, kWhiteFirst}
                                                           : QStringList{kWhiteFirst, kBlackFirst});
  if (IsOneToOneKind(kind_)) {
    records_ui::SetLabelListEntries(com_black_operator_, {kTeacher, kStudent});
    records_ui::SetLabelListEntries(com_white_operator_, {kTeacher, kStudent});
  }

  connect(btn_new_, &QPushButton::clicked, this, &CreateChessBoardDialog::SlotCreate);
  connect(btn_cancel_, &QPushButton::clicked, this, &CreateChessBoardDialog::SlotClickedCancel);
  connect(btn_close_, &QPushButton::clicked, this, &CreateChessBoardDialog::SlotCloseClicked);
  // Connected after the lists are filled, so filling them does not run the slots on a
  // half-prepared form.
  connect(com_mode_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &CreateChessBoardDialog::SlotModeIndexChanged);
  connect(com_status_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &CreateChessBoardDialog::SlotStatusIndexChanged);

  // The form starts in teaching mode, where seats and first mover are not for choosing. This has
  // to precede the forced play mode, whose slot enables the three lists again.
  com_black_operator_->setEnabled(false);
  com_white_operator_->setEnabled(false);
  com_first_operator_->setEnabled(false);
  // Setting the index runs SlotModeIndexChanged, which swaps the layout list to play mode boards;
  // the mode list is then locked so that the user cannot leave play mode.
  if ((kind_ == 2 || kind_ == 3) && force_play_) {
    com_mode_->setCurrentIndex(1);
    com_mode_->setEnabled(false);
  }
  // Offers the current game's title as a start. SetSizes has already limited the field to 10
  // characters, so a longer title is cut.
  lineEdit_->setText(QString::fromStdWString(current_.title));
  lineEdit_->setFocus();
}

// Creates labels and fields for all seven rows, whatever the kind; ShowRowsOfKind later puts the
// ones needed into formLayout_. They are children of fr_contents_ from the start, so those left
// out are still owned and can be read.
void CreateChessBoardDialog::BuildForm() {
  setObjectName(QStringLiteral("CreateChessBoardDialogUI"));
  QVBoxLayout* column = records_ui::BuildDialogColumn(this, QStringLiteral("新建棋局"), &fr_title_,
                                                      &lb_title_, &btn_close_);

  fr_contents_ = records_ui::NamedFrame("fr_contents", this);
  auto* contents = new QVBoxLayout(fr_contents_);
  contents->setContentsMargins(40, 20, 40, 0);
  formLayout_ = new QFormLayout;
  formLayout_->setObjectName(QStringLiteral("formLayout"));
  formLayout_->setHorizontalSpacing(12);
  formLayout_->setVerticalSpacing(12);
  formLayout_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  contents->addLayout(formLayout_);
  contents->addStretch();
  column->addWidget(fr_contents_);

  fr_button_ = records_ui::NamedFrame("fr_button", this);
  auto* buttons = new QHBoxLayout(fr_button_);
  buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
  buttons->setContentsMargins(92, 0, 92, 0);
  btn_cancel_ = records_ui::NamedButton("btn_cancel", QStringLiteral("取消"), fr_button_);
  buttons->addWidget(btn_cancel_);
  buttons->addStretch();
  btn_new_ = records_ui::NamedButton("btn_new", QStringLiteral("新建"), fr_button_);
  buttons->addWidget(btn_new_);
  column->addWidget(fr_button_);

  lb_chess_name_ = records_ui::NamedLabel("lb_chess_name", QStringLiteral("棋局名称"), fr_contents_);
  lb_chess_mode_ = records_ui::NamedLabel("lb_chess_mode", QStringLiteral("棋盘模式"), fr_contents_);
  lb_chess_status_ =
      records_ui::NamedLabel("lb_chess_status", QStringLiteral("棋盘布局"), fr_contents_);
  lb_qilu_ = records_ui::NamedLabel("lb_qilu", QStringLiteral("棋路选择"), fr_contents_);
  lb_first_operator_ =
      records_ui::NamedLabel("lb_first_operator", QStringLiteral("棋子先行"), fr_contents_);
  lb_black_operator_ = records_ui::NamedLabel("lb_black_operator", QStringLiteral("黑方"), fr_contents_);
  lb_white_operator_ = records_ui::NamedLabel("lb_white_operator", QStringLiteral("白方"), fr_contents_);
  lineEdit_ = new QLineEdit(fr_contents_);
  lineEdit_->setObjectName(QStringLiteral("lineEdit"));
  com_mode_ = records_ui::MakeLabelList("com_mode", fr_contents_);
  com_status_ = records_ui::MakeLabelList("com_status", fr_contents_);
  com_qilu_ = records_ui::MakeLabelList("com_qilu", fr_contents_);
  com_first_operator_ = records_ui::MakeLabelList("com_first_operator", fr_contents_);
  com_black_operator_ = records_ui::MakeLabelList("com_black_operator", fr_contents_);
  com_white_operator_ = records_ui::MakeLabelList("com_white_operator", fr_contents_);

  // The style sheet knows the widgets by these names.
  fr_title_->setObjectName(QStringLiteral("fr_418"));
  btn_close_->setObjectName(QStringLiteral("btn_close_type_450"));
  btn_cancel_->setObjectName(QStringLiteral("btn_orange_type_401"));
  btn_new_->setObjectName(QStringLiteral("btn_orange_type_402"));
  lineEdit_->setObjectName(QStringLiteral("le_chess_name"));
  for (QLabel* label : {lb_chess_name_, lb_chess_mode_, lb_chess_status_, lb_qilu_,
                        lb_first_operator_, lb_black_operator_, lb_white_operator_, lb_title_})
    label->setObjectName(QStringLiteral("lb_text_465"));
  for (QComboBox* list : {com_mode_, com_status_, com_qilu_, com_first_operator_,
                          com_black_operator_, com_white_operator_})
    list->setObjectName(QStringLiteral("com_common"));
  fr_contents_->setObjectName(QStringLiteral("fr_3"));
  fr_button_->setObjectName(QStringLiteral("fr_7"));
}

void CreateChessBoardDialog::ShowRowsOfKind() {
  // Rows not offered stay out of the form and hidden.
  struct Row {
    QLabel* label;
    QWidget* field;
    bool shown;
  };
  // One-to-one kinds end up with six rows and the others with four: name, mode and layout, then
  // line count for Go or first mover for chess, then the two seats if one-to-one.
  const bool go = IsGoKind(kind_);
  const Row rows[] = {
      {lb_chess_name_, lineEdit_, true},
      {lb_chess_mode_, com_mode_, true},
      {lb_chess_status_, com_status_, true},
      {lb_qilu_, com_qilu_, go},
      {lb_first_operator_, com_first_operator_, !go},
      {lb_black_operator_, com_black_operator_, IsOneToOneKind(kind_)},
      {lb_white_operator_, com_white_operator_, IsOneToOneKind(kind_)},
  };
  for (const Row& row : rows) {
    if (row.shown) {
      formLayout_->addRow(row.label, row.field);
    } else {
      row.label->hide();
      row.field->hide();
    }
  }
}

void CreateChessBoardDialog::SetSizes() {
  // Title and buttons take 50 + 86 px, leaving 388 or 264 for the rows. Six rows of 50 with five
  // gaps of 12 and the 20 px top margin need 380; four rows need 256. Another row would call for a
  // greater height.
  const int height = IsOneToOneKind(kind_) ? 524 : 400;
  setFixedSize(424, height);
  fr_title_->setFixedSize(424, 50);
  btn_new_->setFixedSize(90, 36);
  btn_cancel_->setFixedSize(90, 36);
  btn_close_->setFixedSize(15, 15);
  fr_button_->setFixedSize(424, 86);
  fr_contents_->setFixedSize(424, height - 50 - 86);
  lineEdit_->setFixedHeight(50);
  for (QLabel* label : {lb_chess_name_, lb_chess_mode_, lb_chess_status_, lb_qilu_,
                        lb_first_operator_, lb_black_operator_, lb_white_operator_})
    label->setFixedHeight(50);
  for (QComboBox* list : {com_mode_, com_status_, com_qilu_, com_first_operator_,
                          com_black_operator_, com_white_operator_})
    list->setFixedHeight(50);
  lineEdit_->setPlaceholderText(QStringLiteral("请输入棋局名称~"));
  lineEdit_->setMaxLength(10);
  com_status_->setMaxVisibleItems(5);
}

// Builds the layout list of one mode: the initial board, the current game if it has that mode,
// then the earlier boards of that mode in board_names_ order. It also sets fixed_count_, the
// number of entries ahead of the earlier boards, so call it just when its result goes into
// com_status_.
QStringList CreateChessBoardDialog::LayoutEntries(int mode) {
  QStringList entries{kInitialBoard};
  if (current_.mode == mode) entries << kCurrentGame;
  for (const BoardNameEntry& entry : board_names_)
    if (entry.ruleMode == mode) entries << QString::fromStdWString(entry.name);
  fixed_count_ = current_.mode == mode ? 2 : 1;
  return entries;
}

bool CreateChessBoardDialog::PlayModeShown() const { return com_mode_->currentText() == kPlayMode; }

// Maps row i of the layout list to a board. With fixed_count_ 2 and boards of modes 0, 1, 0, 0,
// row 3 in mode 0 wants the second match: position 2. The returned pointer refers into
// board_names_. position may be null and is left untouched when nothing is found.
const BoardNameEntry* CreateChessBoardDialog::EarlierBoardAt(int i, int mode,
                                                             int* position) const {
  // The (i - fixed + 1)-th entry of that mode; the layout list may name more boards than
  // the log still holds, so the count is checked.
  int wanted = i - fixed_count_ + 1;
  // Rows ahead of the earlier boards come out below 1: with fixed_count_ 2, row 1 gives 0.
  if (wanted < 1) return nullptr;
  for (size_t p = 0; p < board_names_.size(); ++p) {
    if (board_names_[p].ruleMode != mode) continue;
    if (--wanted == 0) {
      if (position) *position = static_cast<int>(p);
      return &board_names_[p];
    }
  }
  return nullptr;
}

// The layout list is refilled last. fixed_count_ is already up to date by then, and if the refill
// changes the index, SlotStatusIndexChanged has the final say on which lists are enabled.
void CreateChessBoardDialog::SlotModeIndexChanged(int) {
  const int mode = com_mode_->currentIndex() == 1 ? 1 : 0;
  const QStringList entries = LayoutEntries(mode);
  const bool play = mode == 1;
  com_first_operator_->setEnabled(play);
  com_black_operator_->setEnabled(play);
  com_white_operator_->setEnabled(play);
  records_ui::SetLabelListEntries(com_status_, entries);
}

// Copies a source game's settings into the lists. Line count and first mover are locked, since the
// new game continues from that game's board; the seats stay open to change in play mode. An order
// of 0 means black moves first, any other value white.
void CreateChessBoardDialog::SetFromSource(int mode, int roadType, int order,
                                           int blackIsTeacher, int whiteIsTeacher) {
  com_qilu_->setCurrentText(LinesText(ChessRoadSizeFromType(roadType)));
  com_qilu_->setEnabled(false);
  com_first_operator_->setCurrentText(order != 0 ? kWhiteFirst : kBlackFirst);
  com_first_operator_->setEnabled(false);
  if (mode == 1) {
    com_black_operator_->setEnabled(true);
    com_white_operator_->setEnabled(true);
    // A seat value other than 0 or 1 is taken as unknown, and then neither seat is changed.
    const auto isFlag = [](int v) { return v == 0 || v == 1; };
    if (isFlag(blackIsTeacher) && isFlag(whiteIsTeacher)) {
      com_black_operator_->setCurrentText(blackIsTeacher ? kTeacher : kStudent);
      com_white_operator_->setCurrentText(whiteIsTeacher ? kTeacher : kStudent);
    }
  } else {
    // In teaching mode the teacher holds both sides, so the seats are set and locked.
    com_black_operator_->setEnabled(false);
    com_white_operator_->setEnabled(false);
    com_black_operator_->setCurrentText(kTeacher);
    com_white_operator_->setCurrentText(kTeacher);
  }
}

void CreateChessBoardDialog::SlotStatusIndexChanged(int) {
  const int i = com_status_->currentIndex();
  // A combo box reports index -1 when it is emptied, as can happen while its entries are replaced.
  if (i < 0) return;
  // The initial board has no source, so the locks SetFromSource may have set are lifted; the seats
  // open in play mode alone.
  if (i == 0) {
    com_qilu_->setEnabled(true);
    com_first_operator_->setEnabled(true);
    const bool play = PlayModeShown();
    com_black_operator_->setEnabled(play);
    com_white_operator_->setEnabled(play);
    return;
  }
  // The text is checked as well as the index: when the current game has the other mode it is not
  // listed, and row 1 is the first earlier board.
  if (i == 1 && com_status_->currentText() == kCurrentGame) {
    // The two seat fields hold 1 for the teacher and blackFirst holds 0 when black starts, the
    // same encoding SlotCreate writes.
    SetFromSource(current_.mode, current_.boardSizeCode, current_.blackFirst,
                  current_.firstSeatNotTeacher, current_.secondSeatNotTeacher);
    return;
  }
  const BoardNameEntry* source = EarlierBoardAt(i, PlayModeShown() ? 1 : 0, nullptr);
  if (!source) return;
  SetFromSource(source->ruleMode, source->kind, source->order, source->teacherPlaysBlack,
                source->teacherPlaysWhite);
}

// Turns the form into a CreateResult. Without a name it shows a toast and leaves the dialog open
// with its entries intact.
void CreateChessBoardDialog::SlotCreate() {
  const QString name = lineEdit_->text().trimmed();
  if (name.isEmpty()) {
    ShowToast(L"请输入棋局名称", 3);
    return;
  }
  CreateResult result;
  // A seat list showing anything but the teacher, or nothing at all as in kinds that get no seat
  // entries, gives 0.
  result.firstSeatNotTeacher = com_black_operator_->currentText() == kTeacher ? 1 : 0;
  result.secondSeatNotTeacher = com_white_operator_->currentText() == kTeacher ? 1 : 0;
  result.blackFirst = com_first_operator_->currentText() == kBlackFirst ? 0 : 1;
  const QString lines = com_qilu_->currentText();
  if (lines == QStringLiteral("9路")) result.boardSizeCode = ChessRoadTypeFromSize(9);
  else if (lines == QStringLiteral("13路")) result.boardSizeCode = ChessRoadTypeFromSize(13);
  else if (lines == QStringLiteral("19路")) result.boardSizeCode = ChessRoadTypeFromSize(19);
  result.mode = PlayModeShown() ? 1 : 0;
  result.title = name.toStdWString();
  const QString layout = com_status_->currentText();
  // Decides the source: kind 0 is an empty start, 1 the current game, 2 an earlier board. The
  // first two carry no index, hence -1. If the chosen board is not found, both source fields keep
  // their defaults.
  const int index = com_status_->currentIndex();
  int position = -1;
  if (index <= 0 || layout == kInitialBoard) {
    result.sourceKind = 0;
    result.sourceIndex = -1;
  } else if (index == 1 && layout == kCurrentGame) {
    result.sourceKind = 1;
    result.sourceIndex = -1;
  } else if (EarlierBoardAt(index, result.mode, &position)) {
    result.sourceKind = 2;
    // Counts from the end of the whole list, boards of both modes included: with 4 boards,
    // position 2 becomes 4 - 1 - 2 = 1, and the last board is 0.
    result.sourceIndex = static_cast<int>(board_names_.size()) - 1 - position;
  }
  // The callback comes before close(), while the dialog still exists; closing sets off its
  // deletion.
  if (on_create_) on_create_(result, kind_);
  close();
}

// Both ways out close without calling on_create_, so no game is created.
void CreateChessBoardDialog::SlotClickedCancel() { close(); }
void CreateChessBoardDialog::SlotCloseClicked() { close(); }

void CreateChessBoardDialog::showEvent(QShowEvent* event) {
  records_ui::CenterOnParent(this);
  QDialog::showEvent(event);
}
