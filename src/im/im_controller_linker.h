#pragma once

// Switches the IM service on once the teacher has signed in: the main window runs Init
// while it builds its pages, right before the chat page. Init keeps no record of an
// earlier run, so a new sign-in in the same process sets everything up for the new
// account. UI thread only.

#include <QVariant>

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "common/call_records.h"
#include "common/member_info.h"

class ImControllerLinker : public nbase::SupportWeakCallback {
 public:
  // (page, sub-page, data): the main window's page switch, installed by the window that
  // runs Init (this folder cannot reach it).
  using PageSwitcher = std::function<void(int, int, const QVariant&)>;
  // The start of a call with a student: the call manager's, unless a test replaced it.
  using CallStarter = std::function<void(const One2OneCallInfo&)>;

  // The IM system account whose sessions the session list never shows.
  static constexpr const char* kSystemAccount = "kmv_im_system";
  static constexpr const char* kAppName = "Kalmorvend_tea";
  static constexpr int kClassCoursePage = 3;
  static constexpr int kClassCourseSubPage = 1;

  static ImControllerLinker* GetInstance();

  void SetPageSwitcher(PageSwitcher switcher) { pageSwitcher_ = std::move(switcher); }
  void SetCallStarterForTest(CallStarter starter) { callStarter_ = std::move(starter); }

  void Init();

 private:
  ImControllerLinker() = default;

  void InitCallbacks();
  void OnCallMember(const MemberInfo& member);
  void OnOpenClassCourse(int64_t itemId);

  PageSwitcher pageSwitcher_;
  CallStarter callStarter_;
};
