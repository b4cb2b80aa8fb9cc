#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// Places its items left to right at their preferred sizes and starts a new row
// when the next item would pass the right edge; an item whose height depends on its
// width is as high as its preferred width needs. Its height depends on its width.
class FlowLayout : public QLayout {
  Q_OBJECT

 public:
  explicit FlowLayout(QWidget* parent, int margin = -1, int h_spacing = -1,
                      int v_spacing = -1);
  explicit FlowLayout(int margin = -1, int h_spacing = -1, int v_spacing = -1);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  // Adopts `widget` and inserts it at `index` (negative: at the end).
  void InsertWidget(int index, QWidget* widget, Qt::Alignment alignment = Qt::Alignment());
  int HorizontalSpace() const;
  int VerticalSpace() const;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  QLayoutItem* takeAt(int index) override;

 private:
  int ArrangeItems(const QRect& rect, bool measure_only) const;
  int SpacingFromParent(QStyle::PixelMetric metric) const;

  QList<QLayoutItem*> items_;
  int h_spacing_;
  int v_spacing_;
};
