/*
 * Shows marks at given points of a Go board with widgets drawn from two pools. A hidden widget
 * counts as free, so hiding a mark returns it to its pool, and a new one is made only when none is
 * free. No-go marks add up until cleared, while grid marks are replaced as a set.
 */
#include "game/ui_go_operational_layer.h"

#include "base/widget_geometry.h"
#include "game/game_resources.h"
#include "game/ui_grid_mark.h"
#include "game/widget_with_pixmap.h"

#include <QPixmap>

namespace game {

UIGoOperationalLayer::UIGoOperationalLayer(QWidget* parent) : QWidget(parent) {
  InitGameResources();
}

void UIGoOperationalLayer::ShowNoGoMark(const QPoint& global_centre, bool big) {
  const QPoint p = mapFromGlobal(global_centre);
  // The size is not part of the key: a big mark asked for where a small one stands is ignored.
  if (marked_points_.count(p)) return;
  marked_points_.insert(p);
  WidgetWithPixmap* mark = TakeNoGoMark(big);
  MoveWidgetCenterTo(mark, p);
  mark->show();
}

WidgetWithPixmap* UIGoOperationalLayer::TakeNoGoMark(bool big) {
  // "In use" is the widget's own shown state, whether or not the layer is on screen.
  for (const auto& entry : no_go_marks_)
    if (entry.second == big && entry.first->isHidden()) return entry.first;
  const QPixmap image(big ? QStringLiteral(":/go/images/go/nogo_big.png")
                          : QStringLiteral(":/go/images/go/nogo_small.png"));
  auto* mark = new WidgetWithPixmap(image, this);
  no_go_marks_.emplace_back(mark, big);
  return mark;
}

void UIGoOperationalLayer::ClearNoGoMarks() {
  for (const auto& entry : no_go_marks_) entry.first->hide();
  // Must go together with the hiding, or these points would refuse new marks.
  marked_points_.clear();
}

void UIGoOperationalLayer::ShowGridMarks(const std::vector<QPoint>& global_centres, int side,
                                         const QColor& colour) {
  HideGridMarks();
  for (const QPoint& centre : global_centres) {
    UIGridMark* mark = TakeGridMark();
    // Shown before the next turn of the loop, or TakeGridMark would hand out the same widget
    // again.
    mark->show();
    mark->setFixedSize(side, side);
    mark->SetColor(colour);
    MoveWidgetCenterTo(mark, mapFromGlobal(centre));
  }
}

UIGridMark* UIGoOperationalLayer::TakeGridMark() {
  for (UIGridMark* mark : grid_marks_)
    if (mark->isHidden()) return mark;
  auto* mark = new UIGridMark(this);
  mark->setFixedSize(20, 20);
  // An explicit hide keeps a new child from appearing along with its parent.
  mark->hide();
  grid_marks_.push_back(mark);
  return mark;
}

void UIGoOperationalLayer::HideGridMarks() {
  for (UIGridMark* mark : grid_marks_) mark->hide();
}

}  // namespace game
