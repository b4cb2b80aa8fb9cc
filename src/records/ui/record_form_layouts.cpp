/*
 * Builds the widget trees of two forms in code and returns pointers to the parts that callers fill
 * or connect. Each builder puts its widgets on a holder of fixed geometry, nests the layouts, and
 * sets pictures and styles at the end. The form owns the widgets through the holder, so the
 * returned structs hold plain pointers that are valid only while the form lives. The move list,
 * the board place and the item row are returned empty.
 */
#include "records/ui/record_form_layouts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "records/ui/record_form_style.h"

namespace records_ui {

namespace {

// The label has no text; it is a named place in a row, whose size is left to the layout and any
// style rule.
QLabel* EmptyLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Grows in width only, so it pushes its neighbours in a row apart.
QSpacerItem* HorizontalSpacer() {
  return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}
// Grows in height only; one at the end of a column keeps the content above it at the top.
QSpacerItem* VerticalSpacer() {
  return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

QPushButton* Button(const char* name, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// The caller fills listWidget with moves and adds the board to layout_board. Object names set here
// are the same for each form built, so style rules apply to all of them alike.
RecordFormWidgets BuildRecordForm(QWidget* form) {
  RecordFormWidgets w;
  form->setObjectName(QStringLiteral("GoBoardRecordForm"));
  form->setWindowTitle(QStringLiteral("Form"));
  form->resize(842, 658);
  auto* holder = new QWidget(form);
  holder->setObjectName(QStringLiteral("verticalLayoutWidget_3"));
  // The holder is not in a layout of the form, so its content keeps this 521 x 441 area even
  // though the form starts at 842 x 658 and may be resized.
  holder->setGeometry(0, 0, 521, 441);
  auto* column = new QVBoxLayout(holder);
  column->setObjectName(QStringLiteral("verticalLayout_3"));
  column->setContentsMargins(0, 22, 0, 0);

  auto* top = new QHBoxLayout;
  top->setObjectName(QStringLiteral("horizontalLayout"));
  top->setContentsMargins(16, 0, 25, 0);
  top->addWidget(EmptyLabel("lb_space", holder));
  w.lb_title = new QLabel(QStringLiteral("当前棋谱"), holder);
  w.lb_title->setObjectName(QStringLiteral("lb_title"));
  top->addWidget(w.lb_title);
  top->addItem(HorizontalSpacer());
  w.btn_close = Button("btn_close", holder);
  top->addWidget(w.btn_close);
  top->addWidget(EmptyLabel("lb_space_2", holder));
  column->addLayout(top);

  auto* body = new QHBoxLayout;
  body->setObjectName(QStringLiteral("horizontalLayout_2"));
  body->addWidget(EmptyLabel("lb_space_3", holder));
  auto* list_column = new QVBoxLayout;
  list_column->setObjectName(QStringLiteral("layout_list"));
  list_column->setContentsMargins(32, 18, 0, 0);
  w.listWidget = new QListWidget(holder);
  w.listWidget->setObjectName(QStringLiteral("listWidget"));
  list_column->addWidget(w.listWidget);
  body->addLayout(list_column);
  // Stays empty here, since the board depends on the record; without a board the list simply
  // stands alone.
  w.layout_board = new QVBoxLayout;
  w.layout_board->setObjectName(QStringLiteral("layout_board"));
  w.layout_board->setContentsMargins(21, 18, 0, 0);
  body->addLayout(w.layout_board);
  // Takes the spare width at the right, so the list and the board stay next to each other.
  body->addItem(HorizontalSpacer());
  column->addLayout(body);
  column->addItem(VerticalSpacer());

  // This call also registers the picture resources, so it must run before anything here is painted
  // from them.
  SetBackgroundPicture(form, QStringLiteral(":/class_online/images/class_online/record_board_bk.png"));
  w.btn_close->setStyleSheet(kCloseButtonStyle);
  w.btn_close->setFixedSize(15, 17);
  w.lb_title->setStyleSheet(kTitleStyle);
  return w;
}

// Only the frame around a page is made here: the caller adds the tiles to item_layout and connects
// the buttons.
RecordListFormWidgets BuildRecordListForm(QWidget* form) {
  RecordListFormWidgets w;
  form->setObjectName(QStringLiteral("GoBoardListRecordForm"));
  form->setWindowTitle(QStringLiteral("Form"));
  form->resize(895, 727);
  auto* holder = new QWidget(form);
  holder->setObjectName(QStringLiteral("verticalLayoutWidget"));
  // As in the record form, the content area is fixed and does not grow with the form.
  holder->setGeometry(0, 0, 621, 281);
  auto* column = new QVBoxLayout(holder);
  column->setObjectName(QStringLiteral("verticalLayout"));
  column->setContentsMargins(0, 22, 0, 0);

  auto* top = new QHBoxLayout;
  top->setObjectName(QStringLiteral("horizontalLayout_2"));
  top->setContentsMargins(28, 0, 37, 0);
  w.lb_title = new QLabel(QStringLiteral("全部棋局（注：只有老师主动记谱的棋局才会被记录）"), holder);
  w.lb_title->setObjectName(QStringLiteral("lb_title"));
  top->addWidget(w.lb_title);
  top->addItem(HorizontalSpacer());
  w.btn_close = Button("btn_close", holder);
  top->addWidget(w.btn_close);
  column->addLayout(top);

  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("horizontalLayout"));
  row->setSpacing(0);
  row->setContentsMargins(35, 0, 40, 0);
  auto* prev_column = new QVBoxLayout;
  prev_column->setObjectName(QStringLiteral("verticalLayout_3"));
  // With an equal spacer above and below, the button sits halfway up the row, whatever the height
  // of the page. The next button is placed in the same way.
  prev_column->addItem(VerticalSpacer());
  w.btn_prev = Button("btn_prev", holder);
  prev_column->addWidget(w.btn_prev);
  prev_column->addItem(VerticalSpacer());
  row->addLayout(prev_column);
  auto* page_column = new QVBoxLayout;
  page_column->setObjectName(QStringLiteral("verticalLayout_2"));
  auto* page_row = new QHBoxLayout;
  page_row->setSpacing(6);
  page_row->setContentsMargins(16, 25, 0, 0);
  // The tiles go into a layout of their own, so adding or removing them leaves the spacer that
  // follows in page_row untouched.
  w.item_layout = new QHBoxLayout;
  w.item_layout->setObjectName(QStringLiteral("item_layout"));
  w.item_layout->setSpacing(0);
  page_row->addLayout(w.item_layout);
  // A page with fewer tiles than fit keeps them at the left instead of spreading them over the
  // width.
  page_row->addItem(HorizontalSpacer());
  page_column->addLayout(page_row);
  row->addLayout(page_column);
  row->addItem(HorizontalSpacer());
  auto* next_column = new QVBoxLayout;
  next_column->setObjectName(QStringLiteral("verticalLayout_4"));
  next_column->addItem(VerticalSpacer());
  w.btn_next = Button("btn_next", holder);
  next_column->addWidget(w.btn_next);
  next_column->addItem(VerticalSpacer());
  row->addLayout(next_column);
  column->addLayout(row);
  column->addItem(VerticalSpacer());

  // Runs before the arrow buttons get their styles, because it registers resources and their
  // pictures are read from resource paths.
  SetBackgroundPicture(form, QStringLiteral(":/record/images/class_online/record/list_record_bk.png"));
  w.btn_close->setStyleSheet(kCloseButtonStyle);
  w.btn_close->setFixedSize(15, 17);
  w.btn_prev->setStyleSheet(
      "QPushButton{background-image: url(:/record/images/class_online/record/btn_prev.png);"
      "border: 0px;}");
  // A background image does not count towards a button's size hint, so the size has to be fixed
  // for the picture to show in full.
  w.btn_prev->setFixedSize(52, 81);
  w.btn_next->setStyleSheet(
      "QPushButton{background-image: url(:/record/images/class_online/record/btn_next.png);"
      "border: 0px;}");
  w.btn_next->setFixedSize(52, 81);
  w.lb_title->setStyleSheet(kTitleStyle);
  return w;
}

}  // namespace records_ui
