#pragma once

#include <QProgressBar>
#include <QWidget>

#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "homepage/appraise_records.h"
#include "ui/base_window.h"

class CustomHeadFormEx;
class QLabel;
class QPushButton;
class QTextEdit;

// The star bar of the evaluation form: a press chooses 0 to 5 whole stars by its x
// position (only presses count) and emits the number of stars.
class BigStarFormEx : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBarWidth = 210;
  static constexpr int kBarHeight = 32;

  explicit BigStarFormEx(bool clickable, QWidget* parent = nullptr);

  // The bar shows score x 100 / 5, cut toward zero.
  void SetScore(double score);
  // The width the press positions are measured against; the widget keeps its size.
  void SetClickable(bool clickable, int width);
  QProgressBar* bar() const { return bar_; }

  // Stars and bar value for a press at x on a bar `width` wide.
  struct Choice {
    int stars = 0;
    int value = 0;
  };
  static Choice ChoiceAt(int x, int width);

 signals:
  void SignalPercent(int stars);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QProgressBar* bar_ = nullptr;
  bool clickable_ = false;
  int width_ = kBarWidth;
};

// The form of the evaluation window: the student, the teacher's income from the lesson
// with a link to the bill, the stars, a comment and the submit button. The chosen score
// starts at 5.
class EvaluateFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit EvaluateFormEx(const AppraiseFormInfo& info, QWidget* parent = nullptr);
  explicit EvaluateFormEx(QWidget* parent = nullptr);

  void SetAppraiseInfo(const AppraiseFormInfo& info);
  void RegisterStandardAppraiseReceiver();

  // Posts the evaluation ("score", "comment", "courseId"; values escaped); the callback
  // runs on the HTTP completion thread.
  static void SubmitFeedback(int score, const std::string& comment, int64_t courseId,
                             std::function<void(int code, std::wstring message)> callback);

  int score() const { return score_; }
  const AppraiseFormInfo& info() const { return info_; }
  BigStarFormEx* starBar() const { return stars_; }
  QTextEdit* commentBox() const { return comment_; }
  QPushButton* submitButton() const { return submit_; }
  QPushButton* billLink() const { return billLink_; }
  QLabel* nameLabel() const { return name_; }
  QLabel* incomeLabel() const { return income_; }
  QLabel* ratingText() const { return ratingText_; }
  QLabel* scoreText() const { return scoreText_; }

 signals:
  void SignalSetStandardAppraise(std::wstring text);
  void SignalSubmitAppraise(int code, std::wstring message);
  void SignalMsgError(std::wstring message);

 public slots:
  void SlotOpenBillForm();
  void SlotGetStandardEva();
  void SlotSubmit();
  void SlotStarClicked();
  void SlotSetStandardAppraise(std::wstring text);
  void SlotStarPercent(int stars);
  void SlotSubmitAppraise(int code, std::wstring message);
  void SlotMsgError(std::wstring message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Build();

  AppraiseFormInfo info_;
  int score_ = 5;
  CustomHeadFormEx* head_ = nullptr;
  BigStarFormEx* stars_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* income_ = nullptr;
  QPushButton* billLink_ = nullptr;
  QLabel* ratingText_ = nullptr;
  QLabel* scoreText_ = nullptr;
  QTextEdit* comment_ = nullptr;
  QPushButton* submit_ = nullptr;
  QString placeholder_;
};

// The evaluation window: one at a time, and the teacher cannot close it; the appraisal
// manager closes it after each reply to a submitted evaluation.
class LargeEvaluateFormEx : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit LargeEvaluateFormEx(AppraiseFormInfo info, QWidget* parent = nullptr);

  std::wstring GetWindowClassName() const override { return L"LargeEvaluateFormEx"; }
  std::wstring GetWindowId() const override { return L"LargeEvaluateFormEx"; }
  void OnInitWindow() override;

  static LargeEvaluateFormEx* GetOpenWindow();
  static void CloseWindow(LargeEvaluateFormEx* window);
  // Opens the window for the lesson, or raises the open one (the record is then dropped).
  static void ShowForLesson(const AppraiseFormInfo& info);

  void SetAppraiseInfo(const AppraiseFormInfo& info);
  EvaluateFormEx* form() const { return form_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  AppraiseFormInfo info_;
  EvaluateFormEx* form_ = nullptr;
  bool allowClose_ = false;
};
