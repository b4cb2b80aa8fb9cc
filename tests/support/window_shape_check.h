#pragma once

// Checks the one look of frameless windows with see-through parts: translucent where
// windows are composited; elsewhere opaque and cut to the visible card, so no black
// margins show around it.

#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

namespace testenv {

// `card` is the visible part (a descendant of `window`), with corners rounded when
// `rounded`. Call after the window was shown.
inline void ExpectCardWindow(QWidget* window, QWidget* card, bool composited, bool rounded) {
  ASSERT_NE(window, nullptr);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(window->testAttribute(Qt::WA_TranslucentBackground), composited);
  if (composited) {
    EXPECT_TRUE(window->mask().isEmpty());
    return;
  }
  const QRect rect(card->mapTo(window, QPoint(0, 0)), card->size());
  const QRegion mask = window->mask();
  ASSERT_FALSE(mask.isEmpty()) << "an opaque window without a shape shows black margins";
  EXPECT_TRUE(mask.contains(rect.center()));
  EXPECT_TRUE(mask.contains(rect.center() + QPoint(0, rect.height() / 2 - 2)));
  EXPECT_TRUE(mask.contains(rect.center() - QPoint(rect.width() / 2 - 2, 0)));
  EXPECT_EQ(mask.contains(rect.topLeft()), !rounded);
  EXPECT_EQ(mask.contains(rect.bottomRight()), !rounded);
  // Nothing of the window beyond the card, except at most an arrow above it.
  const QRect outside = mask.boundingRect();
  EXPECT_EQ(outside.left(), rect.left());
  EXPECT_EQ(outside.right(), rect.right());
  EXPECT_EQ(outside.bottom(), rect.bottom());
  EXPECT_LE(outside.top(), rect.top());
}

}  // namespace testenv
