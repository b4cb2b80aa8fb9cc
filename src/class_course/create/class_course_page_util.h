#pragma once

#include <QString>

class QBoxLayout;
class QEvent;
class QFrame;
class QObject;
class QScrollArea;
class QLabel;
class QWidget;

// Small builders shared by the creation pages (widgets made in code, named as the
// pages' style and tests find them).
namespace class_course_ui {

QLabel* MakeLabel(const QString& text, const char* name, const QString& style, QWidget* parent);
// A grey input box of the given size holding `inner` (a combo box or editor).
QFrame* MakeInputBox(const char* name, int width, int height, QWidget* inner, QWidget* parent);
// A fixed-height empty frame between rows.
QFrame* MakeSpacer(const char* name, int height, QWidget* parent);
// Red 12 px warning, hidden.
QLabel* MakeErrorLabel(const QString& text, const char* name, QWidget* parent);
// The frame of a scrolling step page: the title, the strip under it with the grey line
// (invisible at rest), and the centred scroll area of the given width whose content
// widget the page fills. The page becomes the content's event filter: it hands move
// events to ApplyScrollFade, which fades the title out and the line in as it scrolls.
struct ScrollingPage {
  QLabel* title = nullptr;
  QFrame* grayLine = nullptr;
  QScrollArea* scrollArea = nullptr;
  QWidget* content = nullptr;
};
ScrollingPage BuildScrollingPage(QWidget* page, const QString& title, const char* areaName,
                                 const char* contentName, int width);
// True when it handled a move of the content.
bool ApplyScrollFade(const ScrollingPage& parts, QObject* object, QEvent* event);

// Integer of a text, 0 when it is none.
int ToInt(const QString& text);

}  // namespace class_course_ui
