#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "common/evaluation_records.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The homepage's ratings card: the evaluation summary (average as number and stars,
// counts per level on the four filter buttons, students, good rate) and the first
// evaluations of the chosen level. In summary mode it shows at most five compact rows and
// a More button (page 8); in list mode (a teacher without evaluations) the list grows in
// place as it is scrolled to its end. Both answers come from HomepageManager's signals;
// each request cycle shows the main window's loading page until the statistics answer.
class ScoreFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit ScoreFormEx(QWidget* parent = nullptr);

  void SetListMode(bool on);
  bool list_mode() const { return listMode_; }
  void Reload();
  void RequestEvaluations(int level, int pageSize);
  void FillSummary(const BaseEvaluationInfo& info);
  void ShowFirstRows(const std::vector<EvaluateDetail>& details);
  void AppendRows(const std::vector<EvaluateDetail>& details);
  void LoadNextPage();

  int page() const { return page_; }
  QPushButton* all_button() const { return all_; }
  QPushButton* good_button() const { return good_; }
  QPushButton* mid_button() const { return mid_; }
  QPushButton* bad_button() const { return bad_; }
  QPushButton* more_button() const { return more_; }
  QLabel* score_label() const { return score_; }
  QLabel* students_label() const { return students_; }
  QLabel* rate_label() const { return rate_; }
  QLabel* blank_label() const { return blank_; }
  QProgressBar* star_bar() const { return stars_; }
  QListWidget* list() const { return list_; }
  QAbstractButton* chosen_button() const { return chosen_; }

 public slots:
  void SlotShowMoreEvaluation();
  void SlotChangeButtonStyle(QAbstractButton* button);
  void SlotShowAllEvaluation();
  void SlotShowGoodEvaluation();
  void SlotShowMidEvaluation();
  void SlotShowBadEvaluation();
  void SlotSetAppraiseList(int code, std::wstring message, const BaseEvaluationInfo& info,
                           bool flag);
  void SlotScrollbarValueChanged(int value);
  void SlotGetAppraiseList(int code, std::wstring message, std::vector<EvaluateDetail> details);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChooseFilter(QPushButton* button, int level);
  int LevelOf(QAbstractButton* button) const;

  QButtonGroup* group_ = nullptr;
  QAbstractButton* chosen_ = nullptr;
  int page_ = 1;
  int pageSize_ = 10;
  QLabel* blank_ = nullptr;
  bool listMode_ = false;

  QWidget* card_ = nullptr;
  QLabel* score_ = nullptr;
  QProgressBar* stars_ = nullptr;
  QPushButton* all_ = nullptr;
  QPushButton* good_ = nullptr;
  QPushButton* mid_ = nullptr;
  QPushButton* bad_ = nullptr;
  QLabel* students_ = nullptr;
  QLabel* rate_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* more_ = nullptr;
};
