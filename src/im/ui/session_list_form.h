#pragma once

#include <QWidget>

#include <map>
#include <set>
#include <string>

#include "base/weak_callback.h"
#include "common/base_session_info.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;
class SessionItemForm;

// The left column of the chat page: the unread total and the recent sessions, one row
// per session id, pinned rows first. It follows the IM event hub for unread counts,
// last messages, pin changes and updated records, and asks for the next page of
// sessions when scrolled to the bottom.
class SessionListForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kWidth = 280;
  static constexpr int kWheelStep = 35;

  explicit SessionListForm(QWidget* parent = nullptr);
  ~SessionListForm() override;

  // Appends the sessions without a row, in the set's order.
  void AddSessions(const std::set<BaseSessionInfo>& sessions);
  // A listed session's row is updated in place; a new one goes to the top when pinned,
  // else first below the pinned rows.
  void AddSession(const BaseSessionInfo& session);
  void RemoveSession(const std::string& session_id);
  SessionItemForm* FindRow(const std::string& session_id) const;
  bool IsEmpty() const { return rows_.empty(); }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  std::string SelectFirstRow();
  void SelectRow(const std::string& session_id);
  void MoveBelowTop(const std::string& session_id);
  void MoveToTop(const std::string& session_id);
  void MarkSelectedRead();
  void SetMessageCount(int n);

  // The session ids in display order.
  std::vector<std::string> Order() const;
  QScrollArea* scroll_area() const { return scroll_; }
  QLabel* count_label() const { return lb_num_; }

 public slots:
  void SlotCloseOtherBorder(SessionItemForm* row);
  void SlotScollToEnd(int value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SessionItemForm* CreateRow(const BaseSessionInfo& session);
  void InsertRow(SessionItemForm* row, int index);
  int RowIndex(SessionItemForm* row) const;
  SessionItemForm* RowAt(int index) const;
  int Count() const;
  void MoveRow(const std::string& session_id, bool to_top);

  std::map<std::string, SessionItemForm*> rows_;
  QLabel* lb_num_ = nullptr;
  // The rows in display order, above a stretch; moving a row keeps the same widget.
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};
