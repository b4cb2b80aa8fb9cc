#pragma once

#include <QWidget>

#include "classroom/model/chat_room_module.h"

class QLabel;

// One line of the classroom chat: the bracketed name, as much text as fits beside it in
// the 132 px column, and the rest below it.
class ClassChatItemFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit ClassChatItemFormEx(QWidget* parent = nullptr);

  void SetContent(const ChatLineInfo& line);

  QLabel* name_label() const { return name_; }
  QLabel* first_line_label() const { return first_line_; }
  QLabel* rest_label() const { return rest_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* icon_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* first_line_ = nullptr;
  QLabel* rest_ = nullptr;
};
