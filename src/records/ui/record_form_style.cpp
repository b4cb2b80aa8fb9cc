/*
 * Holds the look that the record views share: background pictures, game titles, the move list and
 * the choice of board layout. Pictures come from compiled-in resources that have to be registered
 * first, so the functions here that load a picture or create a board call InitRecordResources
 * themselves.
 */
#include "records/ui/record_form_style.h"

#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>

#include "base/common_util.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/game_resources.h"

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitRecordPictures() { Q_INIT_RESOURCE(records_res); }

namespace records_ui {

void InitRecordResources() {
  // The static initialiser runs once, however often this is called. The comma operators make both
  // registrations run in order and then yield true.
  static const bool done = (InitRecordPictures(), game::InitGameResources(), true);
  (void)done;
}

void SetBackgroundPicture(QWidget* widget, const QString& path) {
  // Must come before the QPixmap below, which would be null if its resource path were not yet
  // registered.
  InitRecordResources();
  // Without this, Qt does not fill a child widget from its palette and the picture would not
  // appear.
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  const QBrush brush{QPixmap(path)};
  // The brush is set for all three groups, so the picture stays when the window loses focus or the
  // widget is disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setBrush(group, widget->backgroundRole(), brush);
  widget->setPalette(palette);
}

QString GameTitle(unsigned number) {
  std::string numerals;
  NumberToChineseNumerals(number, numerals);
  // fromStdString reads UTF-8, so the numerals must be in that encoding. Number 3 gives "第三局".
  return QStringLiteral("第%1局").arg(QString::fromStdString(numerals));
}

void StyleMoveList(QListWidget* list) {
  list->setFixedSize(88, 300);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setAutoScroll(false);
  list->setStyleSheet(
      "QListWidget{border: 0px;background-color:rgba(0,0,0,0);}"
      "QListWidget::Item:hover{background:#e7e7e7; }");
  list->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical{width:4px;background:transparent;margin:0px;padding:0px;border:0px;}"
      "QScrollBar::handle:vertical{background:rgba(0,0,0,40%);border-radius:1px;min-height:5px;}"
      "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,65%);}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical"
      "{width:0px;height:0px;image:none;border:0px;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical"
      "{background:rgba(0,0,0,10%);border-radius:1px;}");
}

void AddMoveRow(QListWidget* list, int width, const QString& text) {
  // Passing the list to the constructor appends the row at once, which setItemWidget below depends
  // on.
  auto* item = new QListWidgetItem(list);
  // The hint's height equals that of the holder, so the label fills the row exactly; the width
  // comes from the holder.
  item->setSizeHint(QSize(0, 20));
  auto* holder = new QWidget;
  holder->setFixedSize(width, 20);
  auto* label = new QLabel(text, holder);
  label->setGeometry(0, 0, width, 20);
  label->setStyleSheet(
      "QLabel{border: 0px;font-family:'Microsoft YaHei';font-size:12px;color:#ffffff;"
      "background:rgba(0,0,0,0);padding-left:8px;}");
  // The text lives in the label only, so the item's own text is empty. The list takes over the
  // holder and deletes it with the row.
  list->setItemWidget(item, holder);
}

// The array reference fixes the table at three rows, so a table of another length does not
// compile.
ClassOnlineGoBoardFormEx* MakeRecordGoBoard(int size, const GoRecordBoardLayout (&table)[3],
                                            const QString& background, const QString& star,
                                            const std::vector<GoButton*>& stones, bool big) {
  for (const GoRecordBoardLayout& row : table) {
    if (row.size != size) continue;
    InitRecordResources();
    const int* v = row.values;
    // The seven values go in table order. The board has no parent yet, so the caller must place it
    // in a layout or delete it.
    return new ClassOnlineGoBoardFormEx(size, background, star, v[0], v[1], v[2], v[3], v[4],
                                        v[5], v[6], stones, big, nullptr);
  }
  // Reached when no row has the size, for example 0 for a game without stones; callers must test
  // for null.
  return nullptr;
}

}  // namespace records_ui
