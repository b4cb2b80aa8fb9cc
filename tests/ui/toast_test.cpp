#include "ui/s_toast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QScreen>

#include "support/test_env.h"
#include "widget_test_util.h"

namespace {

constexpr int kFade = SToast::kFadeMs;
// A window keeps its opacity in steps of 1/255.
constexpr double kOpacityStep = 1.0 / 255;

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    toast_ = SToast::Instance();
    // Let an earlier message end.
    if (toast_->isVisible()) toast_->fadeInAnimationFinished();
  }
  uitest::ManualClock clock_;
  SToast* toast_ = nullptr;
};

TEST_F(ToastTest, FadesInStaysFadesOutAndHides) {
  EXPECT_EQ(SToast::Instance(), toast_);
  EXPECT_EQ(toast_->size(), QSize(500, 90));
  toast_->setMessageVDuration("已保存", 3000, nullptr);
  EXPECT_TRUE(toast_->isVisible());
  EXPECT_EQ(toast_->message(), QString("已保存"));
  EXPECT_EQ(toast_->windowOpacity(), 0.0);
  clock_.Advance(kFade / 2);
  EXPECT_NEAR(toast_->windowOpacity(), SToast::kShownOpacity / 2, 0.01);
  clock_.Advance(kFade / 2 - 1);
  EXPECT_TRUE(toast_->IsFading());
  clock_.Advance(1);  // 1.5 s
  EXPECT_FALSE(toast_->IsFading());
  EXPECT_NEAR(toast_->windowOpacity(), SToast::kShownOpacity, kOpacityStep);
  // The stay time counts from the start of the fade-in.
  clock_.Advance(3000 - kFade - 1);
  EXPECT_FALSE(toast_->IsFading());
  EXPECT_NEAR(toast_->windowOpacity(), SToast::kShownOpacity, kOpacityStep);
  clock_.Advance(1);  // 3 s
  EXPECT_TRUE(toast_->IsFading());
  clock_.Advance(kFade / 2);
  EXPECT_NEAR(toast_->windowOpacity(), SToast::kShownOpacity / 2, 0.01);
  clock_.Advance(kFade / 2 - 1);
  EXPECT_TRUE(toast_->isVisible());
  clock_.Advance(1);  // 4.5 s
  EXPECT_FALSE(toast_->isVisible());
  EXPECT_EQ(toast_->windowOpacity(), 0.0);
  EXPECT_EQ(toast_->anchor(), nullptr);
}

// However long the message, it can be read: the toast grows for it, up to half its
// screen, and past that it is cut with "…" and shown whole as the tooltip.
TEST_F(ToastTest, LongMessagesGrowTheToastThenAreCutWithTheWholeTextAsTooltip) {
  const struct {
    int sentences;
    bool grows;
    bool cut;
  } cases[] = {{1, false, false}, {6, true, false}, {400, true, true}, {1, false, false}};
  for (const auto& c : cases) {
    QString text;
    for (int i = 0; i < c.sentences; ++i) text += QStringLiteral("课程已经开始，请尽快进入教室😀");
    toast_->setMessageVDuration(text, 3000, nullptr);
    QApplication::processEvents();
    QLabel* label = toast_->label();
    const QRect screen = toast_->screen()->availableGeometry();
    EXPECT_EQ(toast_->message(), text);
    EXPECT_EQ(toast_->width(), SToast::kWidth);
    EXPECT_EQ(toast_->height() > SToast::kHeight, c.grows) << c.sentences;
    EXPECT_LE(toast_->height(), std::max(SToast::kHeight, screen.height() / 2)) << c.sentences;
    EXPECT_TRUE(screen.contains(toast_->geometry())) << c.sentences;
    // Every line of what the label holds is inside it.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << c.sentences;
    EXPECT_TRUE(toast_->rect().contains(label->geometry())) << c.sentences;
    if (c.cut) {
      ASSERT_TRUE(label->text().endsWith(QChar(0x2026)));
      const QString head = label->text().chopped(1);
      EXPECT_TRUE(text.startsWith(head));
      EXPECT_GT(head.size(), 100);
      EXPECT_FALSE(head.back().isHighSurrogate());
      EXPECT_EQ(label->toolTip(), text);
    } else {
      EXPECT_EQ(label->text(), text);
      EXPECT_TRUE(label->toolTip().isEmpty());
    }
  }
}

TEST_F(ToastTest, FollowsItsAnchorWhileVisible) {
  QWidget anchor(nullptr, Qt::FramelessWindowHint);
  anchor.setGeometry(100, 100, 800, 600);
  anchor.show();
  toast_->setMessageVDuration("网络不稳定", 300, &anchor);
  // Centred on the anchor.
  EXPECT_EQ(toast_->geometry().center(), anchor.geometry().center());
  const QPoint before = toast_->pos();
  anchor.move(140, 110);
  EXPECT_EQ(toast_->pos(), before + QPoint(40, 10));
  clock_.Advance(300);
  clock_.Advance(kFade);
  ASSERT_FALSE(toast_->isVisible());
  const QPoint hidden_pos = toast_->pos();
  anchor.move(300, 300);
  EXPECT_EQ(toast_->pos(), hidden_pos);
}

// A toast never lies over a text its window shows: centred where that covers none,
// else as near the centre as it can, straight above or below, clear of every text; a
// text something of the window covers is not read; where no place is clear, centred.
// The labels are one line of text high, so that their text is their whole height.
TEST_F(ToastTest, StandsClearOfTheTextsItsWindowShows) {
  enum Where { kCentred, kBelowLast, kAboveFirst };
  struct Case {
    const char* what;
    std::vector<int> rows;  // tops of the labels, one under the other, in the window
    bool veiled;            // a veil laid over them all after them
    bool tipOnVeil;         // the veil's own text at the centre
    Where where;
  };
  const std::vector<Case> cases = {
      {"no text at the centre", {20}, false, false, kCentred},
      {"a text at the centre", {270}, false, false, kBelowLast},
      {"texts at the centre and below it", {292, 314, 336, 358}, false, false, kAboveFirst},
      {"a text under the veil", {292}, true, false, kCentred},
      {"the veil's own text at the centre", {270}, true, true, kBelowLast},
      {"texts everywhere", {}, false, false, kCentred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 800, 600);
    const auto line = [](QWidget* parent, int top) {
      auto* label = new QLabel(QStringLiteral("正式开始辅导前暂时不能操作棋盘哦"), parent);
      label->setAlignment(Qt::AlignCenter);
      label->ensurePolished();
      label->setGeometry(200, top, 400, label->fontMetrics().height());
      return label;
    };
    std::vector<int> rows = c.rows;
    if (rows.empty())
      for (int top = 0; top < 600; top += 24) rows.push_back(top);
    std::vector<QLabel*> read;
    for (int top : rows) read.push_back(line(&window, top));
    if (c.veiled) {
      auto* veil = new QWidget(&window);
      veil->setGeometry(window.rect());
      read.clear();
      if (c.tipOnVeil) read.push_back(line(veil, c.rows.front()));
    }
    window.show();
    toast_->setMessageVDuration("还没开始上课，不能使用白板哦~", 300, &window);
    const QRect toast = toast_->geometry().translated(-window.pos());
    EXPECT_EQ(toast.left(), (800 - SToast::kWidth) / 2);
    switch (c.where) {
      case kCentred:
        EXPECT_EQ(toast.top(), 300 - SToast::kHeight / 2);
        break;
      case kBelowLast:
        EXPECT_EQ(toast.top(), read.back()->geometry().bottom() + 1 + 8);
        break;
      case kAboveFirst:
        EXPECT_EQ(toast.bottom(), read.front()->geometry().top() - 1 - 8);
        break;
    }
    if (c.where != kCentred) {
      for (QLabel* label : read) EXPECT_FALSE(toast.intersects(label->geometry()));
    }
    clock_.Advance(300);
    clock_.Advance(kFade);
  }
}

TEST_F(ToastTest, AnchorDestroyedWhileShownIsDropped) {
  auto* anchor = new QWidget;
  anchor->setGeometry(50, 50, 400, 300);
  anchor->show();
  toast_->setMessageVDuration("提示", 150, anchor);
  delete anchor;
  EXPECT_EQ(toast_->anchor(), nullptr);
  clock_.Advance(150);
  clock_.Advance(kFade);
  EXPECT_FALSE(toast_->isVisible());
}

TEST_F(ToastTest, SecondMessageReplacesTheFirst) {
  toast_->setMessageVDuration("第一条", 3000, nullptr);
  clock_.Advance(2000);  // the fade-in is over
  toast_->setMessageVDuration("第二条", 2000, nullptr);
  EXPECT_EQ(toast_->message(), QString("第二条"));
  EXPECT_EQ(toast_->stay_time(), 2000);
  EXPECT_EQ(toast_->windowOpacity(), 0.0);  // fades in again from 0
  // The stay timer starts again: the first message's end (at 3 s) passes unseen.
  clock_.Advance(1999);
  EXPECT_FALSE(toast_->IsFading());
  EXPECT_NEAR(toast_->windowOpacity(), SToast::kShownOpacity, kOpacityStep);
  clock_.Advance(1);
  EXPECT_TRUE(toast_->IsFading());
  clock_.Advance(kFade);
  EXPECT_FALSE(toast_->isVisible());
}

TEST_F(ToastTest, MessageDuringFadeOutStaysItsFullTime) {
  toast_->setMessageVDuration("旧消息", 2000, nullptr);
  clock_.Advance(2000);
  clock_.Advance(kFade / 2);  // half way out
  ASSERT_TRUE(toast_->IsFading());
  const double halfway = toast_->windowOpacity();
  EXPECT_NEAR(halfway, SToast::kShownOpacity / 2, 0.01);
  toast_->setMessageVDuration("新消息", 3000, nullptr);
  // It fades back in from where it was, and the old fade-out's end closes nothing.
  EXPECT_EQ(toast_->windowOpacity(), halfway);
  clock_.Advance(kFade / 2);
  EXPECT_TRUE(toast_->isVisible());
  EXPECT_NEAR(toast_->windowOpacity(), (halfway + SToast::kShownOpacity) / 2, 0.01);
  clock_.Advance(3000 - kFade / 2 - 1);
  EXPECT_TRUE(toast_->isVisible());
  EXPECT_FALSE(toast_->IsFading());
  clock_.Advance(1);
  clock_.Advance(kFade);
  EXPECT_FALSE(toast_->isVisible());
  EXPECT_EQ(toast_->message(), QString("新消息"));
}

TEST_F(ToastTest, ShowToastAnchorsOnTheFocusWindow) {
  QWidget window;
  window.setGeometry(200, 200, 600, 400);
  window.show();
  QApplication::setActiveWindow(&window);
  window.setFocus();
  ASSERT_TRUE(uitest::WaitUntil([&] { return QApplication::focusWidget() == &window; }));
  ShowToast(L"操作成功", 3);
  EXPECT_EQ(toast_->anchor(), &window);
  EXPECT_EQ(toast_->stay_time(), 3000);
  clock_.Advance(3000);
  clock_.Advance(kFade);
  EXPECT_FALSE(toast_->isVisible());
}

}  // namespace
