#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <map>

#include "game/grid_point.h"

namespace game {

class UIArrowLine;
class UIChessPathMarkerLayer;

// What the chess overlay asks of its board: the cells' screen rectangles, the selected
// piece's targets and the layout.
class ChessOperationalDelegate {
 public:
  virtual ~ChessOperationalDelegate() = default;
  // Cells to which the selected piece may move (true for captures and castling); empty when
  // nothing is selected.
  virtual std::map<GridPoint, bool> GetSelectedTargets() = 0;
  // The 64 cells in global screen coordinates.
  virtual std::map<GridPoint, QRect> GetBoardGeometry() = 0;
  virtual void GetBoardLayout(int32_t out[64]) = 0;
};

// A transparent layer over the chess board showing the last-move arrow and the target
// markers of the selected piece. It knows nothing of chess: its delegate gives the cells
// (read once, at the first use) and the targets. Mouse events pass on to the board.
class UIChessOperationalLayer : public QWidget {
  Q_OBJECT

 public:
  explicit UIChessOperationalLayer(QWidget* parent);

  void SetDelegate(ChessOperationalDelegate* delegate) { delegate_ = delegate; }
  void ShowArrow(const GridPoint& from, const GridPoint& to);
  void HideArrow();
  void ShowSelectedTargets();
  void HidePathMarkers();

  UIArrowLine* arrow() const { return arrow_; }
  UIChessPathMarkerLayer* pathMarkers() const { return pathMarkers_; }

 private:
  void EnsureGeometry();

  ChessOperationalDelegate* delegate_ = nullptr;
  std::map<GridPoint, QRect> cellGeometry_;
  UIChessPathMarkerLayer* pathMarkers_ = nullptr;
  QColor targetColour_{245, 183, 95, 255};
  QColor flaggedTargetColour_{245, 183, 95, 255};
  UIArrowLine* arrow_ = nullptr;
};

}  // namespace game
