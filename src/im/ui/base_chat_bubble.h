#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"

class CustomHeadFormEx;
class QFrame;
class QLabel;
class QLayout;

// The row of one message in a bubble list: the content bubble and, for ordinary
// messages, the sender's head on the sender's side. The list sets the message time and
// the width; the frame takes its height from the content it adopts.
class BaseChatBubble : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeadSize = 34;
  // With no content the frame keeps this height.
  static constexpr int kEmptyHeight = 20;

  explicit BaseChatBubble(QWidget* parent = nullptr);

  virtual void SetBubbleForm(QWidget* content) = 0;

  int64_t msg_time() const { return msg_time_; }
  void set_msg_time(int64_t time) { msg_time_ = time; }

  // The default head of an account: the teacher's when its id ends in "s".
  static bool IsTeacherAccount(const std::string& acc_id);

 private:
  int64_t msg_time_ = 0;
};

// A frame with a head: left or right, with the sender's name above the content in a
// team chat of another member.
class HeadChatBubble : public BaseChatBubble, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  enum class Kind { kP2PLeft, kP2PRight, kTeamLeft, kTeamRight };

  HeadChatBubble(Kind kind, std::string session_id, std::string acc_id, QWidget* parent);

  void SetBubbleForm(QWidget* content) override;

  CustomHeadFormEx* head() const { return head_; }
  QFrame* head_column() const { return fr_head_; }
  QLabel* name_label() const { return lb_name_; }  // team left frames only

 private:
  Kind kind_;
  std::string session_id_;
  std::string acc_id_;
  CustomHeadFormEx* head_ = nullptr;
  QFrame* fr_head_ = nullptr;
  QFrame* fr_bubble_info_ = nullptr;
  QLayout* bubble_info_layout_ = nullptr;
  QLabel* lb_name_ = nullptr;
};

// The peer's message in a one-to-one chat.
class P2PLeftBubble : public HeadChatBubble {
  Q_OBJECT
 public:
  P2PLeftBubble(const std::string& acc_id, QWidget* parent)
      : HeadChatBubble(Kind::kP2PLeft, std::string(), acc_id, parent) {}
};

// An own message in a one-to-one chat.
class P2PRightBubble : public HeadChatBubble {
  Q_OBJECT
 public:
  P2PRightBubble(const std::string& acc_id, QWidget* parent)
      : HeadChatBubble(Kind::kP2PRight, std::string(), acc_id, parent) {}
};

// Another member's message in a team chat.
class TeamLeftBubbleForm : public HeadChatBubble {
  Q_OBJECT
 public:
  TeamLeftBubbleForm(const std::string& session_id, const std::string& sender_id,
                     QWidget* parent)
      : HeadChatBubble(Kind::kTeamLeft, session_id, sender_id, parent) {}
};

// An own message in a team chat.
class TeamRightBubbleForm : public HeadChatBubble {
  Q_OBJECT
 public:
  TeamRightBubbleForm(const std::string& acc_id, QWidget* parent)
      : HeadChatBubble(Kind::kTeamRight, std::string(), acc_id, parent) {}
};

// Centred content without a head (team notices); exactly as large as its content.
class MiddleBubbleForm : public BaseChatBubble {
  Q_OBJECT
 public:
  MiddleBubbleForm(const std::string& text, QWidget* parent);
  void SetBubbleForm(QWidget* content) override;

 private:
  QLayout* bubble_layout_ = nullptr;
};
