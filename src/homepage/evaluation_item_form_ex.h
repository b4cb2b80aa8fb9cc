#pragma once

#include <QWidget>

#include <string>

#include "common/evaluation_records.h"

class CustomHeadFormEx;
class QLabel;
class QProgressBar;

// Shared by both evaluation rows.
// "yyyy-MM-dd hh:mm" of seconds since 1970 UTC, in local time.
std::wstring EvaluationTimeText(int64_t rateTime);

// One student evaluation in the homepage's ratings list: stars and date, the comment
// (one elided line when compact, else wrapped) and the student. It sizes itself from
// the comment (FitHeight).
class EvaluationItemFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit EvaluationItemFormEx(QWidget* parent = nullptr);

  // One-way; must come before SetInfo.
  void SetCompact() { compact_ = true; }
  void SetInfo(const EvaluateDetail& info);
  int FitHeight();

  QLabel* name_label() const { return name_; }
  QLabel* comment_label() const { return comment_; }
  QLabel* date_label() const { return date_; }
  QProgressBar* star_bar() const { return stars_; }

 private:
  bool compact_ = false;
  CustomHeadFormEx* head_ = nullptr;
  QProgressBar* stars_ = nullptr;
  QLabel* date_ = nullptr;
  QLabel* comment_ = nullptr;
  QLabel* name_ = nullptr;
};

// One evaluation in the full list: a 744 px card with the student, stars, date and the
// comment, which wraps by itself.
class AllEvaItemFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit AllEvaItemFormEx(QWidget* parent = nullptr);

  void SetInfo(EvaluateDetail info);

  QLabel* name_label() const { return name_; }
  QLabel* comment_label() const { return comment_; }
  QLabel* date_label() const { return date_; }
  QProgressBar* star_bar() const { return stars_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CustomHeadFormEx* head_ = nullptr;
  QLabel* name_ = nullptr;
  QProgressBar* stars_ = nullptr;
  QLabel* date_ = nullptr;
  QLabel* comment_ = nullptr;
};
