// Whiteboard data files, and the recovery data a reconnected peer asks for.
#include <atomic>
#include <cstdio>

#include "base/base_thread_manager.h"
#include "base/encoding_util.h"
#include "base/file_util.h"
#include "base/q_thread_manager.h"
#include "base/utf_util.h"
#include "command/command_manager.h"
#include "command/whiteboard_record_file.h"
#include "common/gzip_file.h"
#include "common/log.h"

namespace {

constexpr int64_t kRecordWriterPeriodUs = 3000000;

}  // namespace

void CommandManager::SetWBDataFiles(std::wstring teacherFile, std::wstring studentFile) {
  std::lock_guard<std::recursive_mutex> record(recordLock);
  teacherRecordFile = std::move(teacherFile);
  studentRecordFile = std::move(studentFile);
}

void CommandManager::StartWBFileWriter() {
  StartRepeating(recordWriterTimer, kThreadApi, kRecordWriterPeriodUs,
                 &CommandManager::FlushWBDataToFiles);
}

void CommandManager::FlushWBDataToFiles() {
  std::lock_guard<std::recursive_mutex> record(recordLock);
  if (WriteWBFile(teacherRecordFile, teacherRecordData)) teacherRecordData.clear();
  if (WriteWBFile(studentRecordFile, studentRecordData)) studentRecordData.clear();
}

bool CommandManager::WriteWBFile(const std::wstring& name, const std::string& data) {
  if (data.empty() || name.empty()) return false;
  std::lock_guard<std::recursive_mutex> record(recordLock);
  std::string error;
  bool full = false;
  if (!AppendRecordsToFile(PathToNative(LessonFolder() + name), data, &error, &full)) {
    LOG_WAR(L"OpenFile ERROR: {0} , wb_data.size: {1}")
        << error << static_cast<int64_t>(data.size());
    // A full file takes nothing more, so the data is given up rather than kept for ever.
    return full;
  }
  return true;
}

std::string CommandManager::ReadWBFile(const std::wstring& name) {
  std::lock_guard<std::recursive_mutex> record(recordLock);
  return ReadWholeRecordsFile(PathToNative(LessonFolder() + name));
}

void CommandManager::AppendRecord(int side, const std::string& payload) {
  const uint32_t offset = static_cast<uint32_t>(NowMs() - recordStartMs);
  std::string& data = side == 0 ? teacherRecordData : studentRecordData;
  const int index = side == 0 ? 0 : 1;
  // Records wait in memory until a file takes them (there is none before the student's
  // start confirmation), so what waits is bounded like the file and the record are.
  if (data.size() + kRecordHeadSize + payload.size() > kMaxPendingRecordBytes ||
      !AppendWhiteboardRecord(&data, offset, payload)) {
    if (!recordOverflowLogged_[index]) {
      recordOverflowLogged_[index] = true;
      LOG_WAR(L"CommandManager: a record of {0} bytes is left out of side {1}, {2} bytes wait")
          << static_cast<int64_t>(payload.size()) << index << static_cast<int64_t>(data.size());
    }
  }
}

void CommandManager::RecordReceivedMessage(int side, const std::string& message) {
  std::lock_guard<std::recursive_mutex> record(recordLock);
  if (recordStartMs == 0) return;
  if (transportForm != kTransportRaw) {
    AppendRecord(side, message);
    return;
  }
  // The records hold Base64 text whatever the channel: raw frames (the IM session's) are
  // written as the other channels carry them, so that a recovery reads every lesson alike.
  std::string payload;
  Base64Encode(message, &payload);
  AppendRecord(side, payload);
}

void CommandManager::RecordOwnFrame(int side, const std::string& frame) {
  std::lock_guard<std::recursive_mutex> record(recordLock);
  if (recordStartMs == 0) return;
  std::string payload;
  Base64Encode(frame, &payload);
  AppendRecord(side, payload);
}

std::string CommandManager::GetRecordData(int side) {
  std::lock_guard<std::recursive_mutex> record(recordLock);
  return side == 0 ? teacherRecordData : studentRecordData;
}

void CommandManager::ResetWBDataFiles(std::string teacherData, std::string studentData) {
  recordWriterTimer.Cancel();
  std::lock_guard<std::recursive_mutex> record(recordLock);
  if (!teacherRecordFile.empty()) DeleteFilePath(LessonFolder() + teacherRecordFile);
  if (!studentRecordFile.empty()) DeleteFilePath(LessonFolder() + studentRecordFile);
  teacherRecordData = std::move(teacherData);
  studentRecordData = std::move(studentData);
  FlushWBDataToFiles();
  StartWBFileWriter();
}

void CommandManager::ProvideRecoveryData(std::string tag) {
  sendPumpTimer.Cancel();
  recordWriterTimer.Cancel();
  boardSyncTimer.Cancel();
  {
    std::lock_guard<std::recursive_mutex> record(recordLock);
    if (!teacherRecordData.empty() || !studentRecordData.empty()) FlushWBDataToFiles();
  }
  UploadRecoveryFiles(tag);
  StartWBFileWriter();
  StartSendPump();
}

void CommandManager::UploadRecoveryFiles(const std::string& tag) {
  std::lock_guard<std::recursive_mutex> record(recordLock);
  if (UTF16ToUTF8(teacherRecordFile).find(".txt") == std::string::npos ||
      UTF16ToUTF8(studentRecordFile).find(".txt") == std::string::npos) {
    return;
  }
  const std::string teacherData = ReadWBFile(teacherRecordFile);
  const std::string studentData = ReadWBFile(studentRecordFile);
  UploadRecoveryFile(teacherData, "tea", tag);
  UploadRecoveryFile(studentData, "stu", tag);
}

void CommandManager::UploadRecoveryFile(const std::string& data, const std::string& side,
                                        const std::string& tag) {
  // Each upload has a file (and a storage key) of its own: requests of the same second
  // would otherwise share one, and the first upload to end would delete it under the
  // others.
  static std::atomic<uint32_t> serial{0};
  char name[96];
  std::snprintf(name, sizeof name, "recovery_download=%d_%u_%s.gz",
                static_cast<int32_t>(NowMs() / 1000), ++serial, side.c_str());
  const std::wstring key = UTF8ToUTF16(name);
  const std::wstring path = LessonFolder() + key;
  if (!WriteGzipFile(path, data)) {
    DeleteFilePath(path);
    return;
  }
  if (!services_.uploadFile) {
    LOG_WAR(L"upload wb gz file result {0}, url {1}") << 0 << "";
    DeleteFilePath(path);
    return;
  }
  // The upload's thread only reports; the slot answers the peer on the UI thread. The
  // file goes when its upload ends, whatever the result and whether or not the manager
  // still listens: nothing retries it.
  auto answer = ToWeakCallback([this, tag](std::string url) {
    emit SignalResponseRecoveryData(url, tag);
  });
  services_.uploadFile(key, path, [answer, path](bool ok, std::string url) {
    LOG_MSG(L"upload wb gz file result {0}, url {1}") << (ok ? 1 : 0) << url;
    DeleteFilePath(path);
    if (ok && !url.empty()) answer(url);
  });
}

void CommandManager::SlotResponseRecoveryData(std::string url, std::string tag) {
  const CommandArgList args = {CommandArg::Text(url), CommandArg::Text(tag)};
  if (++recoveryResponseCount >= 2) {
    StopReconnectCountdown();
    emit SignalReconnectSendDataSucc();
    StartBoardSyncTimer();
  }
  SendCommand(56, args, false);
}
