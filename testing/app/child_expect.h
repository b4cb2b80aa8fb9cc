#pragma once
// What a process test expects of the run of a program as a child process: the steps of its
// trace in order with none failed, and the orderly exit in the program's log.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "testing/app/child_trace.h"

namespace child_expect {

// The trace names no failed step and has a line for each of `wanted`, in that order (a line
// that starts with it; with `anywhere`, one that holds it anywhere). A failure lists the
// failed and the missing steps, then the trace once.
inline void StepsInOrder(const QStringList& trace, const QStringList& wanted,
                         bool anywhere = false) {
  std::string wrong;
  for (const QString& line : trace)
    if (line.contains("failed ")) wrong += "  " + line.toStdString() + "\n";
  const std::vector<int> at = child_trace::InOrder(trace, wanted, anywhere);
  for (size_t i = 0; i < at.size(); ++i)
    if (at[i] < 0) wrong += "  missing: " + wanted[i].toStdString() + "\n";
  EXPECT_TRUE(wrong.empty()) << wrong << "the trace:\n" << trace.join('\n').toStdString();
}

// The program's log in the run's data folder (ending in '/') records the steps of its
// orderly exit, in their order.
inline void OrderlyExit(const QString& dataDir) {
  const QStringList log = child_trace::ReadLines(dataDir + "Kalmorvend_tea/NIM/log.txt");
  const QStringList steps = child_trace::OrderlyExitSteps();
  const std::vector<int> at = child_trace::InOrder(log, steps, true);
  for (size_t i = 0; i < at.size(); ++i)
    EXPECT_GE(at[i], 0) << steps[i].toStdString() << "\n" << log.join('\n').toStdString();
}

}  // namespace child_expect
