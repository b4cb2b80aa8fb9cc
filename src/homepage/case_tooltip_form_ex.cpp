/*
 * Keeps a single tooltip window and fits both the text and the window's size to it. GetInstance
 * makes the window when it is first asked for. SetTooltipText then shortens the text, breaks it
 * into lines by measured width and resizes the window round its one label. Neither of them shows
 * or moves the window.
 */
#include "homepage/case_tooltip_form_ex.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "homepage/case_style.h"
#include "ui/text_fitting.h"
#include "ui/plain_text.h"

namespace {
CaseTooltipFormEx*& Instance() {
  static CaseTooltipFormEx* instance = nullptr;
  return instance;
}
}  // namespace

CaseTooltipFormEx* CaseTooltipFormEx::GetInstance() {
  if (!Instance()) Instance() = new CaseTooltipFormEx;
  return Instance();
}

CaseTooltipFormEx::CaseTooltipFormEx() : QWidget(nullptr) {
  setObjectName(QStringLiteral("CaseTooltipForm"));
  resize(558, 377);
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout_2"));
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("lb_text"));
  label_->setWordWrap(false);
  layout->addWidget(label_);
  setWindowFlags(Qt::ToolTip);
  InitWidget();
}

void CaseTooltipFormEx::InitWidget() {
  SetDropShadowEffect(0, 2, 12, QColor(0, 0, 0, 20), label_);
  setMaximumWidth(310);
  setObjectName(QStringLiteral("wid_tooltip"));
  label_->setObjectName(QStringLiteral("lb_tooltip"));
  ApplyCaseStyleSheet(this);
}

// Works in place and measures one character at a time. With 13 px characters and a limit of 286,
// the break falls after the 22nd (22 x 13 = 286); a margin of 14 then gives 286 + 28 + 8 = 322.
int CaseTooltipFormEx::WrapTextToWidth(QString& text, int margin, int pixelSize, int limit) {
  QFont font(QStringLiteral("Microsoft YaHei"));
  font.setPixelSize(pixelSize);
  const QFontMetrics metrics(font);
  int line = 0;
  int widest = 0;
  // The size is read again on each pass because the text grows: an inserted line feed is the next
  // character visited, and it resets the line width.
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\n')) {
      widest = std::max(widest, line);
      line = 0;
      continue;
    }
    line += metrics.horizontalAdvance(c);
    widest = std::max(widest, line);
    const bool last = i + 1 >= text.size();
    if (line >= limit && !last && text.at(i + 1) != QLatin1Char('\n'))
      text.insert(i + 1, QLatin1Char('\n'));
  }
  return margin != 0 ? widest + 2 * margin + 8 : widest;
}

// The caller's own string is changed: it comes back shortened and with the line feeds in it.
void CaseTooltipFormEx::SetTooltipText(QString& text) {
  CaseTooltipFormEx* tooltip = Instance();
  if (!tooltip) return;
  text = BoundShownText(text, kMaxToolTipUnits);
  const int width = WrapTextToWidth(text, 14, 13, 286);
  tooltip->label_->setFixedWidth(width);
  SetPlainText(tooltip->label_, text);
  tooltip->label_->adjustSize();
  // A fixed size replaces the 310 px maximum from InitWidget, so a wider text still gets its full
  // width.
  tooltip->setFixedSize(tooltip->label_->size());
}
