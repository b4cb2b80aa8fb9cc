#pragma once

// The remark dialog: the teacher gives one student a remark name of two to six Chinese
// characters (or none). It lives in the main window's shadow overlay; the reply closes it
// and refreshes the page the main window shows, so the list shows what the service holds.

#include <QObject>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "base/weak_callback.h"

#ifndef KMV_STD_STRING_METATYPES
#define KMV_STD_STRING_METATYPES
Q_DECLARE_METATYPE(std::wstring)
Q_DECLARE_METATYPE(std::string)
#endif

class QLineEdit;

// Receives the reply on the HTTP completion thread and hands it on as a queued signal;
// owned through a shared pointer so that a reply after the dialog is gone is dropped.
class ChangeRemarkProxy : public QObject, public wcb::SupportWeakCallback<ChangeRemarkProxy> {
  Q_OBJECT
 public:
  void ModifyRemarkName(int64_t studentId, const std::string& remarkName);

 signals:
  void SignalModifyRemarkNameEnd(qint64 studentId, int code, std::wstring message,
                                 std::string remarkName);
};

class ChangeRemark : public QWidget {
  Q_OBJECT
 public:
  // The longest remark name, in characters.
  static constexpr int kMaxChars = 6;

  explicit ChangeRemark(int64_t studentId, QWidget* parent = nullptr);

  QLineEdit* input() const { return input_; }

 public slots:
  void SlotModifyRemarkName();
  void SlotModifyRemarkNameEnd(qint64 studentId, int code, std::wstring message,
                               std::string remarkName);
  void SlotTextChanged(const QString& text);
  void SlotClose();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const int64_t studentId_;
  std::shared_ptr<ChangeRemarkProxy> proxy_;
  QLineEdit* input_ = nullptr;
};
