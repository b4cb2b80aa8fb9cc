#pragma once

// Puts a recording sound backend under every nim_comp::Ring made while it lives. The
// recorder sees what the output was asked to do ("create", "open <file name>", "play",
// "stop", "close", "seek") and can end the current sound as the output would.

#include <QFileInfo>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nim/manager/ring.h"

class RingRecorder {
 public:
  struct Shared {
    std::vector<std::string> events;
    std::vector<QString> paths;  // every path opened
    nim_comp::SoundBackend* last = nullptr;
    int create_error = nim_comp::kSoundOk;
  };

  RingRecorder() : shared_(std::make_shared<Shared>()) {
    auto shared = shared_;
    nim_comp::Ring::SetBackendFactoryForTesting(
        [shared] { return std::make_unique<Backend>(shared); });
  }
  ~RingRecorder() { nim_comp::Ring::SetBackendFactoryForTesting(nullptr); }

  // The next outputs cannot be made (no sound device).
  void FailCreate(int error) { shared_->create_error = error; }

  const std::vector<std::string>& events() const { return shared_->events; }
  const std::vector<QString>& paths() const { return shared_->paths; }
  // The ring types of the files opened, in order.
  std::vector<int> types() const {
    std::vector<int> out;
    for (const QString& path : shared_->paths) {
      const std::wstring name = QFileInfo(path).fileName().toStdWString();
      for (size_t i = 0; i < nim_comp::kRingFiles.size(); ++i)
        if (nim_comp::kRingFiles[i] == name) out.push_back(static_cast<int>(i));
    }
    return out;
  }
  void Clear() {
    shared_->events.clear();
    shared_->paths.clear();
  }
  // The current sound of the last output made comes to its end.
  void EndSound() {
    if (shared_->last) static_cast<Backend*>(shared_->last)->End();
  }

 private:
  class Backend : public nim_comp::SoundBackend {
   public:
    explicit Backend(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
      shared_->last = this;
    }
    ~Backend() override {
      if (shared_->last == this) shared_->last = nullptr;
    }
    int Create(QObject*) override {
      shared_->events.push_back("create");
      return shared_->create_error;
    }
    // Like the real output, a path that names no sound file (the folder) fails.
    int Open(const QString& path) override {
      shared_->paths.push_back(path);
      if (path.endsWith('/')) return nim_comp::kSoundNoFile;
      open_ = true;
      shared_->events.push_back("open " + QFileInfo(path).fileName().toStdString());
      return nim_comp::kSoundOk;
    }
    void Play() override { shared_->events.push_back("play"); }
    void Stop() override { shared_->events.push_back("stop"); }
    void Close() override {
      open_ = false;
      shared_->events.push_back("close");
    }
    bool CanPlay() override { return open_; }
    void SeekToStart() override { shared_->events.push_back("seek"); }
    void End() { NotifyEnded(); }

   private:
    std::shared_ptr<Shared> shared_;
    bool open_ = false;
  };

  std::shared_ptr<Shared> shared_;
};
