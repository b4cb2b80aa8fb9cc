#pragma once

#include <QWidget>

#include <string>

#include "common/case_records.h"

class QLabel;
class QPushButton;
class SuccessCaseItemFormEx;

// The homepage's success-case card: the teacher's first case and a "more" button that
// opens the full list (page 9), or a blank notice when there is none. It sends nothing
// itself: it listens to every success-case answer of HomepageManager.
class SuccessCaseFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit SuccessCaseFormEx(QWidget* parent = nullptr);

  void ResetCases();
  void ShowCase(const SuccessCaseInfomation& info);

  SuccessCaseItemFormEx* row() const { return row_; }
  QPushButton* more_button() const { return more_; }
  QLabel* blank_label() const { return blank_; }

 public slots:
  void SlotShowMoreSuccessCases();
  void SlotGetCases(int code, std::wstring message, SuccessCaseInfomationVec cases);

 private:
  QWidget* card_ = nullptr;
  SuccessCaseItemFormEx* row_ = nullptr;
  QPushButton* more_ = nullptr;
  QLabel* blank_ = nullptr;
};
