#pragma once

#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <string>

#include "ui/clock_timer.h"

namespace Ui {
class LoadingPage;
class NetOutageForm;
}

// A 33 x 33 spinner: its picture turns by 15 degrees at every paint, repainted
// every 100 ms of the program's clock while started.
class RotatingFlower : public QLabel {
 public:
  static constexpr int kIntervalMs = 100;
  static constexpr int kStepDegrees = 15;

  explicit RotatingFlower(QWidget* parent = nullptr);

  void Start();
  void Stop();
  bool IsRunning() const;
  int angle() const { return angle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ClockTimer* timer_ = nullptr;
  int interval_ = kIntervalMs;
  QPixmap image_;
  int angle_ = 0;
};

// A translucent dark panel with the spinner and "加载中", laid over content
// while a request runs.
class LoadingPage : public QWidget {
 public:
  explicit LoadingPage(QWidget* parent = nullptr);
  ~LoadingPage() override;

  // Sizes the page first when both width and height are non-zero.
  void ShowLoading(bool show, int width = 0, int height = 0);

  RotatingFlower* spinner() const { return spinner_; }
  Ui::LoadingPage* form() const { return ui_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Ui::LoadingPage* ui_ = nullptr;
  RotatingFlower* spinner_ = nullptr;
};

// Shows the main window's loading page while a page waits for a reply, and
// hides it at the latest after a 10 s safety timeout of the program's clock. Any
// number of starts end with one stop.
class LoadingPageAdapter : public QObject {
 public:
  static constexpr int kTimeoutMs = 10000;

  // The main window installs the handler that shows (true) or hides (false) its
  // loading page; without one the adapter only keeps its state.
  static void SetMainLoadingHandler(std::function<void(bool)> handler);

  LoadingPageAdapter();
  ~LoadingPageAdapter() override;

  void StartLoading();
  void StopLoading();
  bool IsStopped() const { return !loading_; }

 private:
  bool loading_ = false;
  ClockTimer timeout_timer_;
};

// Shows (true) or hides (false) the main window's loading page through the handler the
// main window installed; calls do not nest. Nothing happens without a handler.
void ShowMainLoading(bool show);

// The page shown in place of the current one while the network is down.
class NetOutageFormEx : public QWidget {
 public:
  NetOutageFormEx(QWidget* parent, const std::wstring& text);
  ~NetOutageFormEx() override;

  Ui::NetOutageForm* form() const { return ui_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Ui::NetOutageForm* ui_ = nullptr;
};
