#pragma once
#include <QPointer>
#include <QWidget>
#include <string>

#include "base/weak_callback.h"

class CustomHeadFormEx;
#include "app/popup_main_form.h"
class QPushButton;

// The title bar of the main window: logo, back and forward over the page history,
// refresh of the page in front, the teacher's head and name (they open the user popup),
// minimise and close. It also receives the developer shortcut signals.
class MainTopBarFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit MainTopBarFormEx(QWidget* parent = nullptr);
  ~MainTopBarFormEx() override;
  void UpdateUserInfo(const QString& nickName, const std::string& portraitUrl);
  QPushButton* backButton() const { return back_; }
  QPushButton* forwardButton() const { return forward_; }
  QPushButton* refreshButton() const { return refresh_; }
  QPushButton* nameButton() const { return name_; }
  PopupMainForm* popup() const { return popup_; }

 signals:
  void SignalCloseClicked();
  void SignalMinClicked();

 public slots:
  void SlotShowPopUserWindow();
  void SlotBackWardClicked();
  void SlotForwardClicked();
  void SlotRefresh();
  void SlotSearchTea() {}
  // Developer commands, for the open one-to-one lesson first, then the open classroom.
  void SlotMockHeartStart();
  void SlotMockHeartStop();
  void SlotMockAgoraLogout();
  // Developer commands: stop or restart the open lesson's billing heartbeat.
  void SlotMockServerHeartStop();
  void SlotMockServerHeartStart();
  void SlotMockOpenClassroom(std::string text);
  void SlotChangeVersion(int version);
  void SlotMockOwnStop();

 private:
  CustomHeadFormEx* head_ = nullptr;
  // Parentless, so it may be deleted with the other top-level windows first.
  QPointer<PopupMainForm> popup_;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* name_ = nullptr;
};
