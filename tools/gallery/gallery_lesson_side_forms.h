#pragma once

class QWidget;

// The lesson window's side forms with sample data; the video views paint the IM
// stand-in's test picture once the event loop runs.
QWidget* BuildLessonSideForms();
// The price dialog, a window of its own, placed over the page.
void ShowLessonPriceDialog(QWidget* over);
