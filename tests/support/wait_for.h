#pragma once

// Waits on state inside gtest bodies. Qt's QTRY_* macros return from the function on a
// time-out without a gtest failure, so a test that waited in vain would pass; these fail
// the test, name what was awaited and stop the test body.
#include <gtest/gtest.h>

#include <QTest>

// Runs the event loop until `condition` holds, at most `ms` milliseconds.
#define ASSERT_WAIT_TRUE(condition, ms)                                              \
  ASSERT_TRUE(QTest::qWaitFor([&]() -> bool { return static_cast<bool>(condition); }, \
                              (ms)))                                                 \
      << "waited " << (ms) << " ms in vain for: " #condition

// The same until `actual` equals `expected`; on a time-out the two values are shown.
#define ASSERT_WAIT_EQ(actual, expected, ms)                                        \
  do {                                                                              \
    if (!QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, (ms))) { \
      ASSERT_EQ(actual, expected) << "waited " << (ms) << " ms in vain";            \
    }                                                                               \
  } while (0)
