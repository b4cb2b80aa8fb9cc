#pragma once

#include <string>

#include "base/weak_callback.h"
#include "common/case_records.h"
#include "ui/base_widget.h"

class FlowLayout;
class QScrollArea;

// Main page 9: every success case of the teacher HomepageManager holds, one row each.
// It rebuilds from every success-case answer of the manager, the homepage's too.
class AllSuccessCaseFormEx : public BaseWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit AllSuccessCaseFormEx(QWidget* parent = nullptr);

  // Makes teacherId the manager's current teacher; sends nothing.
  void ShowFor(int64_t teacherId);
  void Refresh() override;
  void ClearCases();
  void ShowCases(const SuccessCaseInfomationVec& cases);

  QScrollArea* scroll_area() const { return scroll_; }

 public slots:
  void SlotReturnToLastPage() {}
  void SlotShowAllSuccessCase(int code, std::wstring message, SuccessCaseInfomationVec cases);

 private:
  QScrollArea* scroll_ = nullptr;
  FlowLayout* flow_ = nullptr;
};
