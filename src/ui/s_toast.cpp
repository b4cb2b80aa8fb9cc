#include "ui/s_toast.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <mutex>

#include "ui/msg_box.h"
#include "ui/plain_text.h"
#include "ui/screen_fit.h"
#include "ui/style_paint.h"
#include "ui/window_compositing.h"
#include "base/widget_geometry.h"

namespace {

// The room left between a toast and a text it stands beside.
constexpr int kClearOfTextGap = 8;
// Past this many texts a window is read no further (a chat of hundreds of bubbles).
constexpr int kMostTextsRead = 4000;

// Whether something of the window lies over `widget` at `point` (the widget's own
// coordinates), or the point is outside what its parents show of it: a widget shown later
// among the siblings of the widget or of one of its parents covers it there, painted or
// not (a dimming veil does).
bool HiddenAt(QWidget* widget, QPoint point) {
  QWidget* child = widget;
  while (!child->isWindow() && child->parentWidget()) {
    QWidget* parent = child->parentWidget();
    const QPoint in_parent = child->mapToParent(point);
    const QObjectList& siblings = parent->children();
    for (int i = siblings.indexOf(child) + 1; i < siblings.size(); ++i) {
      auto* sibling = qobject_cast<QWidget*>(siblings.at(i));
      if (sibling && !sibling->isWindow() && sibling->isVisible() &&
          sibling->geometry().contains(in_parent))
        return true;
    }
    if (!parent->rect().contains(in_parent)) return true;
    child = parent;
    point = in_parent;
  }
  return false;
}

// The one child widget `holder` shows, or null when it shows none or several.
QWidget* LoneShownChild(QWidget* holder) {
  QWidget* lone = nullptr;
  for (QObject* object : holder->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow() || !child->isVisible()) continue;
    if (lone) return nullptr;
    lone = child;
  }
  return lone;
}

// The texts `window` shows, in screen coordinates: each shown label with a text and each
// shown button that carries one, none that something of the window covers. A label's
// place is the frame that carries it when the frame holds nothing else and is not much
// larger (the dark panel of a tip), so that a toast leaves the panel whole.
QVector<QRect> ShownTexts(QWidget* window) {
  QVector<QRect> texts;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (texts.size() >= kMostTextsRead) break;
    if (widget->window() != window || !widget->isVisible()) continue;
    QWidget* place = widget;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (label->text().isEmpty()) continue;
      for (QWidget* holder = label->parentWidget();
           holder && holder != window && LoneShownChild(holder) &&
           holder->width() <= 2 * label->width() && holder->height() <= 2 * label->height();
           holder = holder->parentWidget())
        place = holder;
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      if (button->text().isEmpty()) continue;
    } else {
      continue;
    }
    if (place->rect().isEmpty() || HiddenAt(widget, widget->rect().center())) continue;
    texts.append(QRect(place->mapToGlobal(QPoint(0, 0)), place->size()));
  }
  return texts;
}

}  // namespace

QPoint SToast::PlaceClearOfTexts(const QRect& centred, QWidget* window) {
  const QVector<QRect> texts = ShownTexts(window);
  const auto clear = [&texts](const QRect& place) {
    return std::none_of(texts.begin(), texts.end(),
                        [&place](const QRect& text) { return text.intersects(place); });
  };
  if (clear(centred)) return centred.topLeft();
  // Straight above or below, against the edge of a text in the toast's column, within the
  // window: the nearest such place that covers none.
  const QRect frame = window->geometry();
  const int height = centred.height();
  int best = 0;
  bool found = false;
  for (const QRect& text : texts) {
    if (text.right() < centred.left() || text.left() > centred.right()) continue;
    for (const int top : {text.bottom() + 1 + kClearOfTextGap,
                          text.top() - kClearOfTextGap - height}) {
      if (top < frame.top() || top + height - 1 > frame.bottom()) continue;
      const QRect place(QPoint(centred.left(), top), centred.size());
      if (!clear(place)) continue;
      if (!found || std::abs(top - centred.top()) < std::abs(best - centred.top())) {
        best = top;
        found = true;
      }
    }
  }
  return found ? QPoint(centred.left(), best) : centred.topLeft();
}

SToast::SToast(QWidget* parent) : QWidget(parent) {
  setWindowOpacity(0);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::CustomizeWindowHint);
  setFixedSize(kWidth, kHeight);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, kWidth, kHeight);
  move((area.width() - kWidth) / 2, (area.height() - kHeight) / 2);

  label_ = new QLabel(this);
  translucent_ = MakeTranslucentCardWindow(this, label_, kPanelRadius);
  // Opaque, the panel takes the grey that the translucent one shows over white.
  label_->setStyleSheet(translucent_ ? "background: #b7000000;color: white;border-radius: 20px;"
                                     : "background: #484848;color: white;border-radius: 20px;");
  QFont font("Microsoft YaHei");
  font.setPointSize(12);
  label_->setFont(font);
  label_->setAlignment(Qt::AlignCenter);
  label_->adjustSize();
  label_->setWordWrap(true);
  // Messages carry the service's words too: never read as markup.
  label_->setTextFormat(Qt::PlainText);
  label_->setMargin(16);

  inner_layout_ = new QVBoxLayout;
  inner_layout_->addWidget(label_, 0, Qt::AlignCenter);
  outer_layout_ = new QHBoxLayout;
  outer_layout_->addLayout(inner_layout_);
  outer_layout_->setAlignment(inner_layout_, Qt::AlignCenter);
  setLayout(outer_layout_);

  connect(&stay_timer_, &ClockTimer::SignalTimeout, this, &SToast::timeOver);
  connect(&frame_timer_, &ClockTimer::SignalTimeout, this, &SToast::StepFade);
}

SToast* SToast::Instance() {
  static std::atomic<SToast*> instance{nullptr};
  static std::mutex mutex;
  SToast* toast = instance.load(std::memory_order_acquire);
  if (toast) return toast;
  std::lock_guard<std::mutex> lock(mutex);
  toast = instance.load(std::memory_order_acquire);
  if (!toast) {
    toast = new SToast(nullptr);
    instance.store(toast, std::memory_order_release);
  }
  return toast;
}

void SToast::setMessageVDuration(const QString& message) {
  setMessageVDuration(message, kDefaultStayMs, nullptr);
}

void SToast::setMessageVDuration(const QString& message, int stay_ms) {
  setMessageVDuration(message, stay_ms, nullptr);
}

void SToast::setMessageVDuration(const QString& message, int stay_ms, const QWidget* anchor) {
  show();
  message_ = BoundShownText(message, kMaxMessageUnits);
  FitToMessage();
  stay_time_ = stay_ms;
  // A message that arrives during the fade-out fades back in from where the
  // fade-out was, and stays its full time instead of vanishing with the old one.
  const double start = fading_out_ ? windowOpacity() : 0.0;
  fading_out_ = false;
  StartFade(start, kShownOpacity);
  stay_timer_.StartMs(stay_time_, false);

  if (anchor_) anchor_->removeEventFilter(this);
  anchor_ = const_cast<QWidget*>(anchor);
  if (anchor_) {
    CenterWidgetOn(this, anchor_);
    move(PlaceClearOfTexts(geometry(), anchor_));
    anchor_->installEventFilter(this);
  }
}

void SToast::FitToMessage() {
  label_->ensurePolished();
  // The label measures within its own limits: free it from the last message's size.
  label_->setMinimumSize(0, 0);
  label_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  label_->setToolTip(QString());
  label_->setText(message_);
  const QMargins margins = outer_layout_->contentsMargins();
  const int max_width = kWidth - margins.left() - margins.right();
  const QRect area = AvailableScreenArea(this);
  const int max_height = std::max(kHeight, area.height() / 2);
  const int max_label_height = max_height - margins.top() - margins.bottom();
  // As wide as the longest line, up to the toast's width; as tall as the wrapped text.
  int widest = 0;
  for (const QString& line : message_.split(QChar('\n')))
    widest = std::max(widest, label_->fontMetrics().horizontalAdvance(line));
  const int width = std::min(max_width, widest + 2 * label_->margin() + 2);
  if (label_->heightForWidth(width) > max_label_height) {
    // Too long even so: the longest head that fits, cut between two characters.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, message_);
    int fits = 0;
    int low = 0;
    int high = message_.size();
    while (low < high) {
      const int mid = (low + high + 1) / 2;
      characters.setPosition(mid);
      const int cut = characters.isAtBoundary() ? mid : characters.toPreviousBoundary();
      label_->setText(message_.left(cut) + QChar(0x2026));
      if (cut > 0 && label_->heightForWidth(width) <= max_label_height) {
        fits = cut;
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    label_->setText(message_.left(fits) + QChar(0x2026));
    label_->setToolTip(PlainToolTip(message_, kMaxMessageUnits));
  }
  const int label_height = label_->heightForWidth(width);
  label_->setFixedSize(width, label_height);
  const QRect before = geometry();
  setFixedSize(kWidth, std::max(kHeight, label_height + margins.top() + margins.bottom()));
  if (height() != before.height()) {
    // Grown or shrunk about its centre, and kept on the screen.
    move(x(), before.center().y() - height() / 2);
    KeepOnScreen(this);
  }
  if (!translucent_) {
    layout()->invalidate();
    UpdateWindowShape(this);
  }
}

void SToast::timeOver() {
  stay_timer_.Stop();
  fading_out_ = true;
  StartFade(kShownOpacity, 0.0);
}

void SToast::StartFade(double from, double to) {
  fade_from_ = from;
  fade_to_ = to;
  fade_start_ = nbase::TimeTicks::Now();
  setWindowOpacity(from);
  frame_timer_.StartMs(std::min(kFrameMs, kFadeMs), false);
}

void SToast::StepFade() {
  const int64_t elapsed_ms = (nbase::TimeTicks::Now() - fade_start_).InMilliseconds();
  const double t = std::min(1.0, std::max(0.0, static_cast<double>(elapsed_ms) / kFadeMs));
  setWindowOpacity(fade_from_ + (fade_to_ - fade_from_) * t);
  if (elapsed_ms < kFadeMs) {
    // The last step lands on the fade's end.
    frame_timer_.StartMs(static_cast<int>(std::min<int64_t>(kFrameMs, kFadeMs - elapsed_ms)),
                         false);
    return;
  }
  if (fading_out_) fadeInAnimationFinished();
}

void SToast::fadeInAnimationFinished() {
  if (anchor_) anchor_->removeEventFilter(this);
  anchor_ = nullptr;
  frame_timer_.Stop();
  fading_out_ = false;
  close();
}

bool SToast::eventFilter(QObject* watched, QEvent* event) {
  if (watched == anchor_ && event->type() == QEvent::Move && isVisible()) {
    auto* move_event = static_cast<QMoveEvent*>(event);
    move(pos() + move_event->pos() - move_event->oldPos());
  }
  return QWidget::eventFilter(watched, event);
}

void SToast::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }

void ShowToast(const std::wstring& text, int seconds) {
  SToast::Instance()->setMessageVDuration(QString::fromStdWString(text), seconds * 1000,
                                          GetFocusTopWindow());
}
