// Mark palettes: values handed out and reused, reports, marks of the other side, geometry.
#include "game/base_mark_form.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Each report is flattened to {code, column, row}, so whole histories can be compared with one
// vector. The form is never shown, and clicks go straight to OnBoardClicked.
class MarkFormTest : public ::testing::Test {
 protected:
  MarkFormTest() : chess_(516, 518, nullptr) {
    chess_.SetBoardGeometry(26, 24, 58, 0, 0);
    chess_.SetMarkCallback([this](const MarkChange& c) { reports_.push_back({c.code, int(c.column), int(c.row)}); });
  }
  // Aims 5 pixels inside the cell's top left corner: cell (1, 0) becomes the point (89, 29).
  void ClickCell(int c, int r) { chess_.OnBoardClicked(26 + c * 58 + 5, 24 + r * 58 + 5); }
  // A hidden label counts as no mark, just like a missing one. isVisibleTo is asked because
  // isVisible would be false for every child of a form that is not shown.
  QString TextAt(int c, int r) {
    MarkLabel* l = chess_.FindMarkLabel(c, r);
    return l && l->isVisibleTo(&chess_) ? l->text() : QString("<none>");
  }

  ChessMarkForm chess_;
  std::vector<std::vector<int>> reports_;
};

// A number is reported as 200 plus its value and a removal as -1. The lowest free number is handed
// out next, so after "2" is removed the fourth cell gets 202, not 204.
TEST_F(MarkFormTest, NumbersAreHandedOutAndReused) {
  chess_.SetMarkType(6);
  ClickCell(0, 0);
  ClickCell(1, 0);
  ClickCell(2, 0);
  EXPECT_EQ(TextAt(1, 0), "2");
  ClickCell(1, 0);  // removes "2"
  ClickCell(3, 0);
  EXPECT_EQ(reports_, (std::vector<std::vector<int>>{{201, 0, 0}, {202, 1, 0}, {203, 2, 0}, {-1, 1, 0}, {202, 3, 0}}));
  EXPECT_EQ(TextAt(3, 0), "2");
  EXPECT_EQ(chess_.FindMarkLabel(3, 0)->objectName(), "lb_mark_num_big");

  // Another kind replaces a mark in place and frees its value.
  chess_.SetMarkType(5);
  ClickCell(0, 0);
  EXPECT_EQ(reports_.back(), (std::vector<int>{5, 0, 0}));
  EXPECT_EQ(chess_.FindMarkLabel(0, 0)->objectName(), "lb_mark_solid_star_big");
  // The 22 pixel label is centred in the 58 pixel cell: (58 - 22) / 2 = 18.
  EXPECT_EQ(chess_.FindMarkLabel(0, 0)->geometry(), QRect(26 + 18, 24 + 18, 22, 22));
  chess_.SetMarkType(6);
  ClickCell(4, 0);
  // The star took the place of number 1 at (0, 0), while 2 and 3 are still on the board, so 1 is
  // the lowest free value.
  EXPECT_EQ(reports_.back()[0], 201);
  chess_.SetMarkType(0);
  ClickCell(5, 0);
  EXPECT_EQ(reports_.back()[0], 0);
}

TEST_F(MarkFormTest, LettersStopAtTheLastOne) {
  chess_.SetMarkType(7);
  // Fills cells row by row, so click i = 25 lands on (1, 3) and gets "Z". Click i = 26 finds no
  // letter left and repeats "Z".
  for (int i = 0; i < 27; ++i) ClickCell(i % 8, i / 8);
  EXPECT_EQ(TextAt(0, 0), "A");
  EXPECT_EQ(TextAt(0, 3), "Y");  // the 25th
  EXPECT_EQ(TextAt(1, 3), "Z");
  EXPECT_EQ(TextAt(2, 3), "Z");
  chess_.SetMarkType(8);
  ClickCell(7, 7);
  EXPECT_EQ(TextAt(7, 7), "a");
}

TEST_F(MarkFormTest, MarksOfTheOtherSide) {
  chess_.ApplyMark(203, 4, 4);
  EXPECT_EQ(TextAt(4, 4), "3");
  EXPECT_TRUE(reports_.empty());
  chess_.SetMarkType(6);
  // The "3" that came through ApplyMark does not use up a value here: the clicks still get 1, 2
  // and 3.
  for (int i = 0; i < 3; ++i) ClickCell(i, 7);
  EXPECT_EQ(TextAt(2, 7), "3");  // both sides may show the same number
  chess_.ApplyMark(-1, 4, 4);
  EXPECT_EQ(TextAt(4, 4), "<none>");
  // A removal at (-1, -1) clears the whole board, own marks included, and reports nothing.
  chess_.ApplyMark(-1, -1, -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TextAt(i, 7), "<none>");
  EXPECT_EQ(reports_.size(), 3u);
  // Hostile codes and points do nothing harmful.
  chess_.ApplyMark(77777, 2, 2);
  chess_.ApplyMark(-5, 3, 3);
  chess_.ApplyMark(201, 1 << 30, -100000);
  chess_.ApplyMark(201, 8, 0);
  EXPECT_EQ(chess_.FindMarkLabel(8, 0), nullptr);
  EXPECT_EQ(chess_.findChildren<MarkLabel*>().size(), 6u);
}

TEST_F(MarkFormTest, ChessGeometryAndActivation) {
  chess_.SetMarkType(0);
  chess_.OnBoardClicked(26, 24);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], (std::vector<int>{0, 0, 0}));
  // The cells cover x from 26 up to 26 + 8 * 58 = 490, so 491 lies past the right edge and 25 just
  // before the left one.
  chess_.OnBoardClicked(26 + 8 * 58 + 1, 30);
  chess_.OnBoardClicked(25, 30);
  EXPECT_EQ(reports_.size(), 1u);

  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(26 + 58 + 3, 24 + 3), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  EXPECT_FALSE(QApplication::sendEvent(&chess_, &release) && reports_.size() > 1);
  EXPECT_EQ(reports_.size(), 1u);  // inactive: passes
  chess_.SetActive(true);
  QApplication::sendEvent(&chess_, &release);
  EXPECT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1], (std::vector<int>{0, 1, 0}));
}

TEST(GoMarkFormTest, IntersectionsAndOffBoardMarks) {
  GoMarkForm go(510, 510, nullptr);
  go.SetBoardGeometry(19, 19, 4, 19, 464);
  // The lines are CellSize() + 1 apart: 25 + 18 * 26 = 493 for the last intersection.
  EXPECT_EQ(go.CellSize(), 25);
  EXPECT_EQ(go.Intersection(0, 0), QPoint(25, 25));
  EXPECT_EQ(go.Intersection(18, 18), QPoint(493, 493));
  go.SetBoardGeometry(23, 23, 4, 9, 464);
  EXPECT_EQ(go.CellSize(), 56);
  EXPECT_EQ(go.Intersection(8, 8), QPoint(485, 485));
  go.SetBoardGeometry(23, 23, 4, 13, 464);
  // Thirteen lines have indexes 0 to 12, so 15 is off the board and 12 is the last line.
  go.ApplyMark(5, 15, 3);
  EXPECT_EQ(go.FindMarkLabel(15, 3), nullptr);
  go.ApplyMark(5, 12, 3);
  ASSERT_NE(go.FindMarkLabel(12, 3), nullptr);
  EXPECT_EQ(go.FindMarkLabel(12, 3)->objectName(), "lb_mark_solid_star_small");
  // More lines than the table holds lay out nothing.
  go.SetBoardGeometry(23, 23, 4, 40, 464);
  go.ApplyMark(5, 30, 30);
  EXPECT_EQ(go.FindMarkLabel(30, 30), nullptr);
}

}  // namespace
