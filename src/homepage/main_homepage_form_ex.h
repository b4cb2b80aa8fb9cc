#pragma once

#include <string>

#include "base/weak_callback.h"
#include "common/peer_info.h"
#include "ui/base_widget.h"

class AuthenticationFormEx;
class ProfileFormEx;
class QScrollArea;
class ScoreFormEx;
class SuccessCaseFormEx;
class TeacherInfoFormEx;

// Main page 7: the teacher's own homepage, a scrolling column of five cards (teacher,
// verification, profile, success cases, ratings). Each refresh asks for everything
// again; the page keeps nothing of its own between refreshes.
class MainHomepageFormEx : public BaseWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit MainHomepageFormEx(QWidget* parent = nullptr);

  void Refresh() override;

  QScrollArea* scroll_area() const { return scroll_; }
  TeacherInfoFormEx* teacher_card() const { return teacher_; }
  AuthenticationFormEx* authentication_card() const { return authentication_; }
  ProfileFormEx* profile_card() const { return profile_; }
  SuccessCaseFormEx* success_case_card() const { return cases_; }
  ScoreFormEx* score_card() const { return score_; }

 public slots:
  void SlotSetTeacherDetailInfo(int code, std::wstring message, const PeerExtInfo& info);

 private:
  QScrollArea* scroll_ = nullptr;
  TeacherInfoFormEx* teacher_ = nullptr;
  AuthenticationFormEx* authentication_ = nullptr;
  ProfileFormEx* profile_ = nullptr;
  SuccessCaseFormEx* cases_ = nullptr;
  ScoreFormEx* score_ = nullptr;
};
