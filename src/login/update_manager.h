#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "common/update_info.h"

// The version check of the login page. The service answers with the newest release and
// two switches; the manager decides from them alone whether the login may go on
// (callback 10011, "") or stays locked (10010 with "正在更新" when the update window
// opened, else "请去官网下载最新版本"). A failed check lets the login go on. The
// callback runs once per reply, on the UI thread; the last stored callback gets every
// reply.
class UpdateManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  using Callback = std::function<void(int code, std::wstring message)>;
  static constexpr int kLoginLocked = 10010;
  static constexpr int kLoginGoesOn = 10011;

  static UpdateManager* GetInstance();

  void CheckUpdate(Callback callback);

  // Replaces the update window (tests).
  static void SetShowUpdateWindow(std::function<void(const UpdateInfo&)> show);

  UpdateManager();

 signals:
  void SignalShowUpdateForm(UpdateInfo info);
  void SignalAfterGetUpdateInfos(int code, UpdateInfo info);

 public slots:
  void SlotShowUpdateForm(UpdateInfo info);
  void SlotAfterGetUpdateInfos(int code, UpdateInfo info);

 private:
  Callback callback_;
};
