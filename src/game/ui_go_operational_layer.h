#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <unordered_set>
#include <utility>
#include <vector>

class WidgetWithPixmap;

namespace game {

class UIGridMark;

struct QPointHash {
  size_t operator()(const QPoint& p) const {
    return std::hash<long long>()((static_cast<long long>(p.x()) << 32) ^
                                  static_cast<unsigned int>(p.y()));
  }
};

// A transparent layer over the whole Go board showing no-go marks (refused suicide or ko
// placements) and capture marks. It decides nothing: the board says what to show, in
// global coordinates. Mark widgets are pooled and only ever hidden, never deleted.
class UIGoOperationalLayer : public QWidget {
  Q_OBJECT

 public:
  explicit UIGoOperationalLayer(QWidget* parent = nullptr);

  // One mark per point: a second refusal at a marked point changes nothing.
  void ShowNoGoMark(const QPoint& global_centre, bool big);
  void ClearNoGoMarks();
  // Replaces the shown capture marks by one per point.
  void ShowGridMarks(const std::vector<QPoint>& global_centres, int side, const QColor& colour);
  void HideGridMarks();

  // For tests and the board: the pools.
  const std::vector<std::pair<WidgetWithPixmap*, bool>>& noGoMarks() const { return no_go_marks_; }
  const std::vector<UIGridMark*>& gridMarks() const { return grid_marks_; }

 private:
  WidgetWithPixmap* TakeNoGoMark(bool big);
  UIGridMark* TakeGridMark();

  std::vector<std::pair<WidgetWithPixmap*, bool>> no_go_marks_;
  std::unordered_set<QPoint, QPointHash> marked_points_;
  std::vector<UIGridMark*> grid_marks_;
};

}  // namespace game
