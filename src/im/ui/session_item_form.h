#pragma once

#include "ui/my_menu.h"
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "common/base_session_info.h"

class CustomHeadFormEx;
class MyMenu;
class QLabel;

// One recent session in the session list: head with unread badge, name, last message
// and its time. A left click opens the session, marks it read and loads its history;
// a right click offers pin/unpin, delete, details and clearing the chat.
class SessionItemForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kWidth = 280;
  static constexpr int kHeight = 80;
  enum MenuItem { kMenuTop = 0, kMenuDelete = 1, kMenuClassDetail = 2, kMenuStudent = 3,
                  kMenuClean = 4 };

  SessionItemForm(BaseSessionInfo session, QWidget* parent = nullptr);
  ~SessionItemForm() override;

  void UpdateSession(BaseSessionInfo session);
  // Shows the message unless it is older than the one shown (the first one always).
  void UpdateLastMessage(const std::wstring& text, int64_t time);
  void SetUnreadCount(int count);
  void SetTop(bool top);
  bool IsTop() const { return session_.onTop; }
  bool IsSelected() const { return selected_; }
  std::string GetSessionId() const { return session_.GetAccId(); }
  const BaseSessionInfo& session() const { return session_; }
  void Select();
  void SetSelected(bool selected);
  void MarkRead();
  // Its session was opened, by a click or by the chat page for the teacher: its unread
  // messages are marked read and their history (at most 20) asked for.
  void ReadOpened();

  QLabel* name_label() const { return lb_name_; }
  QLabel* last_message_label() const { return lb_last_msg_; }
  QLabel* time_label() const { return lb_time_; }
  CustomHeadFormEx* head() const { return head_; }
  MyMenu* menu() const { return menu_; }
  QColor background() const;

 signals:
  void SignalCloseOtherBorder(SessionItemForm* row);

 public slots:
  void SlotOpenContextMenu(QPoint pos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetBackground(const QColor& colour);
  void ShowName(const QString& name);
  void OnMenuItem(int id);

  // Parentless; deleted with the row unless the exit deleted it as a window first.
  QPointer<MyMenu> menu_;
  bool menu_top_ = false;  // the pin state the menu was built for
  bool selected_ = false;
  BaseSessionInfo session_;
  int64_t shown_time_ = 0;
  int64_t creation_time_ = 0;
  bool first_open_ = true;
  QLabel* lb_name_ = nullptr;
  QLabel* lb_last_msg_ = nullptr;
  QLabel* lb_time_ = nullptr;
  CustomHeadFormEx* head_ = nullptr;
};
