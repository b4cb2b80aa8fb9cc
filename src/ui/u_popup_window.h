#pragma once

#include <QStringList>
#include <QWidget>

class QListWidgetItem;

namespace Ui {
class UPopupWindow;
}

// The history pop-up under the search box: up to five recent searches and a
// button that clears the history.
class UPopupWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 50;

  explicit UPopupWindow(QWidget* parent = nullptr);
  ~UPopupWindow() override;

  // Replaces the rows, in order, and sizes the list to them.
  void SetItems(const QStringList& texts);
  QStringList Items() const;

  Ui::UPopupWindow* form() const { return ui_; }

 signals:
  void SignalSetText(QString& text);
  void SignalClearHistory();

 public slots:
  void SlotSelectItem(QListWidgetItem* item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  Ui::UPopupWindow* ui_ = nullptr;
  // Only the first paints after a show draw the border (see paintEvent).
  int paint_budget_ = 0;
  bool translucent_ = true;
};
