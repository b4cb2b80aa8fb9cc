#pragma once

#include <QColor>

class QWidget;

// A soft shadow around `box`, painted by the box's parent as part of its ground.
//
// A drop-shadow graphics effect on the box draws its shadow again whenever a child of the
// box repaints, without the ground beneath being repainted first: on screen the shadow
// darkens into grey bands beside the children that repaint often. Painted by the parent,
// the shadow is drawn once over freshly painted ground at every repaint of it. The parent
// must paint its ground (an auto-filled background), and the box keeps its place while it
// shows (the shadow follows a move or a resize).
void SetPaintedShadow(QWidget* box, int blur_radius, const QColor& color, int corner_radius);
