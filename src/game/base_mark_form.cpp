/*
 * Keeps a layer of marks (shapes, numbers and letters) over a chess or Go board. A mouse release
 * passes from eventFilter to ToggleMarkAt, which finds the cell, shows, changes or hides its label
 * and reports through markCallback; ApplyMark sets marks from codes without reporting. The base
 * class stores labels by cell and hands out numbers and letters, while the chess and Go classes
 * supply the grid, label size and placement. Labels are hidden rather than deleted, so a cell's
 * label is found again and reused.
 */
#include "game/base_mark_form.h"

#include <QEvent>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

namespace {

const char* const kShapeNames[6] = {"cross", "solid_rectangle", "circle", "solid_triangle", "solid_circle",
                                    "solid_star"};

// Kinds 6 to 8 share one name per size because their text tells them apart. A kind outside 0 to 8
// gets an empty name.
std::string ObjectName(int32_t kind, const char* size) {
  if (kind >= 0 && kind <= 5) return std::string("lb_mark_") + kShapeNames[kind] + "_" + size;
  if (kind >= 6 && kind <= 8) return std::string("lb_mark_num_") + size;
  return "";
}

// Keys stay distinct while rows are 0 to 99: column 3, row 15 gives 315.
int32_t Key(int32_t column, int32_t row) { return column * 100 + row; }

}  // namespace

// Character codes 65 to 90 are capitals (kind 7), 97 to 122 small letters (kind 8), and 201 to
// 1199 numbers (kind 6). Any other code is its own kind, which is how the shapes 0 to 5 pass
// through.
int32_t MarkKindFromCode(int32_t code) {
  if (code >= 65 && code <= 90) return 7;
  if (code >= 97 && code <= 122) return 8;
  if (code >= 201 && code <= 1199) return 6;
  return code;
}

MarkLabel::MarkLabel(int32_t kind_, int32_t value_, QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  // Clicks on a mark must reach the form beneath, or an existing mark could not be toggled off.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  SetMark(kind_, value_);
}

void MarkLabel::SetMark(int32_t kind_, int32_t value_) {
  kind = kind_;
  value = value_;
  auto* palette = qobject_cast<BaseMarkForm*>(parentWidget());
  setObjectName(palette ? QString::fromStdString(palette->MarkObjectName(kind)) : QString());
  // Qt does not reapply style sheet rules when an object name changes, so the style is taken off
  // and put on again.
  style()->unpolish(this);
  style()->polish(this);
  // Numbers are stored 200 higher than shown, clear of the letter codes: 201 reads "1", while 65
  // reads "A".
  if (kind == 6) setText(QString::number(value - 200));
  else if (kind == 7 || kind == 8) setText(QString(QChar(value)));
  else setText(QString());
}

BaseMarkForm::BaseMarkForm(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  installEventFilter(this);
}

void BaseMarkForm::SetBoardGeometry(int32_t x, int32_t y, int32_t s, int32_t n, int32_t width) {
  originX = x;
  originY = y;
  spacing = s;
  lines = n;
  boardWidth = width;
  // This comes last because the Go layout reads all the fields set above.
  LayoutGrid();
}

MarkLabel* BaseMarkForm::FindMarkLabel(int32_t column, int32_t row) const {
  const auto it = marks.find(Key(column, row));
  return it == marks.end() ? nullptr : it->second;
}

// Freed values go out first, smallest first, since RecycleMarkValue keeps them sorted. The counter
// stops at its last value, so with nothing freed after "Z" (90), further capitals repeat it.
// Shapes carry no value and get 0.
int32_t BaseMarkForm::TakeMarkValue(int32_t kind) {
  auto take = [](std::vector<int32_t>& freed, int32_t& next, int32_t last) {
    if (!freed.empty()) {
      const int32_t v = freed.front();
      freed.erase(freed.begin());
      return v;
    }
    const int32_t v = next;
    if (next < last) ++next;
    return v;
  };
  switch (kind) {
    case 6: return take(freeNumbers, nextNumber, 1199);
    case 7: return take(freeCapitals, nextCapital, 90);
    case 8: return take(freeSmalls, nextSmall, 122);
    default: return 0;
  }
}

void BaseMarkForm::RecycleMarkValue(int32_t kind, int32_t value) {
  std::vector<int32_t>* freed = kind == 6 ? &freeNumbers : kind == 7 ? &freeCapitals : kind == 8 ? &freeSmalls : nullptr;
  // ClearMarks also recycles labels that were hidden before, so a value can come back twice; it is
  // kept once.
  if (!freed || std::find(freed->begin(), freed->end(), value) != freed->end()) return;
  freed->insert(std::lower_bound(freed->begin(), freed->end(), value), value);
}

// These defaults describe a form without a grid: GridToPoint leaves its output alone, so no mark
// gets placed.
std::string BaseMarkForm::MarkObjectName(int32_t) const { return ""; }
void BaseMarkForm::GridToPoint(int32_t, int32_t, QPoint*) const {}
bool BaseMarkForm::PointToGrid(int32_t, int32_t, QPoint*) const { return true; }
MarkLabel* BaseMarkForm::CreateMarkLabel(int32_t, int32_t, int32_t, int32_t) { return nullptr; }
void BaseMarkForm::PlaceMarkLabel(MarkLabel*, int32_t, int32_t) {}

void BaseMarkForm::ToggleMarkAt(int32_t x, int32_t y) {
  QPoint point;
  if (!PointToGrid(x, y, &point)) return;
  // GridToPoint writes only for a cell it knows, so a surviving (-1, -1) means there is no
  // position.
  QPoint p(-1, -1);
  GridToPoint(point.x(), point.y(), &p);
  if (p.x() < 0 && p.y() < 0) return;
  const int32_t k = markType;
  MarkLabel* label = FindMarkLabel(point.x(), point.y());
  int32_t code = -1;
  // A second click with the same kind removes the mark, and code stays -1 to report that.
  if (label && label->isVisibleTo(this) && label->kind == k) {
    label->hide();
    RecycleMarkValue(label->kind, label->value);
  } else {
    const int32_t v = TakeMarkValue(k);
    if (label && label->kind != k) {
      // SetMark overwrites both fields, so the old pair is saved for recycling.
      const int32_t oldKind = label->kind;
      const int32_t oldValue = label->value;
      label->SetMark(k, v);
      PlaceMarkLabel(label, p.x(), p.y());
      label->show();
      RecycleMarkValue(oldKind, oldValue);
    } else if (label) {
      // Only a hidden label of the same kind gets here; its old value was recycled on hiding, so
      // none is given back.
      label->SetMark(k, v);
      label->show();
    } else if (MarkLabel* made = CreateMarkLabel(k, p.x(), p.y(), v)) {
      marks[Key(point.x(), point.y())] = made;
    }
    // Numbers and letters report their value and shapes their kind, a form MarkKindFromCode can
    // read back: 65 gives kind 7.
    code = v > 0 ? v : k;
  }
  if (markCallback) markCallback(MarkChange{code, static_cast<double>(point.x()), static_cast<double>(point.y())});
}

void BaseMarkForm::ApplyMark(int32_t code, int32_t column, int32_t row) {
  // Code -1 removes a mark; with column and row both -1 it clears the whole board.
  if (code == -1) {
    if (column == -1 && row == -1) {
      ClearMarks();
    } else if (MarkLabel* label = FindMarkLabel(column, row)) {
      label->hide();
      RecycleMarkValue(label->kind, label->value);
    }
    return;
  }
  const int32_t k = MarkKindFromCode(code);
  QPoint p(-1, -1);
  GridToPoint(column, row, &p);
  if (p.x() < 0 && p.y() < 0) return;
  if (MarkLabel* label = FindMarkLabel(column, row)) {
    label->SetMark(k, code);
    PlaceMarkLabel(label, p.x(), p.y());
    label->show();
  } else if (MarkLabel* made = CreateMarkLabel(k, p.x(), p.y(), code)) {
    marks[Key(column, row)] = made;
  }
}

void BaseMarkForm::ClearMarks() {
  for (auto& entry : marks) {
    entry.second->hide();
    RecycleMarkValue(entry.second->kind, entry.second->value);
  }
}

bool BaseMarkForm::eventFilter(QObject* watched, QEvent* event) {
  // While the form is not active, events take their normal route and clicks set no marks.
  if (watched != this || !active) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonRelease) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
    ToggleMarkAt(pos.x(), pos.y());
  }
  return true;
}

// --- chess -----------------------------------------------------------------------------------

ChessMarkForm::ChessMarkForm(int width, int height, QWidget* parent) : BaseMarkForm(parent) {
  setFixedSize(width, height);
}

std::string ChessMarkForm::MarkObjectName(int32_t kind) const { return ObjectName(kind, "big"); }

// Squares off the board have no position: marks from the other side name any point.
void ChessMarkForm::GridToPoint(int32_t column, int32_t row, QPoint* out) const {
  if (column < 0 || column >= 8 || row < 0 || row >= 8) return;
  *out = QPoint(column * spacing + originX, row * spacing + originY);
}

bool ChessMarkForm::PointToGrid(int32_t x, int32_t y, QPoint* out) const {
  if (spacing <= 0 || x < originX || x > originX + 8 * spacing || y < originY || y > originY + 8 * spacing)
    return false;
  const int32_t c = (x - originX) / spacing;
  const int32_t r = (y - originY) / spacing;
  // The bounds test lets the far edge through: with origin 0 and spacing 60, x = 480 gives column
  // 8, which is dropped here.
  if (c >= 8 || r >= 8) return false;
  *out = QPoint(c, r);
  return true;
}

MarkLabel* ChessMarkForm::CreateMarkLabel(int32_t kind, int32_t x, int32_t y, int32_t value) {
  auto* label = new MarkLabel(kind, value, this);
  PlaceMarkLabel(label, x, y);
  label->show();
  return label;
}

void ChessMarkForm::PlaceMarkLabel(MarkLabel* label, int32_t x, int32_t y) {
  const int32_t size = label->kind >= 6 && label->kind <= 8 ? 30 : 22;
  // x and y are the square's top left corner, so half the spare room centres the label: spacing 60
  // and size 30 give an offset of 15.
  label->setGeometry(x + (spacing - size) / 2, y + (spacing - size) / 2, size, size);
}

// --- Go --------------------------------------------------------------------------------------

GoMarkForm::GoMarkForm(int width, int height, QWidget* parent) : BaseMarkForm(parent) {
  setFixedSize(width, height);
  for (auto& column : points)
    for (QPoint& p : column) p = QPoint(-1, -1);
}

std::string GoMarkForm::MarkObjectName(int32_t kind) const { return ObjectName(kind, "small"); }

void GoMarkForm::LayoutGrid() {
  for (auto& column : points)
    for (QPoint& p : column) p = QPoint(-1, -1);
  // The table holds 19 lines; anything else lays out nothing.
  if (lines < 2 || lines > 19) {
    // With lines at 0, both grid lookups find no cell.
    lines = 0;
    cellSize = 0;
    return;
  }
  // cellSize is the gap between lines, and the pitch is one pixel more. A width of 379 gives 360 /
  // 18 + 1 = 21 for 19 lines and 370 / 8 = 46 for 9.
  cellSize = lines == 19 ? (boardWidth - 19) / 18 + 1 : (boardWidth - lines) / (lines - 1);
  for (int32_t c = 0; c < lines; ++c)
    for (int32_t r = 0; r < lines; ++r)
      points[c][r] = QPoint(originX + spacing + 2 + c * (cellSize + 1), originY + spacing + 2 + r * (cellSize + 1));
}

QPoint GoMarkForm::Intersection(int32_t column, int32_t row) const {
  QPoint p(-1, -1);
  GridToPoint(column, row, &p);
  return p;
}

void GoMarkForm::GridToPoint(int32_t column, int32_t row, QPoint* out) const {
  if (column >= 0 && column < lines && row >= 0 && row < lines) *out = points[column][row];
}

bool GoMarkForm::PointToGrid(int32_t x, int32_t y, QPoint* out) const {
  for (int32_t c = 0; c < lines; ++c)
    for (int32_t r = 0; r < lines; ++r) {
      // Each intersection owns a square of side cellSize around it. The pitch is one pixel wider,
      // so a click on the strip between two squares hits nothing.
      const QRect square(points[c][r].x() - cellSize / 2, points[c][r].y() - cellSize / 2, cellSize, cellSize);
      if (square.contains(x, y)) {
        *out = QPoint(c, r);
        return true;
      }
    }
  return false;
}

MarkLabel* GoMarkForm::CreateMarkLabel(int32_t kind, int32_t x, int32_t y, int32_t value) {
  auto* label = new MarkLabel(kind, value, this);
  PlaceMarkLabel(label, x, y);
  label->show();
  return label;
}

// Here x and y are the intersection itself, so the label is centred on it, unlike the chess form's
// corner.
void GoMarkForm::PlaceMarkLabel(MarkLabel* label, int32_t x, int32_t y) {
  if (label->kind >= 6 && label->kind <= 8) label->setGeometry(x - 10, y - 10, 20, 20);
  else label->setGeometry(x - 7, y - 7, 15, 15);
}
