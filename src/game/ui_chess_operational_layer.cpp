/*
 * Turns board cells into positions and shows an arrow and target markers in two child widgets,
 * made at first use and then reused. Both show methods first make sure the cell rectangles are
 * cached, then pass cell centres in global coordinates to the child, which maps them into its own.
 */
#include "game/ui_chess_operational_layer.h"

#include "game/ui_arrow_line.h"
#include "game/ui_chess_path_marker_layer.h"

namespace game {

UIChessOperationalLayer::UIChessOperationalLayer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Filled once and kept in layer coordinates, so the board must have its final layout before the
// first use. An empty answer is not kept: the delegate is asked again next time.
void UIChessOperationalLayer::EnsureGeometry() {
  if (!cellGeometry_.empty() || !delegate_) return;
  for (const auto& entry : delegate_->GetBoardGeometry())
    cellGeometry_[entry.first] = QRect(mapFromGlobal(entry.second.topLeft()), entry.second.size());
}

void UIChessOperationalLayer::ShowArrow(const GridPoint& from, const GridPoint& to) {
  EnsureGeometry();
  const auto a = cellGeometry_.find(from);
  const auto b = cellGeometry_.find(to);
  // An unknown cell leaves an arrow that is already shown as it was.
  if (a == cellGeometry_.end() || b == cellGeometry_.end()) return;
  if (!arrow_) {
    arrow_ = new UIArrowLine(this);
    arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow_->SetPenStyle(Qt::SolidLine);
    // Sized only at creation, so the layer needs its full size by then.
    arrow_->setFixedSize(size());
  }
  arrow_->SetPoints(mapToGlobal(a->second.center()), mapToGlobal(b->second.center()));
  arrow_->show();
}

void UIChessOperationalLayer::HideArrow() {
  if (arrow_) arrow_->hide();
}

void UIChessOperationalLayer::ShowSelectedTargets() {
  EnsureGeometry();
  const std::map<GridPoint, bool> targets = delegate_ ? delegate_->GetSelectedTargets() : std::map<GridPoint, bool>();
  if (!pathMarkers_) {
    pathMarkers_ = new UIChessPathMarkerLayer(this);
    pathMarkers_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pathMarkers_->setFixedSize(size());
  }
  MarkerMap markers;
  for (const auto& target : targets) {
    const auto cell = cellGeometry_.find(target.first);
    if (cell == cellGeometry_.end()) continue;
    markers.emplace(mapToGlobal(cell->second.center()), target.second ? flaggedTargetColour_ : targetColour_);
  }
  pathMarkers_->SetMarkers(markers);
  pathMarkers_->show();
}

void UIChessOperationalLayer::HidePathMarkers() {
  if (pathMarkers_) pathMarkers_->hide();
}

}  // namespace game
