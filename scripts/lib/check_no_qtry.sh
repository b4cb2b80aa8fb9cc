#!/usr/bin/env bash
# Fails when a test waits with Qt's QTRY_* macros under gtest: on a time-out they return
# from the test body without a failure, so the test passes. Use ASSERT_WAIT_TRUE /
# ASSERT_WAIT_EQ (tests/support/wait_for.h) or ASSERT_TRUE(QTest::qWaitFor(...)).
# Runs in a moment, before anything is built.
set -euo pipefail
cd "$(dirname "$0")/../.."

found=$(grep -rnE --include='*.cpp' --include='*.h' 'QTRY_[A-Z_]+[[:space:]]*\(' tests || true)
if [[ -n "$found" ]]; then
  echo "error: QTRY_* waits under gtest pass silently on a time-out; wait with" >&2
  echo "  ASSERT_WAIT_TRUE / ASSERT_WAIT_EQ (tests/support/wait_for.h) instead:" >&2
  echo "$found" >&2
  exit 1
fi
