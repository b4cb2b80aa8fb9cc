/*
 * Opens, refreshes and closes the record windows, using the window registry to find one that is
 * already open. A record entry point either hands new data to the open window, which discards its
 * form and builds another, or creates a window, calls InitWindow and shows it. The list entry
 * points leave that choice to ShowSingleWindow. Go windows borrow stone pointers just long enough
 * to build the form, whereas chess windows keep their own copy of the commands.
 */
#include "records/ui/board_record_windows.h"

#include <QVBoxLayout>

#include "records/ui/chess_board_record_form_ex.h"
#include "records/ui/chess_board_record_list_form_ex.h"
#include "records/ui/go_board_record_form_ex.h"
#include "records/ui/go_board_record_list_form_ex.h"
#include "ui/window_registry.h"
#include "ui/window_compositing.h"

// Namespace-scope const objects have internal linkage by default; the extern declarations in the
// header let other sources link to these names.
const wchar_t kGoBoardRecordWindowName[] = L"GoBoardRecordWindows";
const wchar_t kChessBoardRecordWindowName[] = L"ChessBoardRecordWindows";
const wchar_t kGoBoardRecordListWindowName[] = L"GoBoardRecordListWindows";
const wchar_t kChessBoardRecordListWindowName[] = L"ChessBoardRecordListWindows";

namespace {

// Null when no window has the name or when the registered one is of another type; the record entry
// points then build a new window.
template <typename Window>
Window* OpenWindow(const wchar_t* name) {
  return dynamic_cast<Window*>(WindowRegistry::GetInstance()->GetWindow(name, name));
}

// Does nothing when no such window is registered, so callers of the Close functions need no check
// first.
void CloseOpenWindow(const wchar_t* name) {
  if (BaseWindow* window = WindowRegistry::GetInstance()->GetWindow(name, name)) window->close();
}

void BringToFront(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

BoardRecordWindowBase::BoardRecordWindowBase(std::wstring name, const char* objectName,
                                             QSize size, QRect inner, bool translucentNow)
    : BaseWindow(nullptr), name_(std::move(name)) {
  setObjectName(QString::fromLatin1(objectName));
  resize(size);
  // The layout sits on a holder widget, not on the window, so the form's size does not drive the
  // window's. The holder reaches five pixels past the right and bottom edges (521 against 516, or
  // 621 against 616).
  auto* holder = new QWidget(this);
  holder->setObjectName(QStringLiteral("verticalLayoutWidget"));
  holder->setGeometry(inner);
  main_layout_ = new QVBoxLayout(holder);
  main_layout_->setObjectName(QStringLiteral("main_layout"));
  main_layout_->setContentsMargins(0, 0, 0, 0);
  // Replaces the whole flag set; Qt hides a visible widget when its flags change, so this is done
  // before the first show.
  setWindowFlags(Qt::FramelessWindowHint);
  // The record form covers the whole window, square-cornered.
  if (translucentNow) MakeTranslucentCardWindow(this, this, 0);
}

void BoardRecordWindowBase::OnReceiveClose() { close(); }

// ---- Go record ----

GoBoardRecordWindow::GoBoardRecordWindow(const std::vector<GoButton*>& stones, int boardIndex,
                                         int selectedRow)
    : BoardRecordWindowBase(kGoBoardRecordWindowName, "GoBoardRecordWin", QSize(516, 436),
                            QRect(0, 0, 521, 441), true),
      stones_(stones),
      board_index_(boardIndex),
      selected_row_(selectedRow) {}

void GoBoardRecordWindow::OnInitWindow() {
  setWindowTitle(QStringLiteral("棋谱"));
  CreateRecordForm();
}

void GoBoardRecordWindow::CreateRecordForm() {
  // Created without a parent; addWidget below gives it to the layout's holder, which then owns it.
  form_ = new GoBoardRecordFormEx(stones_, board_index_, selected_row_, nullptr);
  // The caller deletes the stones once Show returns; the form has read them.
  stones_.clear();
  form_->setFixedSize(516, 436);
  main_layout_->addWidget(form_);
  connect(form_, &GoBoardRecordFormEx::OnNitifyClose, this,
          &BoardRecordWindowBase::OnReceiveClose);
}

void GoBoardRecordWindow::UpdateRecord(const std::vector<GoButton*>& stones, int boardIndex,
                                       int selectedRow) {
  // The fields must hold the new record before CreateRecordForm runs, as it takes its arguments
  // from them.
  stones_ = stones;
  board_index_ = boardIndex;
  selected_row_ = selectedRow;
  main_layout_->removeWidget(form_);
  // Deleted at once, not later, so pointers taken earlier from form() are dead after this call.
  // The replacement is built and connected before the function returns.
  delete form_;
  CreateRecordForm();
}

// ---- chess record ----

ChessBoardRecordWindow::ChessBoardRecordWindow(const ChessCmdInfoVector& record, int boardIndex,
                                               int selectedRow)
    : BoardRecordWindowBase(kChessBoardRecordWindowName, "GoBoardRecordWin", QSize(516, 436),
                            QRect(0, 0, 521, 441), false),
      record_(record),
      board_index_(boardIndex),
      selected_row_(selectedRow) {}

void ChessBoardRecordWindow::OnInitWindow() {
  setWindowTitle(QStringLiteral("国际象棋记谱"));
  // Done here since the constructor passes false for translucentNow; the other three windows get
  // it from the base constructor.
  MakeTranslucentCardWindow(this, this, 0);
  CreateRecordForm();
}

void ChessBoardRecordWindow::CreateRecordForm() {
  // record_ is the window's own copy, so unlike the Go stones it can stay after the form is built.
  form_ = new ChessBoardRecordFormEx(record_, board_index_, selected_row_, nullptr);
  form_->setFixedSize(516, 436);
  main_layout_->addWidget(form_);
  connect(form_, &ChessBoardRecordFormEx::OnNitifyClose, this,
          &BoardRecordWindowBase::OnReceiveClose);
}

void ChessBoardRecordWindow::UpdateRecord(const ChessCmdInfoVector& record, int boardIndex,
                                          int selectedRow) {
  record_ = record;
  board_index_ = boardIndex;
  selected_row_ = selectedRow;
  main_layout_->removeWidget(form_);
  delete form_;
  CreateRecordForm();
}

// ---- Go record list ----

GoBoardRecordListWindow::GoBoardRecordListWindow(
    const std::vector<std::vector<GoButton*>>& records)
    : BoardRecordWindowBase(kGoBoardRecordListWindowName, "GoBoardRecordListWin",
                            QSize(616, 276), QRect(0, 0, 621, 281), true),
      records_(records) {}

void GoBoardRecordListWindow::OnInitWindow() {
  setWindowTitle(QStringLiteral("Form"));
  auto* form = new GoBoardRecordListFormEx(records_, nullptr);
  // Drops the borrowed pointers once the form's constructor has returned; the form must have
  // finished reading the stones by then.
  records_.clear();
  main_layout_->addWidget(form);
  connect(form, &GoBoardRecordListFormEx::OnNitifyClose, this,
          &BoardRecordWindowBase::OnReceiveClose);
  form_ = form;
}

// ---- chess record list ----

ChessBoardRecordListWindow::ChessBoardRecordListWindow(
    const std::vector<ChessCmdInfoVector>& records)
    : BoardRecordWindowBase(kChessBoardRecordListWindowName, "GoBoardRecordListWin",
                            QSize(616, 276), QRect(0, 0, 621, 281), true),
      records_(records) {}

void ChessBoardRecordListWindow::OnInitWindow() {
  setWindowTitle(QStringLiteral("Form"));
  auto* form = new ChessBoardRecordListFormEx(records_, nullptr);
  main_layout_->addWidget(form);
  connect(form, &ChessBoardRecordListFormEx::OnNitifyClose, this,
          &BoardRecordWindowBase::OnReceiveClose);
  form_ = form;
}

// ---- the entry points ----

void ShowGoBoardRecordWindow(std::vector<GoButton*> stones, int boardIndex, int selectedRow) {
  if (auto* open = OpenWindow<GoBoardRecordWindow>(kGoBoardRecordWindowName)) {
    // stones is a copy of the vector, but its pointers still refer to the caller's widgets, which
    // must live until this function returns.
    open->UpdateRecord(stones, boardIndex, selectedRow);
    BringToFront(open);
    return;
  }
  auto* window = new GoBoardRecordWindow(stones, boardIndex, selectedRow);
  // Has to come before show, because the form does not exist until OnInitWindow has run.
  window->InitWindow();
  window->show();
}

void ShowChessBoardRecordWindow(ChessCmdInfoVector record, int boardIndex, int selectedRow) {
  if (auto* open = OpenWindow<ChessBoardRecordWindow>(kChessBoardRecordWindowName)) {
    open->UpdateRecord(record, boardIndex, selectedRow);
    BringToFront(open);
    return;
  }
  auto* window = new ChessBoardRecordWindow(record, boardIndex, selectedRow);
  window->InitWindow();
  window->show();
}

void ShowGoBoardRecordListWindow(std::vector<std::vector<GoButton*>> records) {
  // An open list keeps the games it was built with; to show newer ones it has to be closed first.
  ShowSingleWindow<GoBoardRecordListWindow>(kGoBoardRecordListWindowName, records);
}

void ShowChessBoardRecordListWindow(std::vector<ChessCmdInfoVector> records) {
  ShowSingleWindow<ChessBoardRecordListWindow>(kChessBoardRecordListWindowName, records);
}

void CloseGoBoardRecordWindow() { CloseOpenWindow(kGoBoardRecordWindowName); }
void CloseChessBoardRecordWindow() { CloseOpenWindow(kChessBoardRecordWindowName); }
void CloseGoBoardRecordListWindow() { CloseOpenWindow(kGoBoardRecordListWindowName); }
void CloseChessBoardRecordListWindow() { CloseOpenWindow(kChessBoardRecordListWindowName); }
