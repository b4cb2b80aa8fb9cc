/*
 * Shows upload progress in a frameless window, with free functions to open, find and close it. The
 * functions keep no pointer to the window: they go by kClassName, which the window also returns as
 * both its class name and its id. SetProgress drives the bar and closes the window at the end.
 */
#include "courseware/upload_progress_window.h"

#include <QLabel>
#include <QProgressBar>

#include <cmath>

#include "courseware/courseware_panel_resources.h"
#include "ui/window_registry.h"
#include "ui_upload_progress_form.h"

UploadProgressWindow::UploadProgressWindow(QWidget* parent)
    : BaseWindow(parent), ui_(std::make_unique<Ui::UploadProgressForm>()) {
  InitCoursewarePanelResources();
  ui_->setupUi(this);
  // Replaces the window flags rather than adding to them, so flags set earlier by BaseWindow are
  // dropped.
  setWindowFlags(Qt::FramelessWindowHint);
}

UploadProgressWindow::~UploadProgressWindow() = default;

void UploadProgressWindow::OnInitWindow() {
  setWindowTitle(QStringLiteral("上传进度"));
  ui_->label->setFixedHeight(40);
  ui_->label->setStyleSheet(
      "QLabel{background-image:url(:/common/images/common/title.svg);font-family:'Microsoft YaHei';"
      "font-size:16px;color:#222222;padding-left:3px;}");
  ui_->progressBar->setStyleSheet(
      "QProgressBar{border:1px solid grey;text-align:center;}"
      "QProgressBar::chunk{background-color:#fe8900;width:10px;margin:0.5px;}");
  ui_->progressBar->setFixedWidth(350);
  ui_->progressBar->setValue(0);
}

void UploadProgressWindow::SetProgress(double percent) {
  // The bar takes whole percents; anything a broken reporter sends stays within 0..100.
  const double shown = std::isfinite(percent) ? std::min(100.0, std::max(0.0, percent)) : 0.0;
  ui_->progressBar->setValue(static_cast<int>(shown));
  // Tests the raw value, not the truncated one: 99.99999999 puts 99 on the bar yet closes the
  // window, while NaN compares false and leaves it open at 0.
  if (std::fabs(percent - 100.0) <= 1e-7) close();
}

QProgressBar* UploadProgressWindow::progress_bar() const { return ui_->progressBar; }
QLabel* UploadProgressWindow::caption() const { return ui_->label; }

void ShowUploadProgressWindow() { ShowSingleWindow<UploadProgressWindow>(UploadProgressWindow::kClassName, nullptr); }

UploadProgressWindow* GetUploadProgressWindow() {
  // A failed cast gives null, which CloseUploadProgressWindow takes as nothing to close.
  return dynamic_cast<UploadProgressWindow*>(
      WindowRegistry::GetInstance()->GetWindow(UploadProgressWindow::kClassName, UploadProgressWindow::kClassName));
}

void CloseUploadProgressWindow() {
  if (UploadProgressWindow* window = GetUploadProgressWindow()) window->close();
}
