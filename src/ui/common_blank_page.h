#pragma once

#include <QColor>
#include <QWidget>

#include <string>

namespace Ui {
class CommonBlankPage;
}

// Empty state of a list: a picture centred above a grey note. The caller picks
// the picture by an object name that the style sheet knows.
class CommonBlankPage : public QWidget {
  Q_OBJECT

 public:
  CommonBlankPage(const std::wstring& text, const std::wstring& button_text,
                  QWidget* parent = nullptr);
  ~CommonBlankPage() override;

  void SetText(const std::wstring& text);
  // The picture label takes `name` as object name and its style rule at once.
  void SetImageStyle(const std::string& name);
  void SetImageSize(int width, int height);
  void SetBackgroundColor(const QColor& color);

  Ui::CommonBlankPage* form() const { return ui_; }

 signals:
  void SignalButtonClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Ui::CommonBlankPage* ui_ = nullptr;
};
