// Chess manuals in a lesson: saving a board to the library, loading the manual a
// command 71 names, and fetching the manuals a classroom's recovery data names.
#include <cstdio>
#include <set>

#include "base/encoding_util.h"
#include "base/file_util.h"
#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/utf_util.h"
#include "command/command_board_log.h"
#include "command/command_manager.h"
#include "common/gzip_file.h"
#include "common/log.h"

void CommandManager::UploadBoardCommands(bool currentBoard, int32_t boardNumber, std::wstring name,
                                         int64_t folderId) {
  if (!boardLog_) return;
  LessonCommandList commands;
  std::string text;
  boardLog_->ExportBoard(currentBoard, boardNumber, &commands, &text);
  // A failed upload is told to the window like a refused creation, so the teacher is
  // never left waiting for a save that will not come. Only the window's own saves are
  // told: an import of the library's uploads its games here too, and its dialog reports
  // them.
  auto report = ToWeakCallback([this](int code, std::wstring message) {
    emit SignalBoardChessUploadToManual(code, message);
  });
  UploadCommandList(folderId, text, commands, std::move(name),
                    [report](int code, std::wstring message) { report(code, message); },
                    [report](int code, std::wstring message) { report(code, message); });
}

void CommandManager::UploadCommandList(int64_t folderId, std::string text,
                                       const LessonCommandList& commands, std::wstring name,
                                       UploadFailed failed, UploadCreated created) {
  std::string frames;
  for (const LessonCommand& command : commands) ::EncodeFrame(command.code, command.args, &frames);
  std::string record;
  if (!PackRecord(frames, &record)) {
    LOG_WAR(L"CommandManager::UploadCommandList {0} bytes of frames do not fit one record")
        << static_cast<int64_t>(frames.size());
    if (failed) failed(-1, L"棋谱上传失败");
    return;
  }
  UploadBoardFile(record, std::move(name), folderId, std::move(text), std::move(failed),
                  std::move(created));
}

bool CommandManager::PackRecord(const std::string& frames, std::string* output) {
  std::string payload;
  Base64Encode(frames, &payload);
  return AppendWhiteboardRecord(output, 0, payload);
}

void CommandManager::UploadBoardFile(const std::string& content, std::wstring name,
                                     int64_t folderId, std::string text, UploadFailed failed,
                                     UploadCreated created) {
  static const wchar_t kUploadFailed[] = L"棋谱上传失败";
  auto fail = [failed](int code) {
    if (failed) failed(code, kUploadFailed);
  };
  char fileName[96];
  std::snprintf(fileName, sizeof fileName, "kalmorvend_course_%lld_%lld.gz",
                static_cast<long long>(UserId()), static_cast<long long>(NowMs()));
  const std::wstring key = UTF8ToUTF16(fileName);
  const std::wstring path = LessonFolder() + key;
  // An import from the library runs outside any lesson, when the lesson folder may not
  // have been made yet.
  CreateDirectoryRecursive(LessonFolder());
  if (!services_.uploadFile || !WriteGzipFile(path, content)) {
    DeleteFilePath(path);
    fail(-1);
    return;
  }
  auto done = ToWeakCallback([this, path, name, folderId, text, fail, created](bool ok,
                                                                                std::string url) {
    LOG_MSG(L"upload wb gz file result {0}, url {1}") << (ok ? 1 : 0) << url;
    DeleteFilePath(path);  // uploaded or not, the packed copy is not kept
    if (!ok || url.empty() || !services_.addLessonResource) {
      fail(-1);
      return;
    }
    services_.addLessonResource(UTF16ToUTF8(name), folderId, url, text,
                                [created](int code, std::wstring message) {
                                  if (created) created(code, message);
                                });
  });
  services_.uploadFile(key, path, [done](bool ok, std::string url) { done(ok, url); });
}

void CommandManager::FetchLessonManual(std::string url, std::string name) {
  if (url.empty() || skipManualFetch) return;
  if (boardLog_ && boardLog_->HasCachedManual(url)) {
    FinishManualLoad(url, ChessCmdInfoVector(), name);
    return;
  }
  holdIncoming = true;
  // A load still waiting for its file is superseded: the latest load is the board shown.
  const uint64_t download = ++manualDownloads_;
  liveManualDownload_ = download;
  liveManualUrl_ = url;
  emit SignalLiveManualLoadBegan();
  if (!services_.fetchFile) {
    OnManualDownloadAnswer(download, url, name, std::string(), false);
    return;
  }
  // A host that never answers holds the lesson's messages for no longer than this.
  ArmManualTimer(liveManualTimer_, ToWeakCallback([this, download, url, name] {
                   OnManualDownloadAnswer(download, url, name, std::string(), true);
                 }));
  FetchManualFile(download, url, name);
}

std::vector<std::string> CommandManager::ManualDownloadsUnderWay() const {
  std::vector<std::string> urls;
  if (liveManualDownload_ != 0) urls.push_back(liveManualUrl_);
  for (const auto& download : batchDownloads_) urls.push_back(download.second);
  return urls;
}

void CommandManager::ArmManualTimer(nbase::WeakCallbackFlag& timer, std::function<void()> timeUp) {
  timer.Cancel();
  PostDelayedTask(kThreadApi, timer.ToWeakCallback([timeUp] { timeUp(); }),
                  nbase::TimeDelta::FromSeconds(kRebuildManualSeconds));
}

void CommandManager::FetchManualFile(uint64_t download, const std::string& url,
                                     const std::string& name) {
  auto answer = ToWeakCallback([this, download, url, name](std::string localPath) {
    OnManualDownloadAnswer(download, url, name, localPath, false);
  });
  // The tools download into a file of the request's own and move it into place whole, so
  // a late download of the same file never tears the one read here.
  services_.fetchFile(url, LessonFolder(), [answer](std::string localPath) { answer(localPath); });
}

void CommandManager::OnManualDownloadAnswer(uint64_t download, const std::string& url,
                                            const std::string& name,
                                            const std::string& localPath, bool timedOut) {
  const bool live = download != 0 && download == liveManualDownload_;
  const auto batch = batchDownloads_.find(download);
  if (!live && batch == batchDownloads_.end()) {
    if (!timedOut)
      LOG_WAR(L"CommandManager: a late answer for manual {0} dropped") << BoundedExcerpt(url, 256);
    return;
  }
  if (timedOut) {
    LOG_WAR(L"CommandManager: manual {0} did not come in {1} s; given up")
        << BoundedExcerpt(url, 256) << kRebuildManualSeconds;
  }
  if (live) {
    liveManualDownload_ = 0;
    liveManualTimer_.Cancel();
    emit SignalGetTeaChessManual(url, localPath, name);
  } else {
    batchDownloads_.erase(batch);
    emit SignalBatchGetTeaChessManual(url, localPath);
  }
}

bool CommandManager::LoadManualFile(const std::string& localPath, ChessCmdInfoVector* list) {
  const std::string content = ReadGzipFile(UTF8ToUTF16(localPath));
  std::vector<WhiteboardRecord> records;
  SplitManualRecords(content, true, &records);
  for (const WhiteboardRecord& record : records) AppendManualCommands(record.payload, list);
  return true;
}

std::vector<HeardLessonMessage> CommandManager::TakeHeldMessages() {
  std::vector<HeardLessonMessage> held;
  held.swap(heldMessages);
  heldShares_.Clear();
  heldOverflowLogged_ = false;
  return held;
}

void CommandManager::SlotGetTeaChessManual(std::string url, std::string localPath,
                                           std::string name) {
  if (localPath.empty() || url.empty()) {
    // The messages held for a download that failed or was given up go on as they came:
    // holding them until some later manual loads would stall the lesson.
    LOG_WAR(L"CommandManager::SlotGetTeaChessManual download failed: {0}") << url;
    if (boardLog_ && !url.empty()) boardLog_->NoteManualNotLoaded(url);
    // The window waiting for this load hears at once that no board comes, whether the
    // host refused or its time ran out; its board stays as it was.
    emit SignalInitTeaChessManual(-1);
    ReleaseHeldMessages();
    return;
  }
  ChessCmdInfoVector list;
  LoadManualFile(localPath, &list);
  FinishManualLoad(url, list, name);
}

void CommandManager::AppendManualCommands(const std::string& payload, ChessCmdInfoVector* list) {
  LessonCommandList commands;
  std::string error;
  if (!::ParseCommandFrames(payload, kTransportBase64, &commands, &error)) {
    LOG_WAR(L"CommandManager::AppendManualCommands dropped a record: {0}") << error;
    return;
  }
  if (!boardLog_) return;
  for (const LessonCommand& command : commands) {
    boardLog_->AppendManualCommand(command.code, command.args, list);
  }
}

void CommandManager::FinishManualLoad(const std::string& url, const ChessCmdInfoVector& list,
                                      const std::string& name) {
  const int board = boardLog_ ? boardLog_->LoadManual(url, list, name) : -1;
  emit SignalInitTeaChessManual(board);
  ReleaseHeldMessages();
}

void CommandManager::DispatchHeldRest() {
  HeldRest rest;
  std::swap(rest, heldRest_);
  if (rest.commands.empty()) return;
  bool boardChanges = false;
  for (const LessonCommand& command : rest.commands)
    boardChanges = boardChanges || (command.code != 46 && command.code != 51 && boardLog_ &&
                                    boardLog_->IsBoardCommand(command.code));
  dispatchPosition_ = rest.position;
  dispatchOwn_ = rest.own;
  OnRealParseDataFromCommandList(rest.commands, false);
  dispatchPosition_ = -1;
  dispatchOwn_ = false;
  // As for the rest of an own echo: a clear or a new board reaches the board through the log.
  if (rest.own && boardChanges) boardLog_->ResetBoardFromLog();
  TellOwnGameLogged();
}

void CommandManager::ReleaseHeldMessages() {
  holdIncoming = false;
  // The rest of the message that began the load came before anything held.
  DispatchHeldRest();
  if (holdIncoming) return;  // a load in that rest: everything held waits for it
  std::vector<HeardLessonMessage> held = TakeHeldMessages();
  // Each held message goes on as what it was: an echo replayed as the peer's would be
  // dispatched a second time.
  for (auto& message : held) {
    if (holdIncoming) {  // a held 71 started another fetch: the rest waits for it
      heldShares_.Keep(ClaimOf(message).share, message.payload.size());
      heldMessages.push_back(std::move(message));
      continue;
    }
    ProcessReceivedData(message);
  }
}

bool CommandManager::EndLiveManualLoad() {
  if (!holdIncoming && liveManualDownload_ == 0) return false;
  LOG_WAR(L"CommandManager: a rebuild ends the live manual load; {0} held messages judged")
      << static_cast<int64_t>(heldMessages.size());
  // Its answer, whenever it comes, is taken by nobody.
  liveManualDownload_ = 0;
  liveManualTimer_.Cancel();
  holdIncoming = false;
  // What its hold left out, the rebuild takes from the record.
  loadLeftOut_ = false;
  // The rest of the message that began the load is the record's, as the held ones are;
  // one the record does not hold goes on as it came.
  if (heldRest_.position >= 0)
    heldRest_ = HeldRest();
  else
    DispatchHeldRest();
  for (HeardLessonMessage& message : TakeHeldMessages()) {
    LessonCommandList commands;
    if (!ParseCommandFrames(message.payload, &commands)) continue;
    // A message the record does not hold goes on as it came; the own are the record's.
    if (message.position < 0) {
      ProcessReceivedCommands(message, std::move(commands));
      continue;
    }
    // Each member's message is judged by the room as it stands at its place: his own held
    // before it changed it there.
    if (message.fromPeer != 0)
      JudgeMemberMessage(message, &commands);
    else if (ownCommandsWatch_)
      ownCommandsWatch_(commands, true);
  }
  return true;
}

void CommandManager::CollectManualCommands(const LessonCommandList& commands, bool skipLastMissed) {
  // A new batch: an answer still on its way for an earlier one is dropped when it comes.
  batchDownloads_.clear();
  batchRunning_ = false;
  ++batchSerial_;
  manualBatchTimer_.Cancel();
  manualUrlQueue.clear();
  missedBatchManuals_ = 0;
  if (!skipLastMissed) lastBatchMissed_.clear();
  // Every manual the teacher loaded is fetched, each file once however often it was
  // loaded: the replay finds one at each of its loads. The latest loads are asked first.
  // A manual already kept is not fetched again.
  std::set<std::string> queued;
  for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
    const LessonCommand& command = *it;
    if (command.code != 71 || command.args.empty() || command.args[0].type != 3) continue;
    const std::string& url = command.args[0].text;
    if (url.empty() || (boardLog_ && boardLog_->HasCachedManual(url)) || lastBatchMissed_.count(url)) continue;
    if (queued.insert(url).second) manualUrlQueue.push_back(url);
  }
}

void CommandManager::DownloadBatchManuals() {
  if (batchRunning_) return;  // the batch under way asked for them all
  batchRunning_ = true;
  std::list<std::string> urls;
  urls.swap(manualUrlQueue);
  for (const std::string& url : urls) {
    if (!services_.fetchFile) {
      ++missedBatchManuals_;
      continue;
    }
    const uint64_t download = ++manualDownloads_;
    batchDownloads_[download] = url;
    FetchManualFile(download, url, std::string());
  }
  if (batchDownloads_.empty()) {
    EndBatch();
    return;
  }
  // The manuals come side by side under one bound: the sync waits for the slowest host's
  // time at the most, never one host's time after another's.
  const uint64_t serial = batchSerial_;
  ArmManualTimer(manualBatchTimer_, ToWeakCallback([this, serial] { OnBatchTimeUp(serial); }));
}

void CommandManager::OnBatchTimeUp(uint64_t serial) {
  if (!batchRunning_ || serial != batchSerial_) return;
  for (const auto& download : batchDownloads_) {
    LOG_WAR(L"CommandManager: manual {0} did not come in {1} s; given up")
        << BoundedExcerpt(download.second, 256) << kRebuildManualSeconds;
    lastBatchMissed_.insert(download.second);
  }
  missedBatchManuals_ += batchDownloads_.size();
  batchDownloads_.clear();
  EndBatch();
}

void CommandManager::EndBatch() {
  batchRunning_ = false;
  manualBatchTimer_.Cancel();
  emit SignalBatchDownloadChessManualSuccess();
}

void CommandManager::SlotBatchGetTeaChessManual(std::string url, std::string localPath) {
  // Reached only with the answer of one of the batch's own downloads (OnManualDownloadAnswer).
  bool kept = false;
  if (!url.empty() && !localPath.empty()) {
    ChessCmdInfoVector list;
    LoadManualFile(localPath, &list);
    if (boardLog_) {
      boardLog_->StoreManual(url, list);
      kept = boardLog_->HasCachedManual(url);
    }
  }
  // A file that did not come, or holds no board the log keeps, is a failed download.
  if (!kept) {
    ++missedBatchManuals_;
    if (!url.empty()) lastBatchMissed_.insert(url);
  }
  if (batchRunning_ && batchDownloads_.empty()) EndBatch();
}
