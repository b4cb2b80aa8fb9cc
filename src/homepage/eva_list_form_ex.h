#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "common/evaluation_records.h"
#include "ui/base_widget.h"

class FlowLayout;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;

// The list panel of the evaluation page: the statistics header with the four filter
// buttons, and every evaluation of one teacher and level, 20 a page. It calls the
// service with its own teacher id and weak callbacks, so its answers never mix with the
// homepage's. One row request at a time (loading); a filter change starts over at once
// and lets the answer of a request still under way be appended when it comes.
class EvaListFormEx : public BaseWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit EvaListFormEx(QWidget* parent = nullptr);
  ~EvaListFormEx() override;

  void SetTeacherId(int64_t teacherId) { teacherId_ = teacherId; }
  void Refresh() override;
  void LoadItems();
  void LoadBasicInfo();
  void ClearItems();

  int64_t teacher_id() const { return teacherId_; }
  int page() const { return page_; }
  int level() const { return level_; }
  bool loading() const { return loading_; }
  QPushButton* all_button() const { return all_; }
  QPushButton* good_button() const { return good_; }
  QPushButton* mid_button() const { return mid_; }
  QPushButton* bad_button() const { return bad_; }
  QLabel* score_label() const { return score_; }
  QLabel* students_label() const { return students_; }
  QLabel* rate_label() const { return rate_; }
  QProgressBar* star_bar() const { return stars_; }

 signals:
  void SignalGetItemEnd(int code, std::wstring message, std::vector<EvaluateDetail> details);
  void SignalGetBasicInfoEnd(int code, std::wstring message, BaseEvaluationInfo info);

 public slots:
  void SlotAllAppraise();
  void SlotGoodAppraise();
  void SlotMidAppraise();
  void SlotBadAppraise();
  void SlotChangeButtonStyle(QAbstractButton* button);
  void SlotGetItemEnd(int code, std::wstring message, std::vector<EvaluateDetail> details);
  void SlotGetBasicInfoEnd(int code, std::wstring message, BaseEvaluationInfo info);

 private:
  void ChooseLevel(int level);

  QButtonGroup* group_ = nullptr;
  QAbstractButton* chosen_ = nullptr;
  FlowLayout* rows_ = nullptr;
  int level_ = 0;
  int64_t teacherId_ = 0;
  int page_ = 1;
  int pageSize_ = 20;
  bool loading_ = false;

  QLabel* score_ = nullptr;
  QProgressBar* stars_ = nullptr;
  QPushButton* all_ = nullptr;
  QPushButton* good_ = nullptr;
  QPushButton* mid_ = nullptr;
  QPushButton* bad_ = nullptr;
  QLabel* students_ = nullptr;
  QLabel* rate_ = nullptr;
};
