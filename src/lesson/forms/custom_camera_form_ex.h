#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class NativeViewPlacement;
class QLabel;
class QTimer;

// Two video views in one frame: a large view (lb_headback, the peer's video at first)
// and a small one over its lower right corner (lb_headfront, the own camera), which
// ExchangeVideo swaps. A chat channel that renders by itself draws into the views'
// native windows; for one that hands out frames, the form polls the frame cache ten
// times a second and paints the newest frame, fitted to the view. A view that receives
// no frame for a second shows its plain background again. UI thread only.
class CustomCameraFormEx : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPaintIntervalMs = 100;

  // small_width or small_height <= 0: no small view.
  CustomCameraFormEx(int width, int height, int small_width, int small_height,
                     QWidget* parent = nullptr);
  ~CustomCameraFormEx() override;

  WId GetVideoWinId();
  WId GetOtherVideoWinId();

  // Paints the frames of `account` into the large-place view (lb_headback).
  void StartOtherVideoRender(std::string account);
  // true: paints the own camera into lb_headfront; false: clears that view.
  void StartVideoRender(bool on);
  void ExchangeVideo(bool exchanged);
  void SetLocalVideoHidden(bool hidden);
  // The engine shows one camera picture in one window at a time: while the device check
  // has it in its own preview, the own view (`view`: back_view() or front_view()) would
  // stand empty. in_check true shows there that the check has the camera, false clears it
  // for the picture coming back.
  void ShowCameraInCheck(QLabel* view, bool in_check);

  QLabel* back_view() const { return lb_headback_; }
  QLabel* front_view() const { return lb_headfront_; }
  bool exchanged() const { return exchanged_; }
  QRect large_place() const { return large_place_; }
  QRect small_place() const { return small_place_; }
  bool IsPeerPainting() const;
  bool IsOwnPainting() const;

 public slots:
  void OnPaintVideoImage();
  void OnPaintOtherVideoImage();

 private:
  struct ViewState {
    int64_t frame_stamp = 0;  // of the newest frame painted
    int64_t painted_at = 0;   // clock ms when it was painted; 0 = nothing shown
  };
  // A native view's window is a child of the form's native ancestor (the window), and Qt
  // moves it only when the view itself moves or is shown: `placement_` keeps every native
  // view where the view is, through the parents' moves.
  WId NativeView(QLabel* view);
  // One tick of a painter: fetches the newest frame of `account` for `view`.
  void PaintFrom(const std::string& account, QLabel* view, ViewState* state);

  const int width_;
  const int height_;
  QRect large_place_;
  QRect small_place_;
  std::string peer_account_;
  ViewState own_state_;
  ViewState peer_state_;
  std::vector<uint8_t> buffer_;
  bool exchanged_ = false;
  QLabel* lb_headback_ = nullptr;
  QLabel* lb_headfront_ = nullptr;
  QLabel* lb_background_ = nullptr;
  QTimer* own_timer_ = nullptr;
  QTimer* peer_timer_ = nullptr;
  NativeViewPlacement* placement_ = nullptr;
};
