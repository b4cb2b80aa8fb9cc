#pragma once
// Holds the picture decodes a test names on their decode threads, as a slow decode holds
// its thread, until the test lets them go, and records the files of the decodes that ran
// in the order they began: what shows which decodes a reader's pictures make, and when.
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/picture_decode_pool.h"
#include "support/wait_for.h"

namespace decodetest {

class DecodeGate {
 public:
  // `held`: whether the decode of a file waits for Open (empty: the decodes of nothing
  // that HoldEveryThread posts).
  explicit DecodeGate(std::function<bool(const std::wstring&)> held) : held_(std::move(held)) {
    SetPictureDecodeObserverForTesting([this](const std::wstring& path, qint64) {
      std::unique_lock<std::mutex> hold(lock_);
      began_.push_back(path);
      ++inside_;
      if (held_(path)) changed_.wait(hold, [this] { return open_; });
      --inside_;
      changed_.notify_all();
    });
  }
  ~DecodeGate() {
    Open();
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return inside_ == 0; });
    hold.unlock();
    SetPictureDecodeObserverForTesting(nullptr);
  }
  void Open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    changed_.notify_all();
  }
  std::vector<std::wstring> Began() {
    std::lock_guard<std::mutex> hold(lock_);
    return began_;
  }
  // How many decodes of a file of that name began.
  int BeganOf(const std::string& name) {
    int n = 0;
    for (const std::wstring& path : Began())
      if (QString::fromStdWString(path).endsWith(QString::fromStdString("/" + name))) ++n;
    return n;
  }

 private:
  std::function<bool(const std::wstring&)> held_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
  int inside_ = 0;
  std::vector<std::wstring> began_;
};

// Holds every decode thread with a decode of nothing, until the gate (which holds the
// decodes of no file) opens.
inline void HoldEveryThread(DecodeGate& gate) {
  for (int i = 0; i < kPictureDecodeThreads; ++i) {
    PictureDecode hold;
    hold.run = [] {};
    PostPictureDecode(std::move(hold));
  }
  ASSERT_WAIT_TRUE(int(gate.Began().size()) >= kPictureDecodeThreads, 30000);
}

inline std::function<bool(const std::wstring&)> NothingButEmpty() {
  return [](const std::wstring& path) { return path.empty(); };
}

}  // namespace decodetest
