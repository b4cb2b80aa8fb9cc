#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class ClockTimer;
class QGridLayout;

// One emoji of the picker: highlights under the mouse and reports a left click 50 ms
// later (on the program's clock), so the press is seen before the panel closes.
class LabelEmoji : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kClickDelayMs = 50;

  explicit LabelEmoji(QWidget* parent = nullptr);
  void SetEmoji(const QString& tag, const QString& file, const QString& path);
  QString tag() const { return tag_; }
  bool hovered() const { return hovered_; }
  void SetNormal();

 signals:
  void SignalClicked(QString tag, QString image_path);
  void SignalRClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QString tag_;
  QString file_;
  QString path_;
  bool hovered_ = false;
  ClockTimer* click_timer_ = nullptr;
};

// The emoji panel: every emoji of the catalogue in rows of 15. A pick reports the
// emoji's tag and picture path and closes the panel; losing the focus closes it too.
class EmojiForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumns = 15;
  static constexpr int kWidth = 445;
  static constexpr int kHeight = 378;
  static constexpr int kCleanDelayMs = 150;

  explicit EmojiForm(QWidget* parent = nullptr);

  const std::vector<LabelEmoji*>& cells() const { return cells_; }
  QGridLayout* grid() const { return grid_; }

 signals:
  void SignalEmojiTag(std::wstring tag, std::string image_path);
  void SignalSetAllFormClean();

 public slots:
  void SlotMousePress(QString tag, QString image_path);
  void SlotSetAllFormClean();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<LabelEmoji*> cells_;
  QGridLayout* grid_ = nullptr;
  ClockTimer* clean_timer_ = nullptr;
};
