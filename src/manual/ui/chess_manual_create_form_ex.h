#pragma once

#include <QWidget>

#include <string>

#include "base/weak_callback.h"

class QCefView;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The manual editor: the service's web page of one manual in the embedded browser,
// framed by a title bar with a close button. The page reports its save state through
// the call "postChessSave" (a decimal number, > 0 saved); closing while the manual has
// unsaved changes asks first. Shown in the main window's overlay, which deletes it when
// the next widget takes its place. The browser view is the window's own: made when the
// page loads, released when the editor closes, so that no page call reaches a window
// that is gone. UI thread only.
class ChessManualCreateFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  ChessManualCreateFormEx(const std::wstring& title, const std::string& url,
                          QWidget* parent = nullptr);
  ~ChessManualCreateFormEx() override;

  // A call from the page: only "postChessSave" counts.
  void OnJsCallback(const std::string& method, const std::string& arg);

  bool saved() const { return saved_; }
  QCefView* view() const { return view_; }
  QLabel* titleLabel() const { return lb_title_; }
  QPushButton* closeButton() const { return btn_close_; }

 public slots:
  void SlotClickClose();

 private:
  void LoadPage(const std::wstring& title, const std::string& url);
  void CloseEditor();

  std::string url_;
  std::wstring title_;
  QCefView* view_ = nullptr;
  bool saved_ = true;
  QFrame* frame_center_ = nullptr;
  QFrame* frame_title_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QVBoxLayout* page_layout_ = nullptr;
};
