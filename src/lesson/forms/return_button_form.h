#pragma once

#include <QPushButton>

#include <memory>

class QFrame;
namespace Ui {
class ReturnButtonFormUI;
}

// The "返回上一级" tile of a folder grid: a back arrow and caption inside a dashed frame. A
// mouse press inside the dashed frame (not on the tile's margin) reports the click at once,
// on the press; the press still reaches the frame.
class ReturnButtonForm : public QPushButton {
  Q_OBJECT

 public:
  explicit ReturnButtonForm(QWidget* parent = nullptr);
  ~ReturnButtonForm() override;

  QFrame* dashed_frame() const;

 signals:
  void SignalReturnButtonClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::ReturnButtonFormUI> ui_;
};
