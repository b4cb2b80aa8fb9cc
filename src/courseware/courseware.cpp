/*
 * Keeps a courseware list as a vector whose index is the page number. AddPage either appends a
 * board, after fillers for skipped numbers, or hands the data to UpdatePage, which changes the
 * board in place and starts a thumbnail read. The decode runs as a posted job, and its answer
 * comes back through a weak callback that stores the image and tells the listener. Strokes take
 * the opposite way, from a board's callback through SendDrawOperation to the command manager.
 */
#include "courseware/courseware.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "command/command_manager.h"
#include "common/picture_decode_pool.h"
#include "common/picture_file.h"
#include "courseware/whiteboard/draw_board.h"

namespace {

// Every page starts as a hidden 400 x 300 board; the centre resizes the one it shows.
constexpr int kPageWidth = 400;
constexpr int kPageHeight = 300;

bool IsFolder(const std::wstring& path) {
  return !path.empty() && QFileInfo(QString::fromStdWString(path)).isDir();
}

// Texts of the translator file; the keys are the source texts.
std::wstring Translated(const char* key) {
  return QCoreApplication::translate("Courseware", key).toStdWString();
}

bool Exists(const std::wstring& path) {
  return !path.empty() && QFileInfo::exists(QString::fromStdWString(path));
}

}  // namespace

Courseware::Courseware(int type, std::wstring folder, QWidget* parent)
    : type_(type),
      folder_(IsFolder(folder) ? std::move(folder) : std::wstring()),
      parent_(parent) {}

Courseware::~Courseware() { Clear(); }

CoursewareItem* Courseware::GetPage(int page) const {
  if (page < 0 || page >= PageCount()) return nullptr;
  return pages_[static_cast<size_t>(page)];
}

void Courseware::AddPage(CoursewarePageInfo info) {
  const int count = PageCount();
  // With 2 pages, number 4 appends fillers 2 and 3 and then the page itself, while number 1
  // updates. A negative number also lands in the update branch.
  if (info.page_index < count) {
    UpdatePage(info);
    return;
  }
  CoursewarePageInfo filler;
  filler.draw_enabled = info.draw_enabled;
  filler.text = GetEmptyTooltip();
  for (int i = count; i < info.page_index; ++i) {
    filler.page_index = i;
    AppendPage(filler, true);
  }
  AppendPage(info, false);
}

void Courseware::AppendPage(const CoursewarePageInfo& info, bool filler) {
  auto* board = new DrawBoard(kPageWidth, kPageHeight, type_, info.draw_enabled, 0, 0,
                              info.page_index, false, parent_);
  board->SetFolder(folder_);
  if (!filler) {
    board->SetUrl(info.url);
    board->SetKey(info.key);
  }
  board->SetDrawEnabled(info.draw_enabled);
  board->SetText(info.text);
  if (!filler) {
    board->LoadPicture(info.local_path);
    board->SetCentred(info.centred);
  }
  // Boards go by deleteLater and can outlive the model, so the callback that captures this is a
  // weak one.
  board->SetDrawCallback(ToWeakCallback([this](DrawOpInfo op) { SendDrawOperation(op); }));
  board->ShowPage(false);
  if (!filler && info.upload_label)
    board->SetCaption(info.from_student ? L"学生上传" : L"老师上传");
  auto* item = new CoursewareItem;
  item->board = board;
  item->folder = folder_;
  pages_.push_back(item);
}

void Courseware::UpdatePage(const CoursewarePageInfo& info) {
  // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison rejects
  // both ends.
  if (static_cast<unsigned>(info.page_index) >= pages_.size()) return;
  CoursewareItem* item = pages_[static_cast<size_t>(info.page_index)];
  DrawBoard* board = item->board;
  if (!board) return;
  board->SetDrawEnabled(info.draw_enabled);
  board->SetText(info.text);
  board->SetUrl(info.url);
  if (type_ == kCoursewarePicture)
    board->SetCaption(
        Translated(info.from_student ? "COURSEWARE_DRAW_BOARD_0" : "COURSEWARE_DRAW_BOARD_1"));
  // Without an existing file the board and the list keep the picture they have.
  if (Exists(info.local_path)) {
    board->LoadPicture(info.local_path);
    ReadThumbnail(info.page_index, info.local_path);
  }
}

void Courseware::ReadThumbnail(int page, const std::wstring& path) {
  CoursewareItem* item = GetPage(page);
  if (!item) return;
  // Once read 2 is asked, a late answer 1 no longer matches the counter and cannot replace the
  // newer picture.
  const int read = ++item->thumbnail_read;
  ++pending_thumbnails_;
  auto arrived = thumbnail_flag_.ToWeakCallback([this, page, read](QImage thumbnail) {
    // Counted down before the check, because a dropped answer has arrived too.
    --pending_thumbnails_;
    CoursewareItem* entry = GetPage(page);
    if (!entry || entry->thumbnail_read != read) return;
    entry->thumbnail = thumbnail;
    if (thumbnail_read_) thumbnail_read_(page);
  });
  PictureDecode job;
  job.path = path;
  job.wanted = [arrived] { return !arrived.Expired(); };
  // The job works on its own copies of the path and callback and leaves the model's fields to the
  // callback.
  job.run = [arrived, path] { arrived(ReadPictureThumbnail(path, QSize(100, 75))); };
  PostPictureDecode(std::move(job));
}

std::wstring Courseware::GetEmptyTooltip() const {
  if (type_ == kCoursewarePicture) return Translated("COURSEWARE_EMPTY_TOOLTIP_0");
  if (type_ == kCoursewarePpt) return Translated("COURSEWARE_EMPTY_TOOLTIP_1");
  return std::wstring();
}

int Courseware::CommandCodeOf(int draw_op_kind) {
  switch (draw_op_kind) {
    case kDrawPenBegin: return 1;
    case kDrawPenMove: return 2;
    case kDrawPenEnd: return 3;
    case kDrawEraserBegin: return 43;
    case kDrawEraserMove: return 44;
    case kDrawEraserEnd: return 45;
    default: return 1;
  }
}

void Courseware::SendDrawOperation(DrawOpInfo op) {
  CommandManager::GetInstance()->SendCommand(
      CommandCodeOf(op.kind),
      {CommandArg::Float(static_cast<float>(op.x)), CommandArg::Float(static_cast<float>(op.y))},
      false);
}

void Courseware::Clear() {
  for (CoursewareItem* item : pages_) {
    if (!item) continue;
    // The board stays alive until control is back in the event loop, so a handler of it that is
    // still running can finish.
    if (item->board) item->board->deleteLater();
    delete item;
  }
  pages_.clear();
}
