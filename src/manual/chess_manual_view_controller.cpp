/*
 * Delivers notices to registered views synchronously, through four registries picked by a kind
 * from 0 to 3. Registering stores a copy of a listener under a fresh id and returns a closure that
 * removes it. Each public notify method names one callback field and passes it to the Notify
 * template, which runs it for the listeners of one kind. Some notices go to the kind the caller
 * names, the rest to the library page alone.
 */
#include "manual/chess_manual_view_controller.h"

ChessManualViewController* ChessManualViewController::GetInstance() {
  static ChessManualViewController hub;
  return &hub;
}

ChessManualViewController::ChessManualViewController() = default;

// Released in the body, before registries_ is destroyed, so a closure run later cannot reach a
// dead registry.
ChessManualViewController::~ChessManualViewController() { ReleaseWeakFlag(); }

// Null for a kind out of range, which makes Notify do nothing.
ChessManualViewController::Registry* ChessManualViewController::RegistryOf(int kind) {
  if (kind < 0 || kind > 3) return nullptr;
  return &registries_[kind];
}

// kind indexes registries_ unchecked, so it must be 0 to 3. One counter serves all four registries
// and ids are not reused, so a repeated unregister cannot remove a newer listener.
ChessManualViewController::Unregister ChessManualViewController::Add(
    int kind, const ChessManualViewListener& listener) {
  const int id = nextId_++;
  registries_[kind].emplace(id, listener);
  // Bound to the hub's flag: after the hub is gone the closure does nothing; a second
  // call finds the id erased.
  return ToWeakCallback([this, kind, id] { registries_[kind].erase(id); });
}

ChessManualViewController::Unregister ChessManualViewController::AddLibraryPageListener(
    const ChessManualViewListener& listener) {
  return Add(kManualViewLibraryPage, listener);
}
ChessManualViewController::Unregister ChessManualViewController::AddMoveDialogListener(
    const ChessManualViewListener& listener) {
  return Add(kManualViewMoveDialog, listener);
}
ChessManualViewController::Unregister ChessManualViewController::AddLoadDialogListener(
    const ChessManualViewListener& listener) {
  return Add(kManualViewLoadDialog, listener);
}
ChessManualViewController::Unregister ChessManualViewController::AddSaveDialogListener(
    const ChessManualViewListener& listener) {
  return Add(kManualViewSaveDialog, listener);
}

size_t ChessManualViewController::ListenerCount(int kind) const {
  if (kind < 0 || kind > 3) return 0;
  return registries_[kind].size();
}

// With ids 1, 2 and 3, if listener 1 unregisters 2 and adds 4, then 1 and 3 are called and 4 waits
// for the next notice.
template <typename Member, typename... Args>
void ChessManualViewController::Notify(int kind, Member member, const Args&... args) {
  Registry* registry = RegistryOf(kind);
  if (!registry) return;
  // A listener may register or unregister from inside its callback (a dialog that
  // closes on a page): walk the ids as they stood, skipping those gone meanwhile, and
  // call a copy of each callback. Each listener gets its own copies of the arguments.
  std::vector<int> ids;
  ids.reserve(registry->size());
  for (const auto& entry : *registry) ids.push_back(entry.first);
  for (int id : ids) {
    auto it = registry->find(id);
    if (it == registry->end()) continue;
    // Without the copy, a listener that unregisters itself would destroy the callback while it is
    // running. Unset callbacks are skipped.
    const auto callback = it->second.*member;
    if (callback) callback(args...);
  }
}

void ChessManualViewController::NotifyNewResourceRequest(int64_t parentId, int createType) {
  Notify(kManualViewLibraryPage, &ChessManualViewListener::new_resource_request, parentId,
         createType);
}

void ChessManualViewController::NotifyFilesLoaded(const std::vector<BaseFileInfo>& files,
                                                  int kind) {
  Notify(kind, &ChessManualViewListener::files_loaded, files);
}

void ChessManualViewController::NotifyNextPage(int64_t folderId, int next, int kind) {
  Notify(kind, &ChessManualViewListener::next_page, folderId, next);
}

void ChessManualViewController::NotifyRequestFailed(int code, const std::wstring& message) {
  Notify(kManualViewLibraryPage, &ChessManualViewListener::request_failed, code, message);
}

// The cache calls this once the records are erased, so a listener can no longer look these ids up
// there.
void ChessManualViewController::NotifyResourcesDeleted(const std::vector<__int64>& ids) {
  Notify(kManualViewLibraryPage, &ChessManualViewListener::resources_deleted, ids);
}

void ChessManualViewController::NotifyOpenFolder(int64_t folderId) {
  Notify(kManualViewLibraryPage, &ChessManualViewListener::open_folder, folderId);
}

// A total given with another kind is dropped and reaches no listener.
void ChessManualViewController::NotifyChessTotal(int total, int64_t folderId, int kind) {
  if (kind != kManualViewLibraryPage) return;
  Notify(kManualViewLibraryPage, &ChessManualViewListener::chess_total, total, folderId);
}

void ChessManualViewController::NotifyTitleChanged(int64_t id) {
  Notify(kManualViewLibraryPage, &ChessManualViewListener::title_changed, id);
}
