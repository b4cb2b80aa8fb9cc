/*
 * Builds two pictures of the manual library from made-up records, without a server. The records go
 * into the shared resource cache first, then the library page and the move dialog are made on top
 * of them, and an event loop waits until the requests they start have ended. The two finished
 * windows are handed back unshown, and SaveManualGallery later grabs each into its own PNG file.
 */
#include "tools/gallery/gallery_manual.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "api/api_meta_types.h"
#include "api/api_settings.h"
#include "common/meta_types.h"
#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/manual_resource.h"
#include "manual/ui/base_file_form.h"
#include "manual/ui/chess_manual_select_move_form_ex.h"
#include "manual/ui/main_chess_manual_form.h"
#include "ui/s_toast.h"

namespace {

BaseFileInfo Record(int64_t id, int64_t parent, int resType, const wchar_t* title, int64_t time,
                    int eduType = 0, const char* extension = "") {
  BaseFileInfo info;
  info.id = id;
  info.parentId = parent;
  info.resType = resType;
  info.title = title;
  info.gmtUpdate = time;
  info.chess_edu_type = eduType;
  info.chess_filename_extension = extension;
  info.version = resType == kManualResFolder ? 0 : 13;
  return info;
}

// Folders 101 to 104 and the eight manuals 201 to 208 lie at the root, and 301 to 303 lie inside
// folder 101. Update times fall from record to record within each parent, so the list is already
// newest first.
std::vector<BaseFileInfo> SampleLibrary() {
  return {
      Record(101, 0, 0, L"开局练习", 90),       Record(102, 0, 0, L"残局精选", 80),
      Record(103, 0, 0, L"定式大全", 70),       Record(104, 0, 0, L"死活题", 60),
      Record(201, 0, 2, L"星位定式", 59, 0),    Record(202, 0, 2, L"小目定式", 58, 1),
      Record(203, 0, 2, L"名局赏析", 57, 0, "sgf"), Record(204, 0, 2, L"第一课 吃子", 56, 0),
      Record(205, 0, 2, L"官子练习", 55, 1),    Record(206, 0, 2, L"让子棋", 54, 0, "sgf"),
      Record(207, 0, 2, L"布局要点", 53, 0),    Record(208, 0, 2, L"打劫", 52, 1),
      Record(301, 101, 0, L"中国流", 40),       Record(302, 101, 0, L"小林流", 39),
      Record(303, 101, 0, L"三连星", 38),
  };
}

// A backdrop like the main window under its shadow overlay.
QWidget* Dimmed(QWidget* content, QSize size) {
  auto* backdrop = new QFrame;
  // The object name limits the grey background to this frame. A plain QFrame rule would also reach
  // frames inside the content.
  backdrop->setObjectName("gallery_dim");
  backdrop->setStyleSheet("QFrame#gallery_dim{background:#6B6B6B;}");
  backdrop->setFixedSize(size);
  auto* layout = new QHBoxLayout(backdrop);
  // The layout makes the content a child of the backdrop, and the centre alignment keeps it at its
  // own size instead of stretching it.
  layout->addWidget(content, 0, Qt::AlignCenter);
  return backdrop;
}

}  // namespace

ManualGallery BuildManualGallery() {
  RegisterMetaTypes();
  RegisterApiMetaTypes();
  // Nothing answers there: each request fails at once.
  InitApiSettings();
  // The address must be set before the form and the dialog are made, since their requests go
  // there.
  SetApiBaseUrl("https://127.0.0.1");
  SetApiPort(1);

  auto* cache = ChessManualResourceCache::GetInstance();
  const std::vector<BaseFileInfo> library = SampleLibrary();
  // The cache gets all fifteen records, while the form below is given just the twelve whose parent
  // is 0.
  for (const BaseFileInfo& info : library) cache->PutResource(info);

  ManualGallery gallery;
  auto* page_window = new QFrame;
  page_window->setObjectName("gallery_page");
  page_window->setStyleSheet("QFrame#gallery_page{background:#EAEAEA;}");
  auto* page_layout = new QVBoxLayout(page_window);
  page_layout->setContentsMargins(12, 12, 12, 12);
  auto* form = new MainChessManualForm();
  page_layout->addWidget(form);
  std::vector<BaseFileInfo> root;
  for (const BaseFileInfo& info : library)
    if (info.parentId == 0) root.push_back(info);
  form->AppendFiles(root);
  // Tile 201 exists only once AppendFiles has run with a root record of that id. The move dialog
  // below is given the same manual.
  form->tile(201)->ShowSelectedStyle();
  page_window->setFixedSize(832, 644);
  gallery.page = page_window;

  auto* move = new ChessManualSelectMoveFormEx({201});
  gallery.move = Dimmed(move, QSize(808, 626));

  // Let the failed replies arrive now, before anything is shown.
  QElapsedTimer timer;
  timer.start();
  // No event loop runs yet, so replies arrive only through processEvents. The wait ends when no
  // page is pending or after three seconds.
  while (ChessManualController::GetInstance()->PendingPageCount() > 0 && timer.elapsed() < 3000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  SToast::Instance()->hide();
  // The library's total, as the whole-library reply would give it.
  ChessManualViewController::GetInstance()->NotifyChessTotal(8, 0, kManualViewLibraryPage);
  return gallery;
}

bool SaveManualGallery(const ManualGallery& gallery, const QString& screenshot) {
  QString base = screenshot;
  if (base.endsWith(".png")) base.chop(4);
  // Both pictures are tried before the results are joined, so a failed first save doesn't skip the
  // second.
  const bool page = gallery.page->grab().save(base + "-manual.png");
  const bool move = gallery.move->grab().save(base + "-manual-move.png");
  std::fprintf(stderr, "saved %s-manual.png and -manual-move.png: %s\n", qPrintable(base),
               page && move ? "yes" : "no");
  return page && move;
}
