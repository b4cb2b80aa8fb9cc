#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/weak_callback.h"

class FlowLayout;
class MemberItemForm;
class QFrame;
class ShadowBox;

// The popup listing one team's members; it rebuilds its rows whenever the IM event
// hub reports that team's members, and hides when it loses the focus. Its add and quit
// rows are kept hidden: the chat page shows the member list only.
class MemberListForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  using AddMemberCallback =
      std::function<void(const std::string& team_id, const std::vector<std::string>& members)>;
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 547;

  MemberListForm(std::string team_id, QWidget* parent = nullptr);
  ~MemberListForm() override;

  void SetAddMemberCallback(AddMemberCallback callback) { add_member_ = std::move(callback); }
  std::vector<MemberItemForm*> rows() const;
  const std::vector<std::string>& members() const { return members_; }

  // The add and quit rows' actions (their rows stay hidden).
  void OnClickAddMember();
  void OnClickQuit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnTeamMembers(const std::string& team_id, const std::vector<std::string>& members);

  FlowLayout* flow_ = nullptr;
  QWidget* contents_ = nullptr;
  QFrame* fr_title_ = nullptr;
  QFrame* fr_quit_ = nullptr;
  std::string team_id_;
  std::vector<std::string> members_;
  AddMemberCallback add_member_;
  // A window of its own: the orderly exit may delete it before the popup.
  QPointer<ShadowBox> shadow_;
};
