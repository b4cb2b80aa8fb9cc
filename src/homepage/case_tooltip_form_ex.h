#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The one tooltip window of the demand tiles: a demand's whole remark, wrapped at 286 px
// of 13 px text. Made on first use, kept (hidden or shown) until exit.
class CaseTooltipFormEx : public QWidget {
  Q_OBJECT

 public:
  static CaseTooltipFormEx* GetInstance();
  // Nothing before the first GetInstance.
  static void SetTooltipText(QString& text);
  // Inserts line feeds after each character that brings a line to `limit` pixels ("Microsoft
  // YaHei" of `pixelSize`), unless one follows or it is the last; returns the widest line,
  // plus 2 x margin + 8 when margin is not 0.
  static int WrapTextToWidth(QString& text, int margin, int pixelSize, int limit);

  QLabel* label() const { return label_; }

 private:
  CaseTooltipFormEx();
  void InitWidget();

  QLabel* label_ = nullptr;
};
