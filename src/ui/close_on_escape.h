#pragma once

class QAbstractButton;
class QWidget;

// Escape closes `box` as a click on its close button does, so that the program's own
// boxes close on Escape as Qt's dialogs do, and by the same path as the button (a box
// that asks before it closes asks on Escape too). It holds while the box is shown and
// its window has the keyboard, wherever the focus is in that window.
void CloseOnEscape(QWidget* box, QAbstractButton* close_button);
