/*
 * Turns the reply to a version request into a verdict for the login. CheckUpdate stores the
 * callback and sends the request; the reply comes back as a signal whose slot picks the verdict
 * and, if the release asks for a popup, raises a second signal that opens the window. The callback
 * stays stored after a reply.
 */
#include "login/update_manager.h"

#include "login/login_api.h"
#include "login/update_form_ex.h"

namespace {
std::function<void(const UpdateInfo&)>& ShowHook() {
  static std::function<void(const UpdateInfo&)> hook;
  return hook;
}
}  // namespace

UpdateManager* UpdateManager::GetInstance() {
  static UpdateManager instance;
  return &instance;
}

UpdateManager::UpdateManager() {
  connect(this, &UpdateManager::SignalShowUpdateForm, this, &UpdateManager::SlotShowUpdateForm);
  connect(this, &UpdateManager::SignalAfterGetUpdateInfos, this,
          &UpdateManager::SlotAfterGetUpdateInfos);
}

void UpdateManager::SetShowUpdateWindow(std::function<void(const UpdateInfo&)> show) {
  ShowHook() = std::move(show);
}

void UpdateManager::CheckUpdate(Callback callback) {
  callback_ = std::move(callback);
  RequestAppVersion(ToWeakCallback(
      [this](int code, UpdateInfo info) { emit SignalAfterGetUpdateInfos(code, info); }));
}

void UpdateManager::SlotShowUpdateForm(UpdateInfo info) {
  // A hook set beforehand takes the place of the real window, which otherwise opens without a
  // parent.
  if (ShowHook())
    ShowHook()(info);
  else
    ShowUpdateWindow(info, nullptr);
}

void UpdateManager::SlotAfterGetUpdateInfos(int code, UpdateInfo info) {
  if (!callback_) return;
  // Copied: the window opened below may start a new check that replaces callback_.
  const Callback callback = callback_;
  // An empty version counts as no release, so forceUpgrade is not even looked at then.
  if (code != 0 || info.version.empty()) {
    callback(kLoginGoesOn, L"");
  } else if (info.forceUpgrade) {
    if (info.popUp) {
      emit SignalShowUpdateForm(info);
      callback(kLoginLocked, L"正在更新");
    } else {
      callback(kLoginLocked, L"请去官网下载最新版本");
    }
  } else {
    if (info.popUp) emit SignalShowUpdateForm(info);
    callback(kLoginGoesOn, L"");
  }
}
