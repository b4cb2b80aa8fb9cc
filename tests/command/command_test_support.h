#pragma once

// A recording board log, a manual clock over the task threads, and a recorder of the
// command manager's signals, for the tests of the command manager.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/base_thread_manager.h"
#include "base/message_loop.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "base/waitable_event.h"
#include "command/command_board_log.h"
#include "command/command_manager.h"

// Keeps what the manager hands it; the tests set its answers.
class FakeBoardLog : public CommandBoardLog {
 public:
  bool IsBoardCommand(int code) const override {
    static const std::vector<int> kCodes = {7, 40, 46, 51, 52, 53, 59, 65, 67, 70, 71, 74, 75};
    for (int c : kCodes)
      if (c == code) return true;
    return false;
  }
  void AddCommand(int code, const CommandArgList&, bool replay) override {
    added.push_back(code);
    addedReplay.push_back(replay);
    if (onAdded) onAdded(code, replay);
  }
  int GetCurrentKind() const override { return currentKind; }
  int GetArchivedBoardKind(int index) const override { return 100 + index; }
  std::string GetMd5Chain() const override { return chain; }
  void QueueOwnCommand(int code, const CommandArgList&) override {
    if (IsBoardCommand(code)) queue.push_back(code);
  }
  bool IsCommandQueueEmpty() const override { return queue.empty(); }
  bool ReconcileReceivedCommands(const LessonCommandList& received, bool ownEcho) override {
    reconciled.push_back({received.size(), ownEcho});
    return rebuildAnswer;
  }
  void ResetBoardFromLog() override { ++resets; }
  void ClearCommandQueue() override { queue.clear(); }
  void ExportBoard(bool, int, LessonCommandList* out, std::string* json) const override {
    *out = exported;
    *json = "{\"version\":13}";
  }
  bool HasCachedManual(const std::string& url) const override { return manuals.count(url) > 0; }
  void NoteManualNotLoaded(const std::string& url) override { notLoaded.push_back(url); }
  bool ReplayedLoadKeepsTheBoard(const std::string& url) const override {
    return !HasCachedManual(url) && std::find(notLoaded.begin(), notLoaded.end(), url) != notLoaded.end();
  }
  void AppendManualCommand(int code, const CommandArgList&,
                           ChessCmdInfoVector* list) const override {
    if (!IsBoardCommand(code)) return;
    ChessCmdInfo info;
    info.code = code;
    list->cmds.push_back(info);
  }
  void StoreManual(const std::string& url, const ChessCmdInfoVector& list) override {
    manuals.emplace(url, list.cmds.size());
  }
  int LoadManual(const std::string& url, const ChessCmdInfoVector& list,
                 const std::string&) override {
    StoreManual(url, list);
    loads.push_back(url);
    for (const ChessCmdInfo& info : list.cmds)
      if (info.code == 40 || info.code == 52 || info.code == 67) return 1;
    return -1;
  }

  std::vector<int> added;
  std::vector<bool> addedReplay;
  // Called after each command taken, as the real log acts on it (a live 71 starts the
  // manual's fetch there).
  std::function<void(int code, bool replay)> onAdded;
  std::vector<int> queue;
  std::vector<std::pair<size_t, bool>> reconciled;
  bool rebuildAnswer = false;
  int resets = 0;
  int currentKind = 2;
  std::string chain;
  LessonCommandList exported;
  std::map<std::string, size_t> manuals;
  std::vector<std::string> notLoaded;  // the manuals whose live load failed
  std::vector<std::string> loads;
};

// Returns once the task thread has run what was posted and what fell due before. The
// loop runs one due delayed task per pass, and a burst of restarted timers leaves dozens
// due at once (cancelled ones included): each round ends with a delayed task due now,
// which the loop runs only after every task queued before it that is due by now. Rounds
// repeat for what those tasks post in turn.
inline bool FlushTaskThread(int id) {
  for (int i = 0; i < 4; ++i) {
    auto done = std::make_shared<WaitableEvent>(true, false);
    // Posted on the loop itself: a proxy turns a zero delay into an immediate task.
    if (!PostTask(id, [done] {
          nbase::MessageLoop::Current()->PostDelayedTask([done] { done->Signal(); },
                                                         nbase::TimeDelta());
        }))
      return false;
    if (!done->TimedWait(nbase::TimeDelta::FromSeconds(10))) return false;
  }
  return true;
}

// Signals of the manager as text lines, recorded on whichever thread emits them (a
// functor connected without a context object is called directly).
class SignalLog {
 public:
  explicit SignalLog(CommandManager* m) {
    auto add = [this](std::string line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(std::move(line));
    };
    keep(QObject::connect(m, &CommandManager::SignalUserDisconnect,
                          [add](DisconnectUser u) { add("disconnect " + std::to_string(u)); }));
    keep(QObject::connect(m, &CommandManager::SignalUserReconnectSuccess,
                          [add](DisconnectUser u) { add("reconnect " + std::to_string(u)); }));
    keep(QObject::connect(m, &CommandManager::SignalUpdateReconnectCountdown,
                          [add](int s) { add("countdown " + std::to_string(s)); }));
    keep(QObject::connect(m, &CommandManager::SignalReconnectTimeout, [add] { add("timeout"); }));
    keep(QObject::connect(m, &CommandManager::SignalReconnectSendDataSucc,
                          [add] { add("recovered"); }));
    keep(QObject::connect(m, &CommandManager::SignalReconnectStartSendData,
                          [add] { add("recovery asked"); }));
    keep(QObject::connect(m, &CommandManager::SignalInitTeaChessManual,
                          [add](int b) { add("manual " + std::to_string(b)); }));
    keep(QObject::connect(m, &CommandManager::SignalBatchDownloadChessManualSuccess,
                          [add] { add("batch done"); }));
    keep(QObject::connect(m, &CommandManager::sendTeaDrawCommand, [add](std::list<DrawOpInfo> l) {
      std::string line = "tea";
      for (const DrawOpInfo& op : l) line += " " + std::to_string(op.kind);
      add(line);
    }));
    keep(QObject::connect(m, &CommandManager::sendStuDrawCommand, [add](std::list<DrawOpInfo> l) {
      std::string line = "stu";
      for (const DrawOpInfo& op : l) line += " " + std::to_string(op.kind);
      add(line);
    }));
  }
  ~SignalLog() {
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    lines.swap(lines_);
    return lines;
  }

 private:
  void keep(QMetaObject::Connection c) { connections_.push_back(c); }
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<QMetaObject::Connection> connections_;
};
