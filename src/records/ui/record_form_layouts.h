#pragma once

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The widget trees of the record forms and the record list forms; the Go and chess twins
// share them.
namespace records_ui {

struct RecordFormWidgets {
  QLabel* lb_title = nullptr;
  QPushButton* btn_close = nullptr;
  QListWidget* listWidget = nullptr;
  QVBoxLayout* layout_board = nullptr;
};
// Title row (title, close button) over the move list and the board place.
RecordFormWidgets BuildRecordForm(QWidget* form);

struct RecordListFormWidgets {
  QLabel* lb_title = nullptr;
  QPushButton* btn_close = nullptr;
  QPushButton* btn_prev = nullptr;
  QPushButton* btn_next = nullptr;
  QHBoxLayout* item_layout = nullptr;
};
// Title row over previous button, page of items, next button; background, button styles.
RecordListFormWidgets BuildRecordListForm(QWidget* form);

}  // namespace records_ui
