#pragma once

// Pieces the library's frameless dialogs share.

class QBoxLayout;
class QPushButton;
class QString;
class QWidget;

// The 50-pixel title bar ("fr_418"): the title ("lb_text_462") at the left, the close
// button ("btn_close_type_450", 15 x 15) at the right; appended to layout. Returns the
// close button.
QPushButton* AddDialogTitleBar(QWidget* form, QBoxLayout* layout, const QString& title,
                               int leftMargin);

// Moves a child form to the middle of its parent (integer halves); no parent: it stays.
void CenterOnParent(QWidget* form);
