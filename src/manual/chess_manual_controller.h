#pragma once

// The one process-wide service through which the client reaches the teacher's manual
// library on the service, and the import of PGN and SGF files into it.
//
// Request operations return at once. Each reply is handled on the API client's
// completion thread only to emit the signal of its stem, which reaches the slot of the
// same stem on the UI thread (the controller must be created there, at start-up); the
// slot updates ChessManualResourceCache and tells the views through
// ChessManualViewController. Views never connect to these signals, except the import
// dialog (SignalUpdateParsingUI, SignalStartUpload, SignalAfterAddNewResource).
//
// Import: ImportFiles (UI) queues the chosen paths; task thread 4 reads one file at a
// time with a fresh ChessManualFileReader; each file's results are handed to the UI
// thread (the application loop's task queue, in file order), where they reach the dialog
// and SlotSaveResult, which queues the good games; after the last file SignalStartUpload,
// also emitted on the UI thread, makes the dialog call UploadNext, which hands one game to
// the command store's upload. Every signal of the import is emitted on the UI thread.
// Every queued game gets exactly one SignalAfterAddNewResource, in queue order: the
// creation reply after a good upload, or a failure when the upload failed or the file
// vanished, so an import always finishes. Each such result starts the next game.

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/api_result.h"
#include "base/weak_callback.h"
#include "common/base_file_info.h"
#include "common/meta_types.h"
#include "manual/manual_file_reader.h"

// One game read and waiting to be stored.
struct ManualUploadRecord {
  int64_t parentId = 0;
  std::string path;   // UTF-8
  std::wstring title;
  std::string ext;    // the manual's "ext" text, or empty
  ChessManualParseResult game;
};

// A folder-page request sent and not yet answered.
struct PendingPageRequest {
  int64_t parentId = 0;
  int32_t page = 0;
  int32_t viewKind = 0;
};

// The first int32 argument of the commands with that code (only 40 and 52 are looked
// for; any other code finds nothing).
std::optional<int32_t> FindCommandIntArg(const ManualCommandList& commands, int code);

// The n-th (from 1) game title of a file whose base name is base: base cut to 10 UTF-16
// units (never inside a surrogate pair) when the file has one game; otherwise its first
// (10 - digits of n) units followed by n.
std::wstring ManualGameTitle(const std::wstring& base, int n, bool several);

class ChessManualController : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // Completion of a creation: (code, message, new id, UTF-8 title), on the completion
  // thread.
  using AddResourceCallback =
      std::function<void(int code, const std::wstring& message, __int64 id,
                         const std::string& title)>;
  // Reports a failed upload (code, message); the upload's success goes on as the
  // creation request of the command store.
  using UploadFailed = std::function<void(int code, const std::wstring& message)>;
  // Uploads one game's commands and, on success, creates the manual through
  // AddNewResource(1, title, folder, ..., ext, address); calls failed otherwise.
  using CommandUploader =
      std::function<void(int64_t folderId, const std::string& ext,
                         const ManualCommandList& commands, const std::wstring& title,
                         UploadFailed failed)>;
  // The system file dialog (several existing files) with caption, start folder and
  // filter; tests replace it.
  using FileChooser = std::function<QStringList(const QString& caption, const QString& folder,
                                                const QString& filter)>;
  // Reads one file and reports all its games (handed over whole, never copied); by
  // default a fresh ChessManualFileReader for the signed-in teacher's subject.
  using FileReader = std::function<void(
      const std::string& path,
      std::function<void(const std::string&, std::vector<ChessManualParseResult>)> done)>;

  static ChessManualController* GetInstance();

  ChessManualController();
  ~ChessManualController() override;

  // Seams installed at start-up (and by tests).
  void SetCommandUploader(CommandUploader uploader);
  void SetFileChooser(FileChooser chooser);
  void SetFileReader(FileReader reader);

  // Requests.
  void GetFiles(int page, int limit, int64_t folderId, int viewKind);
  void GetNonEmptyFiles(int page, int limit, int64_t folderId, int viewKind);
  void GetAllFiles();
  // kind 0 makes a folder, any other value a manual of the teacher's subject.
  void AddNewResource(int kind, const std::string& title, int64_t folderId,
                      AddResourceCallback callback = nullptr, const std::string& ext = "",
                      const std::string& resource = "");
  void DeleteResources(const std::vector<__int64>& ids);
  void MoveResources(const std::vector<__int64>& ids, int64_t targetId);
  void RenameFile(int64_t id, const std::wstring& title);

  // Import.
  void ImportFiles(int64_t folderId);
  void QueueImportFiles(const QStringList& paths, int64_t folderId);
  void UploadNext();
  bool StartUpload(const ManualUploadRecord& record);
  void StopImport();

  // State, for the dialogs and tests.
  bool IsImportRunning() const;
  size_t PendingPageCount() const { return pending_.size(); }
  size_t UploadQueueSize() const { return uploadQueue_.size(); }

 signals:
  void SignalAfterAddNewResource(bool success, __int64 id, std::wstring message,
                                 BaseFileInfo info);
  void SignalAfterDeleteResources(ApiResult result, std::vector<__int64> ids);
  void SignalAfterGetFiles(ApiResult result, int page, __int64 folderId, int viewKind);
  void SignalAfterGetAllFiles(ApiResult result);
  void SignalAfterRenameFile(ApiResult result, __int64 id, std::wstring title);
  void SignalAfterMoveFiles(ApiResult result, std::vector<__int64> ids, __int64 targetId);
  void SignalUpdateParsingUI(std::string path, std::vector<ChessManualParseResult> results);
  void SignalSaveResult(__int64 folderId, std::string path,
                        std::vector<ChessManualParseResult> results);
  void SignalStartUpload();

 private slots:
  void SlotAfterAddNewResource(bool success, __int64 id, std::wstring message,
                               BaseFileInfo info);
  void SlotAfterDeleteResources(ApiResult result, std::vector<__int64> ids);
  void SlotAfterGetFiles(ApiResult result, int page, __int64 folderId, int viewKind);
  void SlotAfterGetAllFiles(ApiResult result);
  void SlotAfterRenamFile(ApiResult result, __int64 id, std::wstring title);
  void SlotAfterMoveFiles(ApiResult result, std::vector<__int64> ids, __int64 targetId);
  void SlotSaveResult(__int64 folderId, std::string path,
                      std::vector<ChessManualParseResult> results);

 private:
  void SendFolderPage(int page, int limit, int64_t folderId, int viewKind, bool nonEmptyOnly);
  // On the import thread; `alive` is the controller's flag, taken on the UI thread.
  void RunImportQueue(int64_t folderId, const std::weak_ptr<nbase::WeakFlag>& alive);
  // On the import thread: hands the file's games to the UI thread.
  void OnFileParsed(int64_t folderId, const std::string& path,
                    std::vector<ChessManualParseResult> results,
                    const std::weak_ptr<nbase::WeakFlag>& alive);
  // Reports a queued game that will not be stored, as its creation would have.
  void ReportUploadFailure(const ManualUploadRecord& record, int code,
                           const std::wstring& message);

  std::list<PendingPageRequest> pending_;
  std::deque<std::string> fileQueue_;
  mutable std::mutex queueLock_;
  bool importRunning_ = false;
  std::deque<ManualUploadRecord> uploadQueue_;

  CommandUploader uploader_;
  FileChooser chooser_;
  FileReader reader_;
};
