#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

#include "base/time.h"
#include "ui/clock_timer.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The process's one transient notice: a line of text on a dark rounded panel that
// fades in over the focus window, stays for a while, fades out and hides. It stands
// centred on that window unless it would lie there over a text the window shows (a label
// with its tip's panel, or a button with a text; not one covered by something else of the
// window): then as near the centre as it can, straight above or below, covering none;
// where every such place covers one, centred. It follows its anchor window while that moves. The stay and the fades keep time
// with the program's clock (ClockTimer). The toast is 500 x 90 and grows taller for
// a long message, up to half its screen; past that the message is cut with "…" and
// shown whole as the tooltip. Where nothing composites windows the toast is an
// opaque window cut to its rounded panel.
class SToast : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultStayMs = 2500;
  static constexpr int kWidth = 500;
  static constexpr int kHeight = 90;
  // The longest message kept (and shown whole as the tooltip of a cut one).
  static constexpr int kMaxMessageUnits = 16384;
  static constexpr int kPanelRadius = 20;
  static constexpr double kShownOpacity = 0.8;
  static constexpr int kFadeMs = 1500;
  // Opacity steps of a fade.
  static constexpr int kFrameMs = 16;

  explicit SToast(QWidget* parent = nullptr);

  // The one toast of the process, created on first use.
  static SToast* Instance();

  // Where a toast at `centred` (screen coordinates, centred on `window`) stands so that it
  // covers none of the window's texts, by the rule above: its top left.
  static QPoint PlaceClearOfTexts(const QRect& centred, QWidget* window);

  int stay_time() const { return stay_time_; }
  // The whole message, also when the label shows it cut.
  QString message() const { return message_; }
  QLabel* label() const { return label_; }
  QWidget* anchor() const { return anchor_; }
  bool IsFading() const { return frame_timer_.IsActive(); }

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
  // Sizes the label and the toast to show the message, within the screen.
  void FitToMessage();
  void StartFade(double from, double to);
  void StepFade();

  QHBoxLayout* outer_layout_ = nullptr;
  QVBoxLayout* inner_layout_ = nullptr;
  QLabel* label_ = nullptr;
  QString message_;
  bool translucent_ = true;
  int stay_time_ = 5000;
  ClockTimer stay_timer_;
  // The opacity animation: from, to, started at, stepped by the frame timer.
  ClockTimer frame_timer_;
  double fade_from_ = 0;
  double fade_to_ = 0;
  nbase::TimeTicks fade_start_;
  QPointer<QWidget> anchor_;
  bool fading_out_ = false;
};

// Shows `text` for `seconds` in the toast, over the window that has the focus.
void ShowToast(const std::wstring& text, int seconds);
