#pragma once

// The tile of one class-course group: picture, name with the member count, the course's
// dates, and a button that opens the group's chat. A list may hand a tile one group after
// another as the teacher scrolls: each SetTeamInfo shows the new group whole.

#include <QWidget>

#include <string>

#include "my_student/address_list_controller.h"

class CustomHeadFormEx;
class QHBoxLayout;
class QLabel;

class AddressListTeamItemFormEx : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 350;
  static constexpr int kHeight = 150;

  explicit AddressListTeamItemFormEx(QWidget* parent = nullptr);

  void SetTeamInfo(const TeamItemInfo& info);
  std::string GetTeamId() const { return teamId_; }
  void SetClassTime(const std::wstring& title, const std::wstring& timeRange);

 public slots:
  void SlotOnSendMsgClicked();

 private:
  // The group's picture, or the default one; a head that showed (or still loads) another
  // picture is replaced, so that a late picture of the group before never lands here.
  void LoadHead(const std::string& url);

  std::string headUrl_;
  QHBoxLayout* headLayout_ = nullptr;
  CustomHeadFormEx* head_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* classTime_ = nullptr;
  std::string teamId_;
};
