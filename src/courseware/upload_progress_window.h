#pragma once

#include <memory>
#include <string>

#include "ui/base_window.h"

class QLabel;
class QProgressBar;
namespace Ui {
class UploadProgressForm;
}

// The small window that shows the progress of the teacher's picture upload in a lesson. At
// most one is open (registered under its class name); it closes itself at 100 %, and
// closing deletes it, so the next one starts again at 0.
class UploadProgressWindow : public BaseWindow {
  Q_OBJECT

 public:
  static constexpr const wchar_t* kClassName = L"UploadProgressWindow";

  explicit UploadProgressWindow(QWidget* parent = nullptr);
  ~UploadProgressWindow() override;

  std::wstring GetWindowClassName() const override { return kClassName; }
  std::wstring GetWindowId() const override { return kClassName; }
  void OnInitWindow() override;

  // Shows the percent truncated to a whole number; within 1e-7 of 100 the window closes.
  void SetProgress(double percent);

  QProgressBar* progress_bar() const;
  QLabel* caption() const;

 private:
  std::unique_ptr<Ui::UploadProgressForm> ui_;
};

// Shows (and raises) the open window, or opens a new one.
void ShowUploadProgressWindow();
// The open window, or null.
UploadProgressWindow* GetUploadProgressWindow();
// Closes the open window, when there is one.
void CloseUploadProgressWindow();
