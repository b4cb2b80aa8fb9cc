#pragma once

#include <QString>
#include <QStringList>

class FlowLayout;
class QComboBox;
class QScrollArea;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Pieces the board dialogs share: named widgets, the lists whose entries are labels, and
// centring on the parent when shown.
namespace records_ui {

QFrame* NamedFrame(const char* name, QWidget* parent);
QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent);
// With the pointing-hand cursor.
QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent);

// The dialog's window title "Form" and its column without margins, topped by a title frame
// holding the title and the close button; the column is returned for the rest.
QVBoxLayout* BuildDialogColumn(QDialog* dialog, const QString& title, QFrame** titleFrame,
                               QLabel** titleLabel, QPushButton** closeButton);

// A list ("com_common") whose drop-down view ("list_common") shows each entry as a label
// with left margin 4 in a row 50 px high.
QComboBox* MakeLabelList(const char* name, QWidget* parent);
// Replaces the entries; the first becomes current (or none when the list is empty).
void SetLabelListEntries(QComboBox* list, const QStringList& entries);

// A frameless, vertically scrolling area whose contents widget places tiles in a flow
// (no horizontal spacing, the given vertical spacing).
QScrollArea* MakeTileArea(QWidget* parent, QWidget** contents, FlowLayout** flow,
                          int verticalSpacing);
// Gives the widget the object name its style rule selects, and that rule at once.
void RenameAndRestyle(QWidget* widget, const char* name);

// Centres the dialog on its parent as CenterWidgetOn does; the dialog stays put without a
// parent.
void CenterOnParent(QDialog* dialog);

}  // namespace records_ui
