// The class-course lists with a long history, offscreen and without the service: pages
// are stored in the page manager and announced as its replies are. The lists keep a
// screenful of cards whatever the number of courses, each card in sight shows the course
// of its place as the teacher scrolls (with the wheel, or by dragging the bar far), a
// press opens the course the card shows now, and the cards share one style sheet and
// carry a shadow only under the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "class_course/class_course_cards.h"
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
    auto* frame = card->findChild<QWidget*>(QStringLiteral("fr_main"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->graphicsEffect(), nullptr) << "no shadow away from the mouse";
  }
  ClassCourseBaseItemForm* card = cards.front();
  auto* frame = card->findChild<QWidget*>(QStringLiteral("fr_main"));
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(card, &enter);
  ASSERT_NE(frame->graphicsEffect(), nullptr);
  EXPECT_TRUE(frame->property("hovered").toBool());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(card, &leave);
  EXPECT_EQ(frame->graphicsEffect(), nullptr);
  EXPECT_FALSE(frame->property("hovered").toBool());
}

INSTANTIATE_TEST_SUITE_P(AllThreeLists, CourseListCardsTest,
                         ::testing::Values(kClassCourseInProgress, kClassCourseUnStarted,
                                           kClassCourseEnded));

}  // namespace
