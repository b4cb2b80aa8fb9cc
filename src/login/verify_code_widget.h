#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "base/weak_callback.h"

class QCefView;
class QFrame;

// The captcha window: the captcha page in a web view. "OnGetJiYanParam" hands the page's
// result to the result callback and closes the window; "OnCloseGeetest" and the close
// button close it without a result. It deletes itself when closed.
class VerifyCodeWidget : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  VerifyCodeWidget(const std::string& url, QWidget* parent);
  ~VerifyCodeWidget() override;

  void SetGeetestCallback(std::function<void(std::string)> callback);
  void SetResultCallback(std::function<void(std::string)> callback) {
    SetGeetestCallback(std::move(callback));
  }
  QCefView* View() const { return view_; }

 signals:
  void SignalClose();
  void SignalGetGeetestParam(QString text);

 public slots:
  void OnGetJiYanParam(QString text);
  void SlotClose();
  void SlotOnJsCallback(const QString& name, const QString& args);
  void SlotGetGeetestParam(QString text);

 private:
  QFrame* frame_ = nullptr;
  QCefView* view_ = nullptr;
  std::function<void(std::string)> callback_;
};
