#pragma once

#include <QRect>
#include <QSize>

#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "command/chess_cmd_info_vector.h"
#include "ui/base_window.h"

class ChessBoardRecordFormEx;
class GoBoardRecordFormEx;
class GoButton;
class QVBoxLayout;
class QWidget;

// The four windows of a lesson's board records: one Go game, one chess game, the list of
// Go games, the list of chess games. At most one window of each kind is open (the window
// registry holds it under its class name as both keys); showing a record again replaces
// the open window's form, showing a list again only brings the open window to the front.
// Each window hosts one form, which draws frame, close button and background; the form's
// close button closes the window. UI thread only.

// Registry names (class name and window id alike).
extern const wchar_t kGoBoardRecordWindowName[];
extern const wchar_t kChessBoardRecordWindowName[];
extern const wchar_t kGoBoardRecordListWindowName[];
extern const wchar_t kChessBoardRecordListWindowName[];

// The frame the four windows share: frameless, translucent, no parent, a "main_layout"
// into which the form goes.
class BoardRecordWindowBase : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  std::wstring GetWindowClassName() const override { return name_; }
  std::wstring GetWindowId() const override { return name_; }

  QVBoxLayout* mainLayout() const { return main_layout_; }

 public slots:
  void OnReceiveClose();

 protected:
  BoardRecordWindowBase(std::wstring name, const char* objectName, QSize size, QRect inner,
                        bool translucentNow);

  std::wstring name_;
  QVBoxLayout* main_layout_ = nullptr;
};

class GoBoardRecordWindow : public BoardRecordWindowBase {
  Q_OBJECT

 public:
  // The stones are read only until the form is built (in OnInitWindow / UpdateRecord).
  GoBoardRecordWindow(const std::vector<GoButton*>& stones, int boardIndex, int selectedRow);

  void OnInitWindow() override;
  void UpdateRecord(const std::vector<GoButton*>& stones, int boardIndex, int selectedRow);
  GoBoardRecordFormEx* form() const { return form_; }

 private:
  void CreateRecordForm();

  // Held only between construction and OnInitWindow; the caller deletes the stones after.
  std::vector<GoButton*> stones_;
  int board_index_;
  int selected_row_;
  GoBoardRecordFormEx* form_ = nullptr;
};

class ChessBoardRecordWindow : public BoardRecordWindowBase {
  Q_OBJECT

 public:
  ChessBoardRecordWindow(const ChessCmdInfoVector& record, int boardIndex, int selectedRow);

  void OnInitWindow() override;
  void UpdateRecord(const ChessCmdInfoVector& record, int boardIndex, int selectedRow);
  ChessBoardRecordFormEx* form() const { return form_; }

 private:
  void CreateRecordForm();

  ChessCmdInfoVector record_;
  int board_index_;
  int selected_row_;
  ChessBoardRecordFormEx* form_ = nullptr;
};

class GoBoardRecordListWindow : public BoardRecordWindowBase {
  Q_OBJECT

 public:
  explicit GoBoardRecordListWindow(const std::vector<std::vector<GoButton*>>& records);
  void OnInitWindow() override;
  QWidget* form() const { return form_; }

 private:
  std::vector<std::vector<GoButton*>> records_;  // only until OnInitWindow
  QWidget* form_ = nullptr;
};

class ChessBoardRecordListWindow : public BoardRecordWindowBase {
  Q_OBJECT

 public:
  explicit ChessBoardRecordListWindow(const std::vector<ChessCmdInfoVector>& records);
  void OnInitWindow() override;
  QWidget* form() const { return form_; }

 private:
  std::vector<ChessCmdInfoVector> records_;
  QWidget* form_ = nullptr;
};

void ShowGoBoardRecordWindow(std::vector<GoButton*> stones, int boardIndex = -1,
                             int selectedRow = -1);
void ShowChessBoardRecordWindow(ChessCmdInfoVector record, int boardIndex = -1,
                                int selectedRow = -1);
void ShowGoBoardRecordListWindow(std::vector<std::vector<GoButton*>> records);
void ShowChessBoardRecordListWindow(std::vector<ChessCmdInfoVector> records);
void CloseGoBoardRecordWindow();
void CloseChessBoardRecordWindow();
void CloseGoBoardRecordListWindow();
void CloseChessBoardRecordListWindow();
