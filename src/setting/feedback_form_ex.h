#pragma once

#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "ui/base_window.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

// The feedback window: a suggestion or an issue report with an optional contact. One at
// a time (registry key "FeedbackWindow"). The window stays open while the request runs:
// a success thanks the teacher and closes it, a failure is reported and keeps the text
// so that nothing typed is lost.
class FeedbackFormEx : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // Texts longer than this many UTF-16 units are cut (never inside a surrogate pair).
  static constexpr int kMaxContentUnits = 100;

  explicit FeedbackFormEx(QWidget* parent = nullptr);
  ~FeedbackFormEx() override;

  std::wstring GetWindowClassName() const override { return L"FeedbackWindow"; }
  std::wstring GetWindowId() const override { return L"FeedbackWindow"; }
  void OnInitWindow() override;

  QRadioButton* suggestion_button() const { return rdbtn_suggestion_; }
  QRadioButton* issue_button() const { return rdbtn_issue_; }
  QTextEdit* content_edit() const { return textEdit_content_; }
  QLineEdit* contact_edit() const { return lineEdit_contact_; }
  QPushButton* send_button() const { return btn_send_; }
  QPushButton* cancel_button() const { return btn_cancel_; }

 public slots:
  void SlotBtnCancelClicked();
  void SlotBtnSendClicked();
  void SlotTextEditContentChanged();

 signals:
  // The reply of a send, delivered to the UI thread.
  void SignalSendResult(int code, QString msg);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void SlotSendResult(int code, QString msg);

 private:
  void BuildForm();

  QFrame* frame_main_ = nullptr;
  QFrame* frame_top_ = nullptr;
  QLabel* label_title_ = nullptr;
  QFrame* frame_middle_ = nullptr;
  QFrame* line_top_ = nullptr;
  QLabel* label_type_ = nullptr;
  QRadioButton* rdbtn_suggestion_ = nullptr;
  QRadioButton* rdbtn_issue_ = nullptr;
  QFrame* frame_content_ = nullptr;
  QTextEdit* textEdit_content_ = nullptr;
  QWidget* widget_leftSpaceForContent_ = nullptr;
  QWidget* widget_rightSpaceForContent_ = nullptr;
  QFrame* frame_contact_ = nullptr;
  QLineEdit* lineEdit_contact_ = nullptr;
  QWidget* widget_leftSpaceForContact_ = nullptr;
  QWidget* widget_rightSpaceForContact_ = nullptr;
  QFrame* line_bottom_ = nullptr;
  QFrame* frame_bottom_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_send_ = nullptr;
};

// Raises the open feedback window or opens a new one; returns it.
FeedbackFormEx* ShowFeedbackForm();

// POST "/rate/external/add-meeting" with "feedbackType", "msg" and "tel". The callback
// (optional) runs on the HTTP completion thread with (code, message, ok); a reply
// that is not a success never carries code 0.
using FeedbackCallback = std::function<void(int code, std::wstring msg, bool ok)>;
void SendFeedback(int type, const std::wstring& content, const std::string& contact,
                  const FeedbackCallback& callback);

// The text cut to `max_units` UTF-16 units, one unit less where the cut would split a
// surrogate pair.
QString CutToUtf16Units(const QString& text, int max_units);
