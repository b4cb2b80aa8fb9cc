#include "command/chess_command_manager_restore.h"

#include "command/chess_command_manager.h"
#include "command/whiteboard_record.h"
#include "common/log.h"

BoardRestoreResult RestoreBoardLogFromRecords(const std::string& data,
                                              const RestoreDispatch& dispatch,
                                              const std::vector<size_t>* recordNumbers) {
  BoardRestoreResult result;
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  // The commands replace what the log holds when they go to it here; a dispatch takes
  // them elsewhere, and its caller clears the log when it replays them (a rebuild that
  // ends before its replay leaves the boards as they were).
  if (!dispatch) {
    log->Clear();
    if (GetBoardLogRules().set_auto_take) GetBoardLogRules().set_auto_take(false);
  }

  std::vector<WhiteboardRecord> records;
  std::vector<RecordSplitFault> split_faults;
  SplitManualRecords(data, true, &records, &split_faults);
  for (const RecordSplitFault& fault : split_faults)
    result.faults.push_back({"offset " + std::to_string(fault.offset), fault.reason});
  result.records = records.size();

  for (size_t i = 0; i < records.size(); ++i) {
    const std::string& payload = records[i].payload;
    if (payload == "kmv_0" || payload == "kmv_1") continue;
    LessonCommandList commands;
    std::string error;
    if (!ParseRecoveryFrames(payload, &commands, &error)) {
      const size_t number =
          recordNumbers && i < recordNumbers->size() ? (*recordNumbers)[i] : i;
      LOG_WAR(L"RestoreBoardLogFromRecords record {0} dropped: {1}") << number << error;
      result.faults.push_back({"record " + std::to_string(number), error});
      continue;
    }
    ++result.appliedRecords;
    if (dispatch) {
      dispatch(commands);
    } else {
      for (const LessonCommand& command : commands) log->AddCommand(command.code, command.args, true);
    }
  }
  return result;
}
