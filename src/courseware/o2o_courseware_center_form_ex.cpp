/*
 * Shows one courseware page at a time and keeps the pen that page boards receive. A pen choice or
 * a page switch updates shown_page_ and the pen members, and ApplyPen then copies the pen to the
 * shown board. Leaving a page writes its picture to disk and queues it for upload, while a
 * repeating timer renews the thumbnail held in the page's item. shown_page_ is not owned here, so
 * an item must stay alive for as long as it is the shown one.
 */
#include "courseware/o2o_courseware_center_form_ex.h"

#include <QDateTime>
#include <QUuid>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "courseware/courseware.h"
#include "courseware/courseware_panel_resources.h"
#include "courseware/o2o_toolbar_form_ex.h"
#include "courseware/upload_courseware_note_manager.h"
#include "courseware/whiteboard/draw_board.h"
#include "nim/nim_tool.h"
#include "ui_o2o_courseware_center_form.h"

namespace {

constexpr int kPageAreaWidth = 620;
constexpr int kPageAreaHeight = 465;
constexpr int64_t kThumbnailPeriodMs = 2000;

// The IM SDK's UUID, or Qt's when the SDK is not there.
std::string NewUuid() {
  std::string uuid = NimTool::GetUuid();
  if (uuid.empty()) uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  return uuid;
}

}  // namespace

O2OCoursewareCenterFormEx::O2OCoursewareCenterFormEx(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::O2OCoursewareCenterForm>()) {
  pen_color_ = QColor(255, 0, 0, 255);
  InitCoursewarePanelResources();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  ui_->setupUi(this);
  InitForm();
}

// The repeated closure holds this, so it is cancelled before the members it reads are destroyed.
O2OCoursewareCenterFormEx::~O2OCoursewareCenterFormEx() { thumbnail_timer_.Cancel(); }

void O2OCoursewareCenterFormEx::InitForm() {
  ui_->frame->setStyleSheet(QStringLiteral(
      "QFrame#frame{background-image:url(:/white_board/images/class_online/white_board/"
      "Onlineclass.svg)}"));
  toolbar_ = new O2OToolbarFormEx(this);
  toolbar_->setFixedSize(624, 25);
  ui_->layout_toolbar->addWidget(toolbar_);

  // Timed on task thread 0; the flag belongs to this widget, so the closure is tested
  // and run on the UI thread, where the pages are drawn.
  thumbnail_timer_.Cancel();
  PostRepeatedTask(
      kThreadApi,
      thumbnail_timer_.ToWeakCallback(std::function<void()>([this] { RefreshThumbnail(); })),
      nbase::TimeDelta::FromMilliseconds(kThumbnailPeriodMs));

  connect(toolbar_, &O2OToolbarFormEx::SignalDrawOperateType, this,
          &O2OCoursewareCenterFormEx::SlotDrawOperateType);
}

QWidget* O2OCoursewareCenterFormEx::GetPageContainer() const { return ui_->wid_center; }

void O2OCoursewareCenterFormEx::SetPenColor(const QColor& colour) {
  pen_color_ = colour;
  if (shown_page_ && shown_page_->board) shown_page_->board->SetPenColor(colour);
}

// With no board shown this does nothing; the members keep the choice and SlotSwitchCoursewarePage
// applies it to the next page.
void O2OCoursewareCenterFormEx::ApplyPen() {
  DrawBoard* board = shown_page_ ? shown_page_->board : nullptr;
  if (!board) return;
  board->SetPenColor(pen_color_);
  board->SetPenCursor(pen_name_);
  board->SetDrawType(draw_type_);
}

void O2OCoursewareCenterFormEx::SlotDrawOperateType(int type) {
  struct Pen {
    QColor colour;
    const char* name;
  };
  // Indexed by the tool type itself, so the order must match cases 0 to 2: type 2 gives blue.
  static const Pen kPens[] = {{QColor(0, 0, 0, 255), "black"},
                              {QColor(255, 0, 0, 255), "red"},
                              {QColor(0, 151, 219, 255), "blue"}};
  DrawBoard* board = shown_page_ ? shown_page_->board : nullptr;
  switch (type) {
    case 0:
    case 1:
    case 2:
      pen_color_ = kPens[type].colour;
      pen_name_ = kPens[type].name;
      draw_type_ = 0;
      ApplyPen();
      return;
    case 5:
      // pen_color_ stays as it was, and a page shown later still gets the eraser through ApplyPen.
      pen_name_ = "erase";
      draw_type_ = 4;
      if (board) {
        board->SetPenCursor(pen_name_);
        board->SetDrawType(draw_type_);
      }
      return;
    case 3:
    case 4: {
      // Clear and undo act once on the shown board and change no pen member, so without a board
      // there is nothing to keep for later.
      if (!board) return;
      DrawOpInfo op;
      op.kind = type == 3 ? kDrawClear : kDrawUndo;
      board->ExecuteTeaDrawCommand({op}, true);
      return;
    }
    default: return;
  }
}

void O2OCoursewareCenterFormEx::SlotSwitchCoursewarePage(CoursewareItem* item) {
  if (shown_page_ && shown_page_->board) {
    // The snapshot comes before the page is hidden and before shown_page_ moves on, because
    // SavePageNote reaches the board through that pointer.
    SavePageNote();
    shown_page_->board->ShowPage(false);
  }
  // A null item is stored too: the old page is already hidden, and pen choices then reach only the
  // members.
  shown_page_ = item;
  if (!item || !item->board) return;
  ui_->wid_center->setFixedSize(kPageAreaWidth, kPageAreaHeight);
  item->board->Resize(kPageAreaWidth, kPageAreaHeight);
  ApplyPen();
  item->board->SetPaintEnabled(true);
  item->board->ShowPage(true);
}

void O2OCoursewareCenterFormEx::SavePageNote() {
  if (course_id_ == 0 || !shown_page_ || !shown_page_->board) return;
  DrawBoard* board = shown_page_->board;
  const QImage image = board->ComposeImage();
  const int type = board->GetContext();
  const int page = board->GetPageIndex();
  One2OneCoursewareNote note;
  note.file_path = shown_page_->folder;
  const char* prefix = nullptr;
  switch (type) {
    case kCoursewareWhiteboard:
      prefix = "PC_%1_rtst_wb_page";
      note.resource_type = "course-note";
      break;
    case kCoursewarePicture:
      prefix = "PC_%1_rtst_pic_page";
      note.resource_type = "course-pic";
      break;
    case kCoursewarePpt:
      prefix = "PC_%1_rtst_ppt_page";
      note.resource_type = "course-ppt";
      break;
    default: break;
  }
  // Whiteboard page 3 is named PC_, the UUID, _rtst_wb_page3_, the milliseconds and .jpeg; a type
  // without a prefix keeps only the page, the milliseconds and .jpeg.
  if (prefix)
    note.file_name =
        QString::fromLatin1(prefix).arg(QString::fromStdString(NewUuid())).toStdString();
  note.file_name +=
      std::to_string(page) + "_" + std::to_string(QDateTime::currentMSecsSinceEpoch()) + ".jpeg";
  note.file_path += QString::fromStdString(note.file_name).toStdWString();
  note.course_id = course_id_;
  note.page_index = page;
  // Only a picture that was really written is queued, since the upload task names the file by its
  // path.
  if (image.isNull() || !image.save(QString::fromStdWString(note.file_path))) return;
  UploadCoursewareNoteManager::GetInstance()->PushUploadTask(note);
  UploadCoursewareNoteManager::GetInstance()->SlotUploadImage();
}

void O2OCoursewareCenterFormEx::RefreshThumbnail() {
  if (!shown_page_ || !shown_page_->board || !shown_page_->board->IsModified()) return;
  DrawBoard* board = shown_page_->board;
  const QImage image = board->ComposeImage();
  if (image.isNull()) return;
  // 100 x 75 has the 4:3 shape of the 620 x 465 page, so ignoring the aspect ratio does not
  // distort it. The item is updated before the signal because the panel's slot reads the thumbnail
  // from there.
  shown_page_->thumbnail = image.scaled(100, 75, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  emit SignalChangeThumbnail(board->GetContext(), board->GetPageIndex());
}
