#pragma once

class QString;
class QWidget;

// The look of the course detail page and its popups: one sheet, its rules keyed by the
// style name each widget carries in its "qss" property, so that a widget changes its
// look by changing that name (the widgets keep their own object names).
const QString& ClassCourseDetailStyleSheet();
// Gives the widget a style name and applies the rule for it at once.
void SetDetailStyleName(QWidget* widget, const char* name);

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frame of a detail popup (income, students, evaluations): fixed size, translucent
// around a white rounded main frame whose column starts with the title row (the title
// centred, the close button at the right). The popup fills the column below it.
struct DetailPopupParts {
  QFrame* main = nullptr;
  QVBoxLayout* column = nullptr;
  QHBoxLayout* titleRow = nullptr;
  QLabel* title = nullptr;
  QPushButton* close = nullptr;
};
DetailPopupParts BuildDetailPopup(QWidget* popup, const QString& title, const char* titleStyle,
                                  int width, int height);
// A popup hosted by the main window's overlay closes by hiding the overlay; it lives on
// until the overlay takes its next content.
void HideDetailPopupHost(QWidget* popup);
