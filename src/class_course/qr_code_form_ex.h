#pragma once

#include <QWidget>

#include <string>

class QFrame;
class QLabel;

// The share code of a not-started class course: a QR code of the course's share link over
// two lines that say what to do with it. A frameless top-level popup that hides itself as
// soon as it loses the keyboard focus, so a click anywhere else dismisses it. The link
// and its picture stay from one showing to the next.
class QRCodeFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit QRCodeFormEx(QWidget* parent);

  // Shows the QR code of `url` (UTF-8). The same link as now shown draws nothing; a link
  // the encoder cannot hold leaves the picture as it was.
  void SetShareUrl(const std::string& url);
  const std::string& ShareUrl() const { return url_; }
  QLabel* CodeLabel() const { return lb_qr_code; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QFrame* fr_main = nullptr;
  QLabel* lb_qr_code = nullptr;
  std::string url_;
};
