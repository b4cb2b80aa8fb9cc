#pragma once

// What the simulated student's tests share: the teacher's side brought back to a fresh
// lesson, and the student taken off its wire.

#include <QCoreApplication>

#include <memory>

#include "base/base_thread_manager.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "../command/command_test_support.h"
#include "testing/student/simulated_student.h"
#include "testing/student/student_wire.h"

namespace student_test {

// The process-wide command manager and board log as before a lesson: no timers, no state.
inline void ResetTeacherSide() {
  CommandManager* teacher = CommandManager::GetInstance();
  teacher->StopTimers();
  teacher->StopHeartbeatCheck();
  teacher->StopReconnectCountdown();
  teacher->Reset();
  ChessCommandManager::GetInstance()->ClearForTesting();
}

// Stops the student, lets what the teacher's threads still hold run out, then destroys the
// student and its wire and takes the teacher's services away.
inline void TearDownStudentAndTeacher(std::unique_ptr<student::StudentWire>* wire,
                                      std::unique_ptr<student::SimulatedStudent>* student) {
  if (*student) {
    (*student)->StopHeartbeats();
    (*wire)->Attach(nullptr);
  }
  ResetTeacherSide();
  FlushTaskThread(kThreadUiHelper);
  FlushTaskThread(kThreadApi);
  QCoreApplication::processEvents();
  student->reset();
  wire->reset();
  CommandManager::GetInstance()->SetServices({});
}

}  // namespace student_test
