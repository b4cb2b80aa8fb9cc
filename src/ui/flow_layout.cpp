/*
 * Keeps the layout items in a list and places them in wrapping rows. ArrangeItems does the work
 * for both questions Qt asks: heightForWidth uses it as a dry run to learn the height, and
 * setGeometry uses it to place the items, so both follow the same row breaks. Gaps come from the
 * constructor or, when negative, from the parent's style or spacing. The layout owns its items,
 * while the widgets in them belong to the parent widget.
 */
#include "ui/flow_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int margin, int h_spacing, int v_spacing)
    : QLayout(parent), h_spacing_(h_spacing), v_spacing_(v_spacing) {
  setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int h_spacing, int v_spacing)
    : h_spacing_(h_spacing), v_spacing_(v_spacing) {
  setContentsMargins(margin, margin, margin, margin);
}

// Deletes the items only; a QWidgetItem does not own its widget.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

void FlowLayout::InsertWidget(int index, QWidget* widget, Qt::Alignment alignment) {
  if (!widget) return;
  addChildWidget(widget);
  auto* item = new QWidgetItem(widget);
  item->setAlignment(alignment);
  if (index < 0 || index > items_.size()) index = items_.size();
  items_.insert(index, item);
  // The list is changed directly, so cached sizes must be dropped for Qt to lay out again.
  invalidate();
}

int FlowLayout::HorizontalSpace() const {
  return h_spacing_ >= 0 ? h_spacing_ : SpacingFromParent(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::VerticalSpace() const {
  return v_spacing_ >= 0 ? v_spacing_ : SpacingFromParent(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::count() const { return items_.size(); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return Qt::Orientations(); }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const {
  return ArrangeItems(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  ArrangeItems(rect, false);
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

// Takes the widest and the tallest minimum among the items, so that each fits in a row of its own.
QSize FlowLayout::minimumSize() const {
  QSize size(-1, -1);
  for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const int m = margin();
  return size + QSize(2 * m, 2 * m);
}

// Returns the height used, margins included. With no margins, gaps of 10 and a width of 100, three
// items of 40 x 20 start at x 0 and 50, then the third would end at 140, so it opens a row at y 30
// and the result is 50.
int FlowLayout::ArrangeItems(const QRect& rect, bool measure_only) const {
  int left, top, right, bottom;
  getContentsMargins(&left, &top, &right, &bottom);
  const QRect area = rect.adjusted(left, top, -right, -bottom);
  int x = area.x();
  int y = area.y();
  int row_height = 0;
  for (QLayoutItem* item : items_) {
    QWidget* widget = item->widget();
    int h_gap = HorizontalSpace();
    if (h_gap == -1 && widget)
      h_gap = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                             Qt::Horizontal);
    int v_gap = VerticalSpace();
    if (v_gap == -1 && widget)
      v_gap = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                             Qt::Vertical);
    QSize hint = item->sizeHint();
    // An item whose height follows its width (a word-wrapped label) gets the height of
    // its real width: its size hint measures the text at some other width.
    if (item->hasHeightForWidth()) hint.setHeight(item->heightForWidth(hint.width()));
    int next_x = x + hint.width() + h_gap;
    // The first item of a row never wraps, however wide it is.
    if (next_x - h_gap > area.right() && row_height > 0) {
      x = area.x();
      y = y + row_height + v_gap;
      next_x = x + hint.width() + h_gap;
      row_height = 0;
    }
    if (!measure_only) item->setGeometry(QRect(QPoint(x, y), hint));
    x = next_x;
    // The row is as high as its tallest item; zero marks a row with nothing in it yet.
    row_height = std::max(row_height, hint.height());
  }
  return y + row_height - rect.y() + bottom;
}

int FlowLayout::SpacingFromParent(QStyle::PixelMetric metric) const {
  QObject* parent_object = parent();
  if (!parent_object) return -1;
  if (parent_object->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(parent_object);
    return widget->style()->pixelMetric(metric, nullptr, widget);
  }
  // A layout's parent is a widget or another layout, so here it is the layout this one is nested
  // in.
  return static_cast<QLayout*>(parent_object)->spacing();
}
