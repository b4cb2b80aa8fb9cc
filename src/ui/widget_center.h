#pragma once

class QWidget;

// Moves `widget` so that its centre lies on the centre of `reference`.
void CenterWidgetOn(QWidget* widget, QWidget* reference);
