#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class PwdModifySuccForm;
}

// The page after a successful password reset: one click logs in with the mobile and
// the new password of that reset. The button stays disabled once clicked until the
// window resets the page (a failed login sends the teacher back to the login page).
class PwdModifySuccFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit PwdModifySuccFormEx(QWidget* parent = nullptr);
  ~PwdModifySuccFormEx() override;

  // The confirm button enabled again with its normal text.
  void ResetConfirmButton();
  Ui::PwdModifySuccForm* form() const { return ui; }

 signals:
  void SignalClose();
  void SignalMin();
  void SignalLogin(QString mobile, QString password);

 public slots:
  void SlotLogin();
  void SlotGetLoginMsg(QString mobile, QString password);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Ui::PwdModifySuccForm* ui = nullptr;
  QString mobile_;
  QString password_;
};
