#pragma once

#include <string>

#include "base/weak_callback.h"
#include "common/case_records.h"
#include "homepage/demand_takes.h"
#include "ui/base_widget.h"
#include "ui/loading_page.h"

class CaseItem;
class CommonBlankPage;
class FlowLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

// The tutoring-demand page (main page 0): the open demands as tiles, newest first and
// new ones before the rest, the next page when the list is scrolled to its bottom, a
// notice when the 60 s poll finds demands the list does not show, and a one-second
// ticker (task thread 0) that counts every tile down.
class CaseMainForm : public BaseWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit CaseMainForm(QWidget* parent = nullptr);
  ~CaseMainForm() override;

  // Reloads unless a load is running; the manager forgets the demands it knew, so every
  // listed demand counts as new.
  void Refresh() override;
  void Reload();
  void StartTimeTicker();
  void AppendDemands(const StudentCaseInfoMap& demands);
  void AddDemandItem(const StudentCaseInfo& info);
  void ClearDemandItems();

  int pageCount() const { return pageCount_; }
  int newDemandCount() const { return newDemandCount_; }
  bool isLoading() const { return loading_; }
  QFrame* refreshNotice() const { return notice_; }
  QLabel* noticeCount() const { return noticeCount_; }
  QPushButton* refreshButton() const { return refreshButton_; }
  QScrollArea* list() const { return list_; }
  CommonBlankPage* blankPage() const { return blankPage_; }
  QFrame* warningStrip() const { return warning_; }
  // The tiles in their order on the page (those not yet deleted).
  QList<CaseItem*> tiles() const;

 signals:
  void SignalUpdateTime();
  void SignalPickDemandEnd(qint64 demandId, int code, std::wstring message);

 public slots:
  void SlotOnGetNewDemandListEnd(int code, std::wstring message, int count);
  void SlotOnGetLatestDemandListEnd(int code, std::wstring message, const StudentCaseInfoMap& demands);
  void SlotOnGetNextPageEnd(int code, std::wstring message, const StudentCaseInfoMap& demands);
  void SlotOnScrollbarValueChanged(int value);
  void SlotRefreshWindow();
  void SlotPickDemand(qint64 demandId);
  // The answer goes to every tile showing the demand now: a reload while the request
  // was out has replaced the tile that asked.
  void SlotPickDemandEnd(qint64 demandId, int code, std::wstring message);

  const DemandTakes& takes() const { return takes_; }

 private:
  void ShowNotice(bool show);
  void ShowTake(qint64 demandId);
  // Rebuilds the list from the first page; the tiles stay until it arrives.
  void LoadFirstPage();

  // One state per demand, whichever tile shows it and whatever order the service's
  // answers and lists come in.
  DemandTakes takes_;
  int pageCount_ = 0;
  int newDemandCount_ = 0;
  nbase::WeakCallbackFlag tickFlag_;
  FlowLayout* flowLayout_ = nullptr;
  CommonBlankPage* blankPage_ = nullptr;
  bool loading_ = false;
  LoadingPageAdapter loadingPage_;

  QFrame* warning_ = nullptr;
  QFrame* notice_ = nullptr;
  QHBoxLayout* noticeRow_ = nullptr;
  QLabel* noticeCount_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  QScrollArea* list_ = nullptr;
  QWidget* content_ = nullptr;
};
