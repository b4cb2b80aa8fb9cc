#pragma once

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A teaching mark added or removed by the user: the mark code (-1 removed), the point.
struct MarkChange {
  int32_t code = 0;
  double column = 0;
  double row = 0;
};

// Mark kinds: 0..5 shapes (cross, solid rectangle, circle, solid triangle, solid circle,
// solid star), 6 number, 7 capital letter, 8 small letter.
// Codes: shapes their kind, numbers 200 + n (201..1199), letters their character code,
// -1 a removal. Any other code is taken as the kind itself.
int32_t MarkKindFromCode(int32_t code);

// One mark: its picture or text comes from the application style sheet by object name.
class MarkLabel : public QLabel {
  Q_OBJECT

 public:
  MarkLabel(int32_t kind, int32_t value, QWidget* parent);
  void SetMark(int32_t kind, int32_t value);

  int32_t kind = 0;
  int32_t value = 0;
};

// A transparent palette over a board on which the teacher puts marks on board points. It
// hands out numbers and letters (reusing the smallest freed ones), reports every local add
// or removal through the callback, and shows the other side's marks without reporting them.
class BaseMarkForm : public QWidget {
  Q_OBJECT

 public:
  explicit BaseMarkForm(QWidget* parent = nullptr);

  void SetBoardGeometry(int32_t originX, int32_t originY, int32_t spacing, int32_t lines, int32_t boardWidth);
  void SetMarkType(int32_t kind) { markType = kind; }
  void SetMarkCallback(std::function<void(const MarkChange&)> callback) { markCallback = std::move(callback); }
  void SetActive(bool on) { active = on; }
  bool IsActive() const { return active; }
  void OnBoardClicked(int32_t x, int32_t y) { ToggleMarkAt(x, y); }
  void ClearMarks();
  MarkLabel* FindMarkLabel(int32_t column, int32_t row) const;
  int32_t TakeMarkValue(int32_t kind);
  void RecycleMarkValue(int32_t kind, int32_t value);

  // A mark from the other side.
  virtual void ApplyMark(int32_t code, int32_t column, int32_t row);
  virtual std::string MarkObjectName(int32_t kind) const;

 protected:
  virtual void LayoutGrid() {}
  virtual void ToggleMarkAt(int32_t x, int32_t y);
  virtual void GridToPoint(int32_t column, int32_t row, QPoint* out) const;
  virtual bool PointToGrid(int32_t x, int32_t y, QPoint* out) const;
  virtual MarkLabel* CreateMarkLabel(int32_t kind, int32_t x, int32_t y, int32_t value);
  virtual void PlaceMarkLabel(MarkLabel* label, int32_t x, int32_t y);
  bool eventFilter(QObject* watched, QEvent* event) override;

  int32_t originX = -1;
  int32_t originY = -1;
  int32_t spacing = 0;
  int32_t lines = 0;
  int32_t boardWidth = 0;
  int32_t markType = 0;
  std::function<void(const MarkChange&)> markCallback;
  std::map<int32_t, MarkLabel*> marks;
  int32_t nextNumber = 201;
  int32_t nextCapital = 65;
  int32_t nextSmall = 97;
  std::vector<int32_t> freeNumbers;
  std::vector<int32_t> freeCapitals;
  std::vector<int32_t> freeSmalls;
  bool active = false;
};

// The chess palette: marks in the middle of squares.
class ChessMarkForm : public BaseMarkForm {
  Q_OBJECT

 public:
  ChessMarkForm(int width, int height, QWidget* parent);
  std::string MarkObjectName(int32_t kind) const override;

 protected:
  void GridToPoint(int32_t column, int32_t row, QPoint* out) const override;
  bool PointToGrid(int32_t x, int32_t y, QPoint* out) const override;
  MarkLabel* CreateMarkLabel(int32_t kind, int32_t x, int32_t y, int32_t value) override;
  void PlaceMarkLabel(MarkLabel* label, int32_t x, int32_t y) override;
};

// The Go palette: marks on line intersections.
class GoMarkForm : public BaseMarkForm {
  Q_OBJECT

 public:
  GoMarkForm(int width, int height, QWidget* parent);
  std::string MarkObjectName(int32_t kind) const override;
  int32_t CellSize() const { return cellSize; }
  // The pixel of an intersection (for tests and owners); (-1, -1) off the laid-out lines.
  QPoint Intersection(int32_t column, int32_t row) const;

 protected:
  void LayoutGrid() override;
  void GridToPoint(int32_t column, int32_t row, QPoint* out) const override;
  bool PointToGrid(int32_t x, int32_t y, QPoint* out) const override;
  MarkLabel* CreateMarkLabel(int32_t kind, int32_t x, int32_t y, int32_t value) override;
  void PlaceMarkLabel(MarkLabel* label, int32_t x, int32_t y) override;

 private:
  int32_t cellSize = 0;
  QPoint points[19][19];
};
