#pragma once

#include <atomic>

// Clears the IM SDK's folder "NIM" and the files folder "files" when the client exits,
// if the user asked for it. Start-up's exit path calls ClearRequestedFolders after the
// event loop ends; the process-wide instance also runs it when it is destroyed.
class CacheCleaner {
 public:
  enum Request { kClearNimFolder = 0, kClearFilesFolder = 1 };

  CacheCleaner() = default;
  ~CacheCleaner();
  CacheCleaner(const CacheCleaner&) = delete;
  CacheCleaner& operator=(const CacheCleaner&) = delete;

  // The process-wide instance, created on first use.
  static CacheCleaner& GetInstance();

  // Sets request 0 (the "NIM" folder) or 1 (the "files" folder); other numbers are ignored.
  void SetClearRequest(int request, bool on);

  // Clears each requested folder, "NIM" first, and resets its request.
  void ClearRequestedFolders();

 private:
  std::atomic<bool> clear_nim_{false};
  std::atomic<bool> clear_files_{false};
};
