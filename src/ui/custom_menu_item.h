#pragma once

#include <QWidget>

#include <functional>
#include <string>

namespace Ui {
class QMenuItemUI;
}

// One 30 px row of the program's pop-up menu: white on orange under the mouse,
// reporting a left click with its id.
class CustomMenuItem : public QWidget {
  Q_OBJECT

 public:
  CustomMenuItem(int id, const std::wstring& text, std::function<void(int)> on_click,
                 QWidget* parent = nullptr);
  ~CustomMenuItem() override;

  int id() const { return id_; }
  Ui::QMenuItemUI* form() const { return ui_; }

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void SetHoverLook(bool hover);

  Ui::QMenuItemUI* ui_ = nullptr;
  std::wstring text_;
  int id_ = 0;
  std::function<void(int)> on_click_;
};
