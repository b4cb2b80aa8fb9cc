// The hook points of the play files: the seat panel, boards and bars, and the rebuild of the
// boards from the channel record. This file holds what the frame needs of them until the
// play files take their place.
#include "classroom/classroom_window.h"
#include "classroom/model/channel_record.h"
#include "common/log.h"

void ClassRoomWindow::InitPlayArea() {}

void ClassRoomWindow::RebuildFromRecovery() {
  const BoardRestoreResult result = classroom_record::RestoreFromChannelRecord(recoveryContent);
  for (const BoardRestoreFault& fault : result.faults) {
    CLOG_BANKE(L"ClassRoomWindow::RebuildFromRecovery {0}: {1}") << fault.where << fault.reason;
  }
  recoveryContent.clear();
  FinishLessonSync();
}

void ClassRoomWindow::ResetPendingMemberStates() { pendingSeatRecords.clear(); }

void ClassRoomWindow::OnLessonStartedForPlay() {}
