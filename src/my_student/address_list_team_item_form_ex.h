#pragma once

// The tile of one class-course group: picture, name with the member count, the course's
// dates, and a button that opens the group's chat.

#include <QWidget>

#include <string>

#include "my_student/address_list_controller.h"

class CustomHeadFormEx;
class QLabel;

class AddressListTeamItemFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit AddressListTeamItemFormEx(QWidget* parent = nullptr);

  void SetTeamInfo(const TeamItemInfo& info);
  std::string GetTeamId() const { return teamId_; }
  void SetClassTime(const std::wstring& title, const std::wstring& timeRange);

 public slots:
  void SlotOnSendMsgClicked();

 private:
  CustomHeadFormEx* head_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* classTime_ = nullptr;
  std::string teamId_;
};
