#pragma once

// The hub through which the library controller, its cache and the new-item pop-up
// reach the pages and dialogs that show the library, without holding them. A view
// registers a record of callbacks under its kind and keeps the unregister closure;
// notifications call the matching, non-empty callback of every listener of a kind.
//
// UI thread only. Registrations hand out counter ids: an unregister closure called
// twice, or after the hub is gone, does nothing. Each listener gets its own copy of a
// list or message argument. Callbacks should be weak callbacks of their view.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "common/base_file_info.h"
#include "common/meta_types.h"

// The kind of a listening view; list requests carry it.
enum ChessManualViewKind : int {
  kManualViewLibraryPage = 0,
  kManualViewMoveDialog = 1,
  kManualViewLoadDialog = 2,
  kManualViewSaveDialog = 3,
};

// The kind of item the new-item pop-up asks for.
enum ChessCreateType : int {
  kChessCreateFolder = 0,
  kChessCreateManual = 1,
};

struct ChessManualViewListener {
  std::function<void(int64_t parentId, int createType)> new_resource_request;
  std::function<void(std::vector<BaseFileInfo> files)> files_loaded;
  std::function<void(int code, std::wstring message)> request_failed;
  std::function<void(std::vector<__int64> ids)> resources_deleted;
  std::function<void()> cleared;  // never called by the hub
  std::function<void(int64_t folderId)> open_folder;
  // next is -1 when the folder has no further page.
  std::function<void(int64_t folderId, int next)> next_page;
  std::function<void(int total, int64_t folderId)> chess_total;
  std::function<void(int64_t id)> title_changed;
};

class ChessManualViewController : public nbase::SupportWeakCallback {
 public:
  using Unregister = std::function<void()>;

  static ChessManualViewController* GetInstance();

  ChessManualViewController();
  ~ChessManualViewController() override;
  ChessManualViewController(const ChessManualViewController&) = delete;
  ChessManualViewController& operator=(const ChessManualViewController&) = delete;

  Unregister AddLibraryPageListener(const ChessManualViewListener& listener);
  Unregister AddMoveDialogListener(const ChessManualViewListener& listener);
  Unregister AddLoadDialogListener(const ChessManualViewListener& listener);
  Unregister AddSaveDialogListener(const ChessManualViewListener& listener);

  // Library page only.
  void NotifyNewResourceRequest(int64_t parentId, int createType);
  // The given kind; a kind outside 0..3 reaches nobody.
  void NotifyFilesLoaded(const std::vector<BaseFileInfo>& files, int kind);
  void NotifyNextPage(int64_t folderId, int next, int kind);
  // Library page only.
  void NotifyRequestFailed(int code, const std::wstring& message);
  void NotifyResourcesDeleted(const std::vector<__int64>& ids);
  void NotifyOpenFolder(int64_t folderId);
  // Library page, and only when kind is 0.
  void NotifyChessTotal(int total, int64_t folderId, int kind);
  void NotifyTitleChanged(int64_t id);

  // Listeners registered under a kind (for tests and diagnostics).
  size_t ListenerCount(int kind) const;

 private:
  using Registry = std::map<int, ChessManualViewListener>;

  Unregister Add(int kind, const ChessManualViewListener& listener);
  Registry* RegistryOf(int kind);

  template <typename Member, typename... Args>
  void Notify(int kind, Member member, const Args&... args);

  Registry registries_[4];
  int nextId_ = 1;
};
