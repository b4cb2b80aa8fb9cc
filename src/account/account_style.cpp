/*
 * Loads the account style sheet from the program's resources once and sets it on the widgets
 * given, and gives lists their common look straight from code.
 */
#include "account/account_style.h"

#include <QFile>
#include <QListWidget>
#include <QString>

// Q_INIT_RESOURCE declares a function, so it has to stand outside any namespace.
static void InitAccountResourcesImpl() { Q_INIT_RESOURCE(account_res); }

void ApplyAccountStyleSheet(QWidget* widget) {
  // Read at the first call and kept until exit; if the file can't be opened, the empty result is
  // kept as well and not retried.
  static const QString sheet = [] {
    InitAccountResourcesImpl();
    QFile file(QStringLiteral(":/account/account_style.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  widget->setStyleSheet(sheet);
}

void ApplyAccountListStyle(QListWidget* list) {
  list->setWindowFlags(list->windowFlags() | Qt::FramelessWindowHint);
  list->setFrameShape(QFrame::NoFrame);
  list->setStyleSheet(QStringLiteral(
      "QListWidget{border:none;background:#f0f0f0;outline:0px;}"
      "QListWidget::item{background:#f0f0f0;}"
      "QListWidget::item:hover{background:#f0f0f0;}"
      "QListWidget::item:selected{background:#f0f0f0;}"
      "QListWidget::item:selected:!active{background:#f0f0f0;}"
      "QScrollBar:vertical{width:8px;background:transparent;margin:0px;border:none;}"
      "QScrollBar::handle:vertical{background:rgba(0,0,0,10%);border-radius:4px;min-height:10px;}"
      "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,25%);}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;border:none;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"));
  // Scrolls by pixels, since account rows up to 222 px high would otherwise jump by a whole row.
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setAutoScroll(false);
}
