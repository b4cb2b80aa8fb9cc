#include "manual/chess_manual_controller.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/q_thread_manager.h"
#include "base/base_thread_manager.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/log.h"
#include "login/login_user_info.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/manual_resource.h"
#include "manual/manual_shell_hooks.h"
#include "ui/file_dialog_folder.h"
#include "ui/s_toast.h"

namespace {

// More files than this in one import are refused.
constexpr int kMaxImportFiles = 200;
// Pending page entries whose reply never came are dropped beyond this many (oldest
// first), so a service that stops answering cannot grow the list without bound.
constexpr size_t kMaxPendingPages = 256;

const wchar_t kTooManyFiles[] = L"上传文件过多~";
const wchar_t kFileVanished[] = L"文件内容不存在";
const wchar_t kUploadFailed[] = L"棋谱上传失败";
const wchar_t kNoReader[] = L"文件格式不支持";

int32_t SubjectId() { return LoginUserInfo::GetInstance()->subjectId; }

// The import dialog opens in his documents, then where he last took game records from.
FileDialogFolder& ImportFolder() {
  static FileDialogFolder folder({QStandardPaths::DocumentsLocation});
  return folder;
}

QStringList DefaultChooser(const QString& caption, const QString& folder,
                           const QString& filter) {
  return QFileDialog::getOpenFileNames(nullptr, caption, folder, filter);
}

// The base name (file name up to its first dot) cut to at most `units` UTF-16 code
// units, never between the two halves of a surrogate pair.
QString CutUnits(const QString& text, int units) {
  if (text.size() <= units) return text;
  int n = units;
  if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n);
}

}  // namespace

std::optional<int32_t> FindCommandIntArg(const ManualCommandList& commands, int code) {
  if (code != 40 && code != 52) return std::nullopt;
  for (const auto& command : commands) {
    if (command.code != code) continue;
    for (const ManualCommandArg& arg : command.args)
      if (arg.type == 0) return arg.value;
  }
  return std::nullopt;
}

std::wstring ManualGameTitle(const std::wstring& base, int n, bool several) {
  const QString shortName = CutUnits(QString::fromStdWString(base), 10);
  if (!several) return shortName.toStdWString();
  const QString number = QString::number(n);
  return (CutUnits(shortName, 10 - number.size()) + number).toStdWString();
}

ChessManualController* ChessManualController::GetInstance() {
  static ChessManualController controller;
  return &controller;
}

static void DefaultReader(
    const std::string& path,
    std::function<void(const std::string&, std::vector<ChessManualParseResult>)> done) {
  ChessManualFileReader reader(SubjectId());
  reader.ReadFile(path, [&done](std::string readPath,
                                std::vector<ChessManualParseResult> results) {
    done(readPath, std::move(results));
  });
}

ChessManualController::ChessManualController()
    : chooser_(DefaultChooser), reader_(DefaultReader) {
  connect(this, &ChessManualController::SignalAfterAddNewResource, this,
          &ChessManualController::SlotAfterAddNewResource);
  connect(this, &ChessManualController::SignalAfterDeleteResources, this,
          &ChessManualController::SlotAfterDeleteResources);
  connect(this, &ChessManualController::SignalAfterGetFiles, this,
          &ChessManualController::SlotAfterGetFiles);
  connect(this, &ChessManualController::SignalAfterGetAllFiles, this,
          &ChessManualController::SlotAfterGetAllFiles);
  connect(this, &ChessManualController::SignalAfterRenameFile, this,
          &ChessManualController::SlotAfterRenamFile);
  connect(this, &ChessManualController::SignalAfterMoveFiles, this,
          &ChessManualController::SlotAfterMoveFiles);
  connect(this, &ChessManualController::SignalSaveResult, this,
          &ChessManualController::SlotSaveResult);
}

ChessManualController::~ChessManualController() { ReleaseWeakFlag(); }

void ChessManualController::SetCommandUploader(CommandUploader uploader) {
  uploader_ = std::move(uploader);
}
void ChessManualController::SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
void ChessManualController::SetFileReader(FileReader reader) { reader_ = std::move(reader); }

// ---- requests ----

void ChessManualController::GetFiles(int page, int limit, int64_t folderId, int viewKind) {
  // The asking view shows what the cache already knows of the folder at once.
  ChessManualResourceCache* cache = ChessManualResourceCache::GetInstance();
  std::vector<BaseFileInfo> cached;
  for (int64_t id : cache->GetChildren(folderId)) cached.push_back(cache->GetResourceInfo(id));
  ChessManualViewController::GetInstance()->NotifyFilesLoaded(cached, viewKind);
  SendFolderPage(page, limit, folderId, viewKind, false);
}

void ChessManualController::GetNonEmptyFiles(int page, int limit, int64_t folderId,
                                             int viewKind) {
  SendFolderPage(page, limit, folderId, viewKind, true);
}

void ChessManualController::SendFolderPage(int page, int limit, int64_t folderId, int viewKind,
                                           bool nonEmptyOnly) {
  if (pending_.size() >= kMaxPendingPages) pending_.pop_front();
  pending_.push_back({folderId, page, viewKind});
  ApiCaller caller;
  caller.AsyncGet(PATH_USER_RESOURCES, BuildFolderPageQuery(page, limit, folderId, nonEmptyOnly),
                  ToWeakCallback([this, page, folderId, viewKind](ApiResult result) {
                    emit SignalAfterGetFiles(result, page, folderId, viewKind);
                  }),
                  false);
}

void ChessManualController::GetAllFiles() {
  ApiCaller caller;
  caller.AsyncGet(PATH_USER_RESOURCES, ApiParams(),
                  ToWeakCallback([this](ApiResult result) { emit SignalAfterGetAllFiles(result); }),
                  false);
}

void ChessManualController::AddNewResource(int kind, const std::string& title, int64_t folderId,
                                           AddResourceCallback callback, const std::string& ext,
                                           const std::string& resource) {
  const int32_t resType = kind == 0 ? kManualResFolder : ManualResTypeForSubject(SubjectId());
  const std::string body = BuildAddResourceBody(resType, title, folderId, ext, resource);
  const BaseFileInfo record = MakeNewResourceRecord(resType, title, folderId, ext, resource);
  // The caller's callback runs on the completion thread, where the reply arrives; the
  // signal is emitted on the UI thread, where the controller lives and is checked alive
  // (checked on the completion thread, it could go between the check and the emit).
  auto announce = ToWeakCallback([this, record](bool ok, __int64 id, std::wstring message) {
    emit SignalAfterAddNewResource(ok, id, message, record);
  });
  ApiCaller caller;
  caller.AsyncPostJson(
      PATH_USER_RESOURCES, body,
      [announce, callback, title](ApiResult result) {
        const int code = result.GetCode();
        const std::wstring message = UTF8ToUTF16(result.GetMsg());
        const __int64 id = code == 0 ? json_util::ToInt64(result.GetData()) : 0;
        if (callback) callback(code, message, id, title);
        announce(result.IsSuccess(), id, message);
      },
      false);
}

void ChessManualController::DeleteResources(const std::vector<__int64>& ids) {
  ApiCaller caller;
  caller.AsyncDeleteJson(PATH_USER_RESOURCES, BuildDeleteResourcesBody(ids),
                         ToWeakCallback([this, ids](ApiResult result) {
                           emit SignalAfterDeleteResources(result, ids);
                         }),
                         false);
}

void ChessManualController::MoveResources(const std::vector<__int64>& ids, int64_t targetId) {
  ApiCaller caller;
  caller.AsyncPutJson(PATH_USER_RESOURCES, BuildMoveResourcesBody(ids, targetId),
                      ToWeakCallback([this, ids, targetId](ApiResult result) {
                        emit SignalAfterMoveFiles(result, ids, targetId);
                      }),
                      false);
}

void ChessManualController::RenameFile(int64_t id, const std::wstring& title) {
  ApiCaller caller;
  caller.AsyncPutJson(PATH_USER_RESOURCES, BuildRenameResourceBody(id, UTF16ToUTF8(title)),
                      ToWeakCallback([this, id, title](ApiResult result) {
                        emit SignalAfterRenameFile(result, id, title);
                      }),
                      false);
}

// ---- replies, on the UI thread ----

void ChessManualController::SlotAfterGetFiles(ApiResult result, int page, __int64 folderId,
                                              int viewKind) {
  ChessManualResourceCache* cache = ChessManualResourceCache::GetInstance();
  ChessManualViewController* hub = ChessManualViewController::GetInstance();
  const std::vector<BaseFileInfo> records = cache->AfterGetFiles(result);
  hub->NotifyChessTotal(cache->GetChessTotal(), folderId, kManualViewLibraryPage);
  const int next = records.empty() ? -1 : page + 1;
  // Take the served entries out first: a listener may ask for the next page at once.
  std::vector<PendingPageRequest> served;
  // The load dialog's pages leave empty manuals out: its entries and the others' never
  // serve each other, though they name the same folder and page.
  const bool nonEmptyReply = viewKind == kManualViewLoadDialog;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->parentId == folderId && it->page == page &&
        (it->viewKind == kManualViewLoadDialog) == nonEmptyReply) {
      served.push_back(*it);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Each served view hears of its own next page (the reply's own kind would leave a
  // second asker of the same page without one).
  for (const PendingPageRequest& entry : served) {
    hub->NotifyFilesLoaded(records, entry.viewKind);
    hub->NotifyNextPage(folderId, next, entry.viewKind);
  }
}

void ChessManualController::SlotAfterGetAllFiles(ApiResult result) {
  const ManualShellHooks& hooks = GetManualShellHooks();
  if (hooks.show_loading) hooks.show_loading(false);
  ChessManualResourceCache* cache = ChessManualResourceCache::GetInstance();
  cache->AfterGetFiles(result);
  ChessManualViewController::GetInstance()->NotifyChessTotal(cache->GetChessTotal(), 0,
                                                             kManualViewLibraryPage);
}

void ChessManualController::SlotAfterAddNewResource(bool success, __int64 id,
                                                    std::wstring message, BaseFileInfo info) {
  // Any finished creation lets the next waiting imported game go.
  UploadNext();
  if (success) {
    info.id = id;
    ChessManualResourceCache* cache = ChessManualResourceCache::GetInstance();
    cache->AfterAddNewResource(info);
    ChessManualViewController::GetInstance()->NotifyChessTotal(cache->GetChessTotal(),
                                                               info.parentId,
                                                               kManualViewLibraryPage);
  } else {
    ShowToast(message, 3);
  }
}

void ChessManualController::SlotAfterDeleteResources(ApiResult result,
                                                     std::vector<__int64> ids) {
  ChessManualResourceCache* cache = ChessManualResourceCache::GetInstance();
  const BaseFileInfo first = ids.empty() ? BaseFileInfo() : cache->GetResourceInfo(ids.front());
  cache->AfterDeleteResources(result, ids);
  if (first.parentId == 0)
    ChessManualViewController::GetInstance()->NotifyChessTotal(cache->GetChessTotal(), 0,
                                                               kManualViewLibraryPage);
}

void ChessManualController::SlotAfterMoveFiles(ApiResult result, std::vector<__int64> ids,
                                               __int64 targetId) {
  ChessManualResourceCache::GetInstance()->AfterMoveFiles(result, ids, targetId);
  ChessManualViewController* hub = ChessManualViewController::GetInstance();
  hub->NotifyNextPage(0, 0, kManualViewLibraryPage);
  hub->NotifyOpenFolder(0);
}

void ChessManualController::SlotAfterRenamFile(ApiResult result, __int64 id,
                                               std::wstring title) {
  ChessManualResourceCache::GetInstance()->AfterRenameFile(result, id, title);
  ChessManualViewController::GetInstance()->NotifyTitleChanged(id);
}

// ---- import ----

bool ChessManualController::IsImportRunning() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return importRunning_;
}

void ChessManualController::ImportFiles(int64_t folderId) {
  if (IsImportRunning()) return;
  QStringList paths;
  const int32_t subject = SubjectId();
  if ((subject == kSubjectChess || subject == kSubjectGo) && chooser_) {
    paths = chooser_(QString::fromUtf8("请选择棋谱文件"), ImportFolder().Start(),
                     subject == kSubjectChess ? QStringLiteral("Files(*.pgn)")
                                              : QStringLiteral("Files(*.sgf)"));
    if (!paths.isEmpty()) ImportFolder().Remember(paths.front());
  }
  // Games still waiting from an earlier import are dropped, whatever was chosen.
  uploadQueue_.clear();
  if (paths.size() > kMaxImportFiles) {
    ShowToast(kTooManyFiles, 3);
    return;
  }
  if (paths.isEmpty()) return;
  const ManualShellHooks& hooks = GetManualShellHooks();
  if (hooks.main_window && hooks.main_window() && hooks.make_import_dialog) {
    if (QWidget* dialog = hooks.make_import_dialog(folderId, paths.size())) {
      dialog->show();
      if (hooks.show_shadow_form) hooks.show_shadow_form(dialog);
    }
  }
  QueueImportFiles(paths, folderId);
}

void ChessManualController::QueueImportFiles(const QStringList& paths, int64_t folderId) {
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    for (const QString& path : paths) fileQueue_.push_back(path.toStdString());
    if (!importRunning_) {
      importRunning_ = true;
      start = true;
    }
  }
  if (!start) return;
  // The worker runs on task thread 4; it must not be a weak callback of this QObject,
  // which would carry it to the UI thread. The controller outlives the task threads
  // (they stop in the exit sequence); the flag check covers a test's own instance.
  const std::weak_ptr<nbase::WeakFlag> alive = GetWeakFlag();
  const bool posted = PostTask(kThreadMoreTaskHelper, [this, alive, folderId] {
    if (!alive.expired()) RunImportQueue(folderId, alive);
  });
  if (!posted) {
    LOG_ERR(L"ChessManualController::QueueImportFiles: no import thread");
    std::lock_guard<std::mutex> lock(queueLock_);
    importRunning_ = false;
    fileQueue_.clear();
  }
}

void ChessManualController::RunImportQueue(int64_t folderId,
                                           const std::weak_ptr<nbase::WeakFlag>& alive) {
  for (;;) {
    std::string path;
    {
      std::lock_guard<std::mutex> lock(queueLock_);
      if (!importRunning_ || fileQueue_.empty()) break;
      path = fileQueue_.front();
      fileQueue_.pop_front();
    }
    auto done = [this, folderId, &alive](const std::string& readPath,
                                         std::vector<ChessManualParseResult> results) {
      OnFileParsed(folderId, readPath, std::move(results), alive);
    };
    if (reader_) {
      reader_(path, done);
    } else {
      ChessManualParseResult failed;
      failed.message = kNoReader;
      done(path, {failed});
    }
  }
  bool wasRunning;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    wasRunning = importRunning_;
    importRunning_ = false;
  }
  if (!wasRunning) return;
  // Behind the files' results in the same queue, so the uploads start after the last one.
  nbase::internal::PostToAppLoop([this, alive] {
    if (!alive.expired()) emit SignalStartUpload();
  });
}

void ChessManualController::OnFileParsed(int64_t folderId, const std::string& path,
                                         std::vector<ChessManualParseResult> results,
                                         const std::weak_ptr<nbase::WeakFlag>& alive) {
  // The games go over whole (a shared holder: the task must be copyable) and the signals
  // are emitted on the UI thread, where the controller is checked alive.
  auto games = std::make_shared<const std::vector<ChessManualParseResult>>(std::move(results));
  nbase::internal::PostToAppLoop([this, alive, folderId, path, games] {
    if (alive.expired()) return;
    emit SignalUpdateParsingUI(path, *games);
    emit SignalSaveResult(folderId, path, *games);
  });
}

void ChessManualController::SlotSaveResult(__int64 folderId, std::string path,
                                           std::vector<ChessManualParseResult> results) {
  // A file that vanished since it was read still has its games queued: each then fails
  // at its turn to upload, so the import dialog hears of every good game exactly once.
  const QFileInfo file(QString::fromStdString(path));
  const std::wstring base = file.baseName().toStdWString();
  const bool several = results.size() > 1;
  const int32_t subject = SubjectId();
  const int32_t eduType = subject == kSubjectGo ? kChessEduTeaching : kChessEduPlaying;
  const std::string suffix = file.suffix().toStdString();
  // Games are numbered by their position among all results of the file, as the import
  // dialog numbers them.
  for (size_t i = 0; i < results.size(); ++i) {
    const ChessManualParseResult& game = results[i];
    if (!game.ok) continue;
    ManualUploadRecord record;
    record.parentId = folderId;
    record.path = path;
    record.title = ManualGameTitle(base, static_cast<int>(i) + 1, several);
    if (!game.commands.empty()) {
      ManualExtFields ext;
      ext.version = kManualImportVersion;
      ext.chessEduType = eduType;
      ext.filenameExtension = suffix;
      ext.roadType = FindCommandIntArg(game.commands, 52);
      if (subject == kSubjectChess) ext.firstPlayer = 0;
      record.ext = BuildManualExt(ext);
    }
    record.game = game;
    uploadQueue_.push_back(std::move(record));
  }
}

void ChessManualController::UploadNext() {
  while (!uploadQueue_.empty()) {
    ManualUploadRecord record = uploadQueue_.front();
    uploadQueue_.pop_front();
    if (StartUpload(record)) break;
  }
}

bool ChessManualController::StartUpload(const ManualUploadRecord& record) {
  if (!record.game.ok) return false;
  if (!QFileInfo::exists(QString::fromStdString(record.path))) {
    ReportUploadFailure(record, -1, kFileVanished);
    return true;
  }
  if (!uploader_) {
    ReportUploadFailure(record, -1, kUploadFailed);
    return true;
  }
  uploader_(record.parentId, record.ext, record.game.commands, record.title,
            [this, alive = std::weak_ptr<nbase::WeakFlag>(GetWeakFlag()), record](
                int code, const std::wstring& message) {
              // Any thread: the queued hop lands on the UI thread, where the controller
              // is checked alive before it is used.
              nbase::internal::PostToAppLoop([this, alive, record, code, message] {
                if (alive.expired()) return;
                ReportUploadFailure(record, code,
                                    message.empty() ? std::wstring(kUploadFailed) : message);
              });
            });
  return true;
}

void ChessManualController::ReportUploadFailure(const ManualUploadRecord& record, int code,
                                                const std::wstring& message) {
  LOG_WAR(L"ChessManualController: game not stored, code {0}") << code;
  const int32_t resType = ManualResTypeForSubject(SubjectId());
  const BaseFileInfo info =
      MakeNewResourceRecord(resType, UTF16ToUTF8(record.title), record.parentId, record.ext);
  // Queued, as a creation reply would arrive: its slot starts the next game, and a long
  // run of failing games does not recurse.
  QMetaObject::invokeMethod(
      this, [this, message, info] { emit SignalAfterAddNewResource(false, 0, message, info); },
      Qt::QueuedConnection);
}

void ChessManualController::StopImport() {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    importRunning_ = false;
    fileQueue_.clear();
  }
  uploadQueue_.clear();
}
