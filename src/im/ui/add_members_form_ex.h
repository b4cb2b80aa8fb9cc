#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "base/weak_callback.h"

class MemberItemForm;
class QListWidget;
class QPushButton;

// The panel for inviting accounts into a team: candidates with check boxes on the
// left, the picked ones with delete buttons on the right; Add invites the picked ones.
class AddMembersFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 600;
  static constexpr int kRowHeight = 40;

  explicit AddMembersFormEx(QWidget* parent = nullptr);

  void ClearLists();
  void SetTeamId(const std::string& team_id) { team_id_ = team_id; }
  void AddCandidates(const std::vector<std::string>& accounts);
  void AddCandidate(const std::string& account);

  QListWidget* candidates() const { return candidates_; }
  QListWidget* picked() const { return picked_; }
  QPushButton* add_button() const { return btn_add_; }
  QPushButton* cancel_button() const { return btn_cancel_; }
  QPushButton* close_button() const { return btn_close_; }
  MemberItemForm* RowAt(QListWidget* list, int index) const;

 public slots:
  void SlotClose();
  void SlotAdd();
  void SlotSetSelected(bool selected, MemberItemForm* row);
  void SlotDeleteItem(MemberItemForm* row);

 private:
  void AddPicked(MemberItemForm* candidate);

  QListWidget* candidates_ = nullptr;
  QListWidget* picked_ = nullptr;
  QPushButton* btn_add_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  std::string team_id_;
};
