#pragma once

#include <QWidget>

#include "common/case_records.h"

class QLabel;

// One success case: title and date, a dotted line, the text (the service's rich text)
// and a bottom line. Its height is estimated from the text without laying it out.
class SuccessCaseItemFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit SuccessCaseItemFormEx(QWidget* parent = nullptr);

  void SetInfo(const SuccessCaseInfomation& info);
  // Fixes the text's and the row's heights from the text; returns the row's.
  int FitHeight();
  void ShowBottomLine();
  void HideBottomLine();

  QLabel* title_label() const { return title_; }
  QLabel* date_label() const { return date_; }
  QLabel* text_label() const { return text_; }
  QLabel* dotted_line() const { return dotted_; }
  QLabel* bottom_line() const { return bottom_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  QLabel* date_ = nullptr;
  QLabel* dotted_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* bottom_ = nullptr;
};
