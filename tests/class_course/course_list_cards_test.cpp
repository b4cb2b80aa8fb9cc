// The class-course lists with a long history, offscreen and without the service: pages
// are stored in the page manager and announced as its replies are. The lists keep a
// screenful of cards whatever the number of courses, each card in sight shows the course
// of its place as the teacher scrolls (with the wheel, or by dragging the bar far), a
// press opens the course the card shows now, and the cards share one style sheet and
// carry a shadow only under the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "class_course/class_course_cards.h"
#include "class_course/class_course_management_entrance_form.h"
#include "class_course/class_course_page_manager.h"
#include "class_course/course_manage_list_forms.h"
#include "class_course/create/class_course_shell_hooks.h"

namespace {

constexpr uint32_t kFirstId = 700000;

ClassCourseBriefInfo Course(ClassCourseState state, int index) {
  ClassCourseBriefInfo c;
  c.courseId = kFirstId + static_cast<uint32_t>(index);
  c.title = L"班课" + std::to_wstring(index);
  c.minAge = 5;
  c.maxAge = 9;
  c.maxNum = 10;
  c.intentNum = index % 12;
  c.totalAmount = 100 * index;
  c.startTime = 1798761600;
  c.endTime = 1798761600 + 86400 * 30;
  c.status = state == kClassCourseEnded ? (index % 3 == 0 ? 7 : 6) : state == kClassCourseInProgress ? 5 : 2;
  c.courseItem.phase = index % 3;  // in progress: 0 next lesson, 1 under way, 2 other
  c.courseItem.title = L"第" + std::to_wstring(index) + L"课";
  return c;
}

// Stores `pages` pages of ten and announces each as the page manager does on a reply.
void Deliver(ClassCourseState state, unsigned firstPage, unsigned pages) {
  ClassCoursePageManager* manager = ClassCoursePageManager::GetInstance();
  for (unsigned page = firstPage; page < firstPage + pages; ++page) {
    std::vector<ClassCourseBriefInfo> items;
    for (int i = 0; i < ClassCoursePageManager::kPageSize; ++i)
      items.push_back(Course(state, static_cast<int>(page) * ClassCoursePageManager::kPageSize + i));
    manager->SavePage(state, page, &items);
    emit manager->SingalPagePulled(true, state, page);
  }
}

int IndexOf(const ClassCourseBaseItemForm* card) { return static_cast<int>(card->CourseId() - kFirstId); }

void WheelDown(QScrollArea* area, int notches) {
  QWidget* viewport = area->viewport();
  const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
  QWheelEvent wheel(at, viewport->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
}

class CourseListCardsTest : public ::testing::TestWithParam<ClassCourseState> {
 protected:
  void SetUp() override {
    ClassCourseShellHooks hooks;
    hooks.main_window = [this]() -> QWidget* { return &window_; };
    hooks.switch_form = [this](int form, int sub, const QVariant& data) {
      switches_.push_back({form, sub});
      lastData_ = data;
    };
    SetClassCourseShellHooks(hooks);
    ClassCoursePageManager::GetInstance()->ClearPages(GetParam());
    window_.resize(808, 559);
    if (GetParam() == kClassCourseInProgress)
      list_ = new CourseManageInProgressFormEx(&window_);
    else if (GetParam() == kClassCourseUnStarted)
      list_ = new ClassCourseUnStartedFormEx(&window_);
    else
      list_ = new CourseManageAlreadyEndFormEx(&window_);
    list_->resize(808, 559);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  void TearDown() override {
    delete list_;
    ClassCoursePageManager::GetInstance()->ClearPages(GetParam());
    SetClassCourseShellHooks(ClassCourseShellHooks());
  }

  QScrollBar* Bar() const { return list_->ScrollArea()->verticalScrollBar(); }

  static bool ShadowOn(const ClassCourseBaseItemForm* card) {
    auto* frame = card->findChild<QWidget*>(QStringLiteral("fr_main"));
    return frame && frame->graphicsEffect() && frame->graphicsEffect()->isEnabled();
  }
  // The pointer to `at` of the window, as the system moves it: Qt then sends enter and
  // leave itself, and again when it hides the widget under the pointer.
  void MovePointer(QPoint at) {
    QCursor::setPos(window_.mapToGlobal(at));
    QTest::mouseMove(window_.windowHandle(), at);
    QApplication::processEvents();
  }

  // Every card in sight shows the course of its place; every course whose card would be
  // in sight has one; the cards' number does not follow the courses'.
  void ExpectCardsMatchTheirPlaces(const std::string& where) {
    SCOPED_TRACE(where);
    QApplication::processEvents();
    QWidget* viewport = list_->ScrollArea()->viewport();
    const QRect sight(QPoint(0, Bar()->value()), viewport->size());
    std::vector<int> seen;
    for (ClassCourseBaseItemForm* card : list_->ShownCards()) {
      ASSERT_TRUE(card->isVisible());
      const int index = IndexOf(card);
      ASSERT_GE(index, 0);
      ASSERT_LT(index, list_->CardCount());
      auto* title = card->findChild<QLabel*>(QStringLiteral("lb_class_name"));
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(title->text(), QString::fromStdWString(Course(GetParam(), index).title));
      if (card->geometry().intersects(sight)) seen.push_back(index);
    }
    ASSERT_FALSE(seen.empty());
    std::sort(seen.begin(), seen.end());
    // The courses in sight are a run without gaps, placed in list order.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] + 1);
    for (ClassCourseBaseItemForm* a : list_->ShownCards()) {
      for (ClassCourseBaseItemForm* b : list_->ShownCards()) {
        if (IndexOf(a) < IndexOf(b)) {
          EXPECT_TRUE(a->y() < b->y() || (a->y() == b->y() && a->x() < b->x()));
        }
      }
    }
    const int cards = list_->findChildren<ClassCourseBaseItemForm*>().size();
    EXPECT_LE(cards, 16) << "cards are kept for a screenful, not for every course";
  }

  QWidget window_;
  CourseManageBaseForm* list_ = nullptr;
  std::vector<std::pair<int, int>> switches_;
  QVariant lastData_;
};

TEST_P(CourseListCardsTest, ScrollingRebindsAScreenfulOfCards) {
  Deliver(GetParam(), 0, 1);
  ExpectCardsMatchTheirPlaces("first page");
  const int firstPageCards = list_->findChildren<ClassCourseBaseItemForm*>().size();
  Deliver(GetParam(), 1, 99);
  ASSERT_EQ(list_->CardCount(), 1000);
  EXPECT_LE(list_->findChildren<ClassCourseBaseItemForm*>().size(), firstPageCards + 4)
      << "pages beyond sight make no cards";
  ExpectCardsMatchTheirPlaces("top after a hundred pages");
  for (int turn = 0; turn < 12; ++turn) {
    WheelDown(list_->ScrollArea(), 1);
    ExpectCardsMatchTheirPlaces("wheel turn " + std::to_string(turn));
  }
  // (Short of the very bottom, which would ask the service for the next page.)
  for (int value : {Bar()->maximum() / 2, Bar()->maximum() / 3 + 7, Bar()->maximum() - 1, 0}) {
    Bar()->setValue(value);
    ExpectCardsMatchTheirPlaces("bar at " + std::to_string(value));
  }

  // A press opens the course the card shows now, with the kind of that course.
  ClassCourseBaseItemForm* card = list_->ShowCard(517);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(IndexOf(card), 517);
  ExpectCardsMatchTheirPlaces("course 517 shown");
  QTest::mousePress(card, Qt::LeftButton);
  ASSERT_EQ(switches_.size(), 1u);
  const QStringList data = lastData_.toStringList();
  ASSERT_EQ(data.size(), 2);
  EXPECT_EQ(data[1].toUInt(), kFirstId + 517);
  const ClassCourseBriefInfo shown = Course(GetParam(), 517);
  const int kind = GetParam() == kClassCourseUnStarted ? 3
                   : GetParam() == kClassCourseEnded  ? (shown.status == 7 ? 6 : 5)
                   : shown.courseItem.phase == 0       ? 1
                   : shown.courseItem.phase == 1       ? 2
                                                       : 0;
  EXPECT_EQ(data[0].toInt(), kind);

  // A new first page (a refresh) replaces every course and starts at the top.
  Deliver(GetParam(), 0, 1);
  EXPECT_EQ(list_->CardCount(), 10);
  EXPECT_EQ(Bar()->value(), 0);
  ExpectCardsMatchTheirPlaces("after a refresh");
}

TEST_P(CourseListCardsTest, CardsShareOneSheetAndCarryAShadowOnlyUnderTheMouse) {
  Deliver(GetParam(), 0, 3);
  std::vector<ClassCourseBaseItemForm*> cards = list_->ShownCards();
  ASSERT_FALSE(cards.empty());
  for (ClassCourseBaseItemForm* card : cards) {
    EXPECT_TRUE(card->styleSheet().isEmpty()) << "a sheet per card is parsed per card";
    for (QWidget* child : card->findChildren<QWidget*>())
      EXPECT_TRUE(child->styleSheet().isEmpty()) << child->objectName().toStdString();
    EXPECT_FALSE(ShadowOn(card)) << "no shadow away from the mouse";
  }
  ClassCourseBaseItemForm* card = cards.front();
  auto* frame = card->findChild<QWidget*>(QStringLiteral("fr_main"));
  // The card keeps one shadow and switches it: a shadow deleted on leave is deleted while
  // Qt walks the frame's children when the list hides the card.
  const QPointer<QGraphicsEffect> shadow = frame->graphicsEffect();
  ASSERT_FALSE(shadow.isNull());
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(card, &enter);
  EXPECT_TRUE(ShadowOn(card));
  EXPECT_TRUE(frame->property("hovered").toBool());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(card, &leave);
  EXPECT_FALSE(ShadowOn(card));
  EXPECT_FALSE(frame->property("hovered").toBool());
  EXPECT_EQ(frame->graphicsEffect(), shadow.data());
}

// The pointer rests on a card's title while the teacher turns the wheel: the list hides
// the card under the pointer when it leaves the rows in sight, and Qt sends it a leave
// in the middle of hiding it (a card that deleted its shadow then read freed memory).
// A hovered card hidden directly gets the same leave. Afterwards only the card under the
// pointer carries a shadow.
TEST_P(CourseListCardsTest, WheelingUnderThePointerHidesHoveredCards) {
  Deliver(GetParam(), 0, 10);
  QApplication::processEvents();
  QWidget* viewport = list_->ScrollArea()->viewport();
  // The title of the first card in the second row, as the teacher points at it.
  ClassCourseBaseItemForm* target = nullptr;
  for (ClassCourseBaseItemForm* card : list_->ShownCards())
    if (card->isVisible() && card->y() > 0 && (!target || card->y() < target->y() ||
                                               (card->y() == target->y() && card->x() < target->x())))
      target = card;
  ASSERT_NE(target, nullptr);
  auto* title = target->findChild<QLabel*>(QStringLiteral("lb_class_name"));
  ASSERT_NE(title, nullptr);
  QPoint at = title->mapTo(&window_, QPoint(4, title->height() / 2));
  ASSERT_TRUE(viewport->rect().contains(viewport->mapFrom(&window_, at)));
  MovePointer(at);
  ASSERT_TRUE(ShadowOn(target)) << "the pointer's card is hovered";
  const int firstIndex = IndexOf(target);
  int targetIndex = firstIndex;

  int hiddenUnderPointer = 0;
  for (int turn = 0; turn < 30; ++turn) {
    QWidget* under = window_.childAt(at);
    ASSERT_NE(under, nullptr);
    ASSERT_TRUE(list_->ScrollArea()->viewport()->isAncestorOf(under)) << "a card under the pointer";
    const QPoint local = under->mapFrom(&window_, at);
    QWheelEvent wheel(local, window_.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // As the system delivers it (sendEvent would clear the flag): the widget under the
    // pointer first, then its parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
    QApplication::processEvents();
    // Hidden, or hidden and shown again for another course in the same placing.
    if (target && (target->isHidden() || IndexOf(target) != targetIndex)) {
      ++hiddenUnderPointer;
      target = nullptr;
    }
    // The hand moves a little between turns: Qt hovers the card now under the pointer.
    if (turn % 5 == 4) {
      MovePointer(at + QPoint(turn % 2, 0));
      for (ClassCourseBaseItemForm* card : list_->ShownCards())
        if (!target && card->geometry().contains(list_->ScrollArea()->widget()->mapFrom(&window_, at))) {
          target = card;
          targetIndex = IndexOf(card);
        }
    }
  }
  EXPECT_GT(Bar()->value(), 0);
  EXPECT_GE(hiddenUnderPointer, 1) << "the card under the pointer was hidden by the list";
  EXPECT_NE(IndexOf(list_->ShownCards().front()), firstIndex);
  MovePointer(at + QPoint(1, 1));
  ClassCourseBaseItemForm* hovered = nullptr;
  for (ClassCourseBaseItemForm* card : list_->findChildren<ClassCourseBaseItemForm*>()) {
    if (!ShadowOn(card)) continue;
    EXPECT_EQ(hovered, nullptr) << "two cards carry a shadow";
    hovered = card;
  }
  ASSERT_NE(hovered, nullptr);
  EXPECT_TRUE(hovered->isVisible());
  EXPECT_TRUE(hovered->geometry().contains(list_->ScrollArea()->widget()->mapFrom(&window_, at + QPoint(1, 1))));

  // The hovered card hidden directly (as a refresh's first page hides every card).
  hovered->hide();
  QApplication::processEvents();
  EXPECT_FALSE(ShadowOn(hovered));
  Deliver(GetParam(), 0, 1);
  ExpectCardsMatchTheirPlaces("after a refresh under the pointer");
}

// The management frame's top bar carries a shadow while the list under it is scrolled:
// one shadow, switched on and off as the teacher wheels down and back to the top.
TEST(CourseManageFrameTest, TheTopBarKeepsOneShadowWhileTheListScrolls) {
  ClassCoursePageManager::GetInstance()->ClearPages(kClassCourseInProgress);
  QWidget window;
  window.resize(808, 626);
  auto* frame = new CourseManageMainFrameEx(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Deliver(kClassCourseInProgress, 0, 3);
  QScrollArea* area = frame->List(0)->ScrollArea();
  auto* bar = frame->findChild<QWidget*>(QStringLiteral("fr_top"));
  ASSERT_NE(bar, nullptr);
  auto shadowOn = [bar] { return bar->graphicsEffect() && bar->graphicsEffect()->isEnabled(); };
  EXPECT_FALSE(shadowOn());
  WheelDown(area, 1);
  ASSERT_GT(area->verticalScrollBar()->value(), 0);
  ASSERT_TRUE(shadowOn());
  const QPointer<QGraphicsEffect> shadow = bar->graphicsEffect();
  for (int turn = 0; turn < 3; ++turn) {
    area->verticalScrollBar()->setValue(0);
    EXPECT_FALSE(shadowOn());
    WheelDown(area, 2);
    EXPECT_TRUE(shadowOn());
    EXPECT_EQ(bar->graphicsEffect(), shadow.data()) << "the shadow is switched, not replaced";
  }
  EXPECT_FALSE(shadow.isNull());
  delete frame;
  ClassCoursePageManager::GetInstance()->ClearPages(kClassCourseInProgress);
}

// The in-progress cards put their column separators at one place whatever their texts:
// prices from nothing to the most a course may cost, names and lessons short and long.
// Each price shows whole, in the money column right of the second separator.
TEST(InProgressCardTest, SeparatorsStandAtOnePlaceWhateverTheTexts) {
  struct Case {
    int amount;  // fen
    std::wstring title;
    std::wstring lesson;
  };
  const Case cases[] = {
      {120000, L"围棋启蒙班（周六上午）", L"启蒙第四课"},
      {96000, L"国际象棋提高班", L"提高第三课"},
      {0, L"班", L"一"},
      {1000000, L"二十个字的班课名称二十个字的班课名称", L"二十二个字的课时名称二十二个字的课时名称呀"},
  };
  QWidget window;
  ClassCourseShellHooks hooks;
  hooks.main_window = [&window]() -> QWidget* { return &window; };
  SetClassCourseShellHooks(hooks);
  ClassCoursePageManager* manager = ClassCoursePageManager::GetInstance();
  manager->ClearPages(kClassCourseInProgress);
  window.resize(808, 559);
  auto* list = new CourseManageInProgressFormEx(&window);
  list->resize(808, 559);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  std::vector<ClassCourseBriefInfo> items;
  for (const Case& c : cases) {
    ClassCourseBriefInfo info = Course(kClassCourseInProgress, static_cast<int>(items.size()));
    info.totalAmount = c.amount;
    info.title = c.title;
    info.courseItem.title = c.lesson;
    items.push_back(info);
  }
  manager->SavePage(kClassCourseInProgress, 0, &items);
  emit manager->SingalPagePulled(true, kClassCourseInProgress, 0);
  QApplication::processEvents();
  std::vector<ClassCourseBaseItemForm*> cards = list->ShownCards();
  ASSERT_EQ(cards.size(), std::size(cases));
  std::sort(cards.begin(), cards.end(),
            [](auto* a, auto* b) { return a->CourseId() < b->CourseId(); });
  // The separators' left edges in the card, left to right.
  auto separators = [](QWidget* card) {
    std::vector<int> xs;
    for (QWidget* line : card->findChildren<QWidget*>(QStringLiteral("lb_horizontal_spilit")))
      xs.push_back(line->mapTo(card, QPoint(0, 0)).x());
    std::sort(xs.begin(), xs.end());
    return xs;
  };
  const std::vector<int> first = separators(cards.front());
  ASSERT_EQ(first.size(), 2u);
  for (ClassCourseBaseItemForm* card : cards) {
    SCOPED_TRACE(IndexOf(card));
    EXPECT_EQ(separators(card), first);
    auto* price = card->findChild<QLabel*>(QStringLiteral("lb_price"));
    auto* frame = card->findChild<QWidget*>(QStringLiteral("fr_main"));
    ASSERT_TRUE(price && frame);
    EXPECT_GE(price->contentsRect().width(), price->fontMetrics().horizontalAdvance(price->text()))
        << "the price shows whole: " << price->text().toStdString();
    const int left = price->mapTo(card, QPoint(0, 0)).x();
    EXPECT_GT(left, first[1]);
    EXPECT_LE(left + price->width(), frame->mapTo(card, QPoint(frame->width(), 0)).x());
  }
  delete list;
  manager->ClearPages(kClassCourseInProgress);
  SetClassCourseShellHooks(ClassCourseShellHooks());
}

INSTANTIATE_TEST_SUITE_P(AllThreeLists, CourseListCardsTest,
                         ::testing::Values(kClassCourseInProgress, kClassCourseUnStarted,
                                           kClassCourseEnded));

}  // namespace
