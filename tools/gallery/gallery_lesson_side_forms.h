#pragma once

#include <memory>
#include <string>

class BaseChatChannel;
class QWidget;

// Starts the task threads and the IM stand-in, whose video thread sends `peer`'s moving
// test picture, and makes the lesson's chat channel an IM channel over it. Everything
// stops when the program quits.
std::shared_ptr<BaseChatChannel> StartStandInLessonMedia(const std::string& peer);

// The lesson window's side forms with sample data; the video views paint the IM
// stand-in's test picture once the event loop runs.
QWidget* BuildLessonSideForms();
// The price dialog, a window of its own, placed over the page.
void ShowLessonPriceDialog(QWidget* over);
