/*
 * Builds the widgets that dialogs have in common, giving each an object name by which style rules
 * or lookups can find it. BuildDialogColumn makes the title row out of the Named helpers and
 * returns a column to which the caller adds the rest. MakeLabelList and SetLabelListEntries belong
 * together: the second relies on the list view that the first installs.
 */
#include "records/ui/dialog_parts.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "base/widget_geometry.h"
#include "ui/close_on_escape.h"
#include "ui/flow_layout.h"

namespace records_ui {

QFrame* NamedFrame(const char* name, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  return frame;
}

QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The three out pointers must not be null, since each is written and then read again while the
// title row is put together.
QVBoxLayout* BuildDialogColumn(QDialog* dialog, const QString& title, QFrame** titleFrame,
                               QLabel** titleLabel, QPushButton** closeButton) {
  dialog->setWindowTitle(QStringLiteral("Form"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  *titleFrame = NamedFrame("fr_title", dialog);
  auto* row = new QHBoxLayout(*titleFrame);
  row->setContentsMargins(20, 0, 20, 0);
  *titleLabel = NamedLabel("lb_title", title, *titleFrame);
  row->addWidget(*titleLabel);
  // The stretch takes the spare width, which keeps the title at the left and the close button at
  // the right.
  row->addStretch();
  *closeButton = NamedButton("btn_close", QString(), *titleFrame);
  row->addWidget(*closeButton);
  CloseOnEscape(dialog, *closeButton);
  column->addWidget(*titleFrame);
  return column;
}

QComboBox* MakeLabelList(const char* name, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  auto* view = new QListWidget(list);
  view->setObjectName(QStringLiteral("list_common"));
  // The model is set before the view, because setView gives the view the combo box's model and a
  // QListWidget works only with its own.
  list->setModel(view->model());
  list->setView(view);
  return list;
}

void SetLabelListEntries(QComboBox* list, const QStringList& entries) {
  // The cast is unchecked, so the list must come from MakeLabelList; a plain combo box has another
  // kind of view.
  auto* view = static_cast<QListWidget*>(list->view());
  list->clear();
  for (const QString& text : entries) {
    auto* item = new QListWidgetItem(text);
    item->setSizeHint(QSize(0, 50));
    view->addItem(item);
    // The item is already in the view at this point, which setItemWidget needs to find its row.
    // The view then owns the label.
    auto* label = new QLabel(text);
    label->setContentsMargins(4, 0, 0, 0);
    view->setItemWidget(item, label);
  }
  list->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

QScrollArea* MakeTileArea(QWidget* parent, QWidget** contents, FlowLayout** flow,
                          int verticalSpacing) {
  auto* area = new QScrollArea(parent);
  area->setObjectName(QStringLiteral("scrollArea"));
  // The contents follow the width of the viewport, so the flow has a real width at which to wrap
  // its tiles.
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  *contents = new QWidget;
  (*contents)->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
  *flow = new FlowLayout(*contents, -1, 0, verticalSpacing);
  // The layout is installed before setWidget, as QScrollArea requires. The area then owns the
  // contents widget, which was created without a parent.
  area->setWidget(*contents);
  return area;
}

void RenameAndRestyle(QWidget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  // A new object name alone does not make Qt match the style rules again; unpolish followed by
  // polish does.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

void CenterOnParent(QDialog* dialog) {
  QWidget* parent = dialog->parentWidget();
  if (!parent) return;
  // On the screen where the parent is, also when the parent sits inside another window.
  CenterWidgetOn(dialog, parent);
}

}  // namespace records_ui
