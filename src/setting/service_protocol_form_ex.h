#pragma once

#include <QPointer>
#include <QString>

#include "base/weak_callback.h"
#include "ui/base_window.h"

class LoadingPage;
#include "sdk/webview/q_cef_view.h"
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The service agreement in the embedded web view: a small frameless window with an
// orange title bar, minimise and close buttons and "同意". One at a time (registry key
// "ServiceProtocolWindow"). With deferred loading the page is loaded once, after the
// window first shows; a loading page covers the content until the page has loaded.
class ServiceProtocolFormEx : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // Loads per window, first load and retries together.
  static constexpr int kMaxLoads = 3;

  ServiceProtocolFormEx(const QString& logo, const QString& url, bool defer,
                        QWidget* parent = nullptr);
  ~ServiceProtocolFormEx() override;

  std::wstring GetWindowClassName() const override { return L"ServiceProtocolWindow"; }
  std::wstring GetWindowId() const override { return L"ServiceProtocolWindow"; }
  void OnInitWindow() override;

  // Shows the URL in the window's web view; at most kMaxLoads times per window.
  void LoadUrl(const QString& url);

  QCefView* view() const { return view_; }
  LoadingPage* loading_page() const { return loading_; }
  int load_count() const { return load_count_; }
  QPushButton* agree_button() const { return btn_agree_; }

 signals:
  void SignalToSetUrl(QString url);

 public slots:
  void SlotBtnMinClicked();
  void SlotBtnCloseClicked();
  void SlotBtnAgreeClicked();
  void SlotSetUrl(QString url);
  void SlotLoadFinished(bool ok);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildForm();
  void SetLogo(const QString& logo);

  QFrame* frame_main_ = nullptr;
  QFrame* frame_top_ = nullptr;
  QLabel* label_logo_ = nullptr;
  QLabel* label_protocol_ = nullptr;
  QPushButton* btn_min_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QFrame* frame_ = nullptr;
  QVBoxLayout* content_layout_ = nullptr;
  QFrame* frame_seperator_ = nullptr;
  QFrame* line_bottom_ = nullptr;
  QFrame* frame_bottom_ = nullptr;
  QPushButton* btn_agree_ = nullptr;

  QString deferred_url_;
  QString url_;
  LoadingPage* loading_ = nullptr;
  QPointer<QCefView> view_;
  int load_count_ = 0;
};

// Raises the open agreement window (which keeps its page) or opens a new one.
ServiceProtocolFormEx* ShowServiceProtocolForm(const QString& logo, const QString& url,
                                               bool defer);
