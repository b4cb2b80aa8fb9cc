#pragma once

#include <QWidget>

// The body of one chat message inside its frame. A content bubble keeps its own copy
// of the message's record, fixes its size in its constructor and is adopted by a frame.
class BaseBubbleForm : public QWidget {
  Q_OBJECT

 public:
  explicit BaseBubbleForm(QWidget* parent = nullptr);

  // 1 sent, 2 sending failed, 3 refused because the team was dismissed.
  virtual void OnSendResult(int status) = 0;

 protected:
  // The toast shared by every bubble but the file bubble: a failure or a dismissed team.
  static void ShowSendResultToast(int status);
  // "wid_bubble_self" for an own message, "wid_bubble_peer" otherwise.
  static const char* SideStyleName(int side, const char* self, const char* peer);
};
