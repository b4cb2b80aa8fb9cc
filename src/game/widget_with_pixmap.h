#pragma once

#include <QWidget>

#include <memory>

// Shows one image unscaled and centred in whatever geometry its owner gives it; a null
// image paints nothing. Mouse events pass on to the parent.
class WidgetWithPixmap : public QWidget {
  Q_OBJECT

 public:
  explicit WidgetWithPixmap(const QPixmap& pixmap, QWidget* parent = nullptr);
  ~WidgetWithPixmap() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Private;
  std::unique_ptr<Private> d_;
};
