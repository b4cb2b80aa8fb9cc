#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>

class QHBoxLayout;
class QLabel;
class QPropertyAnimation;
class QVBoxLayout;

// The process's one transient notice: a line of text on a dark rounded panel that
// fades in over the focus window, stays for a while, fades out and hides. It
// follows its anchor window while that moves.
class SToast : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultStayMs = 2500;
  static constexpr double kShownOpacity = 0.8;

  explicit SToast(QWidget* parent = nullptr);

  // The one toast of the process, created on first use.
  static SToast* Instance();

  // Length of each fade; tests shorten it.
  void SetFadeDuration(int ms) { fade_ms_ = ms; }
  int stay_time() const { return stay_time_; }
  QString message() const;
  QWidget* anchor() const { return anchor_; }
  bool IsFading() const;

 public slots:
  void setMessageVDuration(const QString& message);
  void setMessageVDuration(const QString& message, int stay_ms);
  void setMessageVDuration(const QString& message, int stay_ms, const QWidget* anchor);
  void timeOver();
  // Runs when the fade-out has ended: drops the anchor and hides the toast.
  void fadeInAnimationFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QHBoxLayout* outer_layout_ = nullptr;
  QVBoxLayout* inner_layout_ = nullptr;
  QLabel* label_ = nullptr;
  int stay_time_ = 5000;
  QTimer stay_timer_;
  QPropertyAnimation* animation_ = nullptr;
  QPointer<QWidget> anchor_;
  int fade_ms_ = 1500;
  bool fading_out_ = false;
};

// Shows `text` for `seconds` in the toast, over the window that has the focus.
void ShowToast(const std::wstring& text, int seconds);
