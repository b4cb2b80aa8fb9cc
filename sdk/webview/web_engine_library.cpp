/*
 * Finds the web-engine library on disk, opens it and checks that it fits the program. Open takes
 * the path from Locate and keeps an accepted library in one shared State, so later calls return
 * the same pointer without searching. A failure is not stored: its reason goes out through error
 * and the next call starts over. The state has no lock, so calls must stay on one thread.
 */
#include "sdk/webview/web_engine_library.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>

#include "sdk/common/own_library.h"

namespace {

struct State {
  QString testPath;
  bool testPathSet = false;
  const KmvWebPageLibrary* library = nullptr;
};

State& GetState() {
  static State state;
  return state;
}

// Sets the message and returns the empty path that stands for not found, so Locate can do both in
// one statement; Open uses only the message.
QString Fail(QString* error, const QString& reason) {
  if (error) *error = reason;
  return QString();
}

}  // namespace

QString WebEngineLibrary::Locate(QString* error) {
  const State& state = GetState();
  const QString file = QString::fromLatin1(kKmvWebPageLibraryFile);
  if (state.testPathSet) {
    if (QFileInfo(state.testPath).isFile()) return state.testPath;
    return Fail(error, QString("the web engine library %1 does not exist").arg(state.testPath));
  }
  QStringList looked;
  for (const std::string& candidate : kmv_sdk::OwnLibraryCandidates(kKmvWebPageLibraryFile)) {
    const QString path = QString::fromStdString(candidate);
    if (path == file) continue;  // the bare name: only real folders count here
    if (QFileInfo(path).isFile()) return path;
    looked << QFileInfo(path).path();
  }
  // Names just the first folder tried, or "unknown folder" when the bare name was the only
  // candidate.
  return Fail(error, QString("the web engine library %1 is neither beside the program (%2) "
                             "nor in the loader's folders")
                         .arg(file, looked.value(0, QStringLiteral("unknown folder"))));
}

const KmvWebPageLibrary* WebEngineLibrary::Open(QString* error) {
  State& state = GetState();
  if (state.library) return state.library;
  const QString path = Locate(error);
  if (path.isEmpty()) return nullptr;
  // Never closed, not even when refused below: what it loaded (Qt WebEngine) keeps
  // threads, a helper process and Qt's exit routines for the whole run.
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read and may return null, so it is called once and the path
    // stands in.
    const char* why = dlerror();
    Fail(error, QString("cannot load the web engine library: %1")
                    .arg(why ? QString::fromLocal8Bit(why) : path));
    return nullptr;
  }
  auto entry = reinterpret_cast<KmvWebPageLibraryEntry>(dlsym(handle, kKmvWebPageLibraryEntry));
  // A missing symbol and an entry that returns null end in the same refusal.
  const KmvWebPageLibrary* library = entry ? entry() : nullptr;
  if (!library) {
    Fail(error, QString("%1 is not the web engine library (no %2)")
                    .arg(path, QString::fromLatin1(kKmvWebPageLibraryEntry)));
    return nullptr;
  }
  // The version first: it is the one field whose place every version keeps.
  if (library->version != kKmvWebPageLibraryVersion || !library->createPage) {
    Fail(error, QString("the web engine library %1 is version %2, the program needs %3")
                    .arg(path)
                    .arg(library->version)
                    .arg(kKmvWebPageLibraryVersion));
    return nullptr;
  }
  // Stored only after every check, so the early return above cannot hand out a refused library.
  state.library = library;
  return library;
}

void WebEngineLibrary::SetPathForTesting(const QString& path) {
  State& state = GetState();
  state.testPath = path;
  state.testPathSet = !path.isEmpty();
  // Without this the next Open would return the old library and ignore the new path.
  state.library = nullptr;
}
