// The tabs of the lesson (board, PPT, whiteboard, pictures), the student's
// pages, strokes and pictures, and the whiteboard data files of the lesson.

#include <QBrush>
#include <QPalette>
#include <QPixmap>

#include "base/file_util.h"
#include "base/string_util.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "command/command_manager.h"
#include "common/app_data_folder.h"
#include "common/log.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/base_mark_form.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "lesson/forms/class_online_tabbar_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "game/board_notation.h"

namespace {

// Compared with subject_type_ to choose which set of board widgets to show or hide; with any other
// subject both branches are skipped and CurrentBoardKind gives 0.
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;

const char kBoardBackground[] = ":/class_online/images/class_online/online_bg.png";
const char kCoursewareBackground[] =
    ":/white_board/images/class_online/white_board/OnlineClass_bg.png";

int64_t NowMsSinceEpoch() {
  // Moves the microsecond count from the time class's own epoch to the Unix epoch, then cuts it to
  // whole milliseconds: 1,500,999 microseconds after 1970 become 1500.
  return (nbase::Time::Now().ToInternalValue() - nbase::Time::kTimeTToMicrosecondsOffset) / 1000;
}

}  // namespace

void ClassOnlineWindow::SetWindowBackground(const char* resource) {
  QPalette pal = palette();
  // A pixmap brush is a texture, so a picture smaller than the window repeats instead of
  // stretching.
  pal.setBrush(QPalette::All, backgroundRole(), QBrush(QPixmap(QString::fromLatin1(resource))));
  setPalette(pal);
  setAutoFillBackground(true);
}

// The value sent to the student with command 40 on a switch to the board: in a Go lesson it
// depends on the board size, in a chess lesson it is 3 whatever the size.
int ClassOnlineWindow::CurrentBoardKind() const {
  if (subject_type_ == kGoLesson) return ChessRoadTypeFromSize(board_size_);
  if (subject_type_ == kChessLesson) return 3;
  return 0;
}

// Undone by the tab 0 branch of SelectWindowById, so a widget hidden here for good reason must be
// shown again there. Each widget may be absent and is tested on its own.
void ClassOnlineWindow::LeaveBoardPage() {
  if (subject_type_ == kGoLesson) {
    if (go_basket_form_) {
      go_basket_form_->hide();
      go_basket_form_->OnResetQiLouState();
    }
    if (go_board_form_) go_board_form_->hide();
    for (GoButton* stone : {go_move_btn_, go_play_btn_, go_move_btn2_})
      if (stone) stone->hide();
  } else if (subject_type_ == kChessLesson) {
    if (chess_basket_form_) chess_basket_form_->hide();
    if (chess_board_) chess_board_->hide();
  }
  if (tool_bar_) tool_bar_->hide();
  if (BaseMarkForm* marks = CurrentMarkForm()) {
    marks->SetActive(false);
    marks->hide();
    if (DrawBoard* canvas = CurrentCanvas()) canvas->setCursor(Qt::ArrowCursor);
  }
  // The tool bar is shown again later without a tool being chosen, so the default is set now, and
  // the teacher comes back to it and not to the tool last used.
  if (tool_bar_) tool_bar_->SetToolButtonChecked(DefaultToolId(), true);
  if (DrawBoard* canvas = CurrentCanvas()) canvas->ShowPage(false);
}

// The board is left first, while page_type_ still holds the old tab. Tabs 1 to 3 share the one
// courseware form, whose types count from 0, so tab 3 selects type 2.
void ClassOnlineWindow::SelectWindowById(int previous, int tab) {
  if (previous == 0) LeaveBoardPage();
  if (tab >= 1 && tab <= 3) {
    if (courseware_form_) {
      courseware_form_->raise();
      courseware_form_->show();
      courseware_form_->SelectCoursewareType(tab - 1);
    }
    if (tab == 3 && top_bar_ && top_bar_->GetTabbar()) top_bar_->GetTabbar()->SlotHideRedPoint();
    // A nonzero value also makes RunPieceFlight keep flying chess pieces invisible while the board
    // is covered.
    page_type_ = tab;
    SetWindowBackground(kCoursewareBackground);
  } else if (tab == 0) {
    if (courseware_form_) courseware_form_->hide();
    page_type_ = 0;
    page_index_ = 0;
    if (subject_type_ == kGoLesson) {
      if (go_basket_form_) go_basket_form_->show();
      if (go_board_form_) go_board_form_->show();
    } else if (subject_type_ == kChessLesson) {
      if (chess_basket_form_) chess_basket_form_->show();
      if (chess_board_) chess_board_->show();
    }
    if (DrawBoard* canvas = CurrentCanvas()) canvas->ShowPage(true);
    if (tool_bar_) tool_bar_->show();
    // Only visibility comes back here; LeaveBoardPage switched the marks off with
    // SetActive(false), and this branch does not switch them on.
    if (BaseMarkForm* marks = CurrentMarkForm()) marks->show();
    SetWindowBackground(kBoardBackground);
    CommandManager::GetInstance()->SendCommand(40, {CommandArg::Int(CurrentBoardKind())}, false);
  }
  // The student's client follows the teacher's tab.
  stu_page_type_ = page_type_;
  stu_page_index_ = page_index_;
}

// Replaces the page SelectWindowById assumed for the student, so the two sides may be on different
// tabs. Page type 0, the board, is only recorded; types 1 to 3 also reach the courseware form, as
// 0 to 2.
void ClassOnlineWindow::OnStuChangePage(int pageType, int page) {
  if (!initialised_) return;
  stu_page_type_ = pageType;
  stu_page_index_ = page;
  if (pageType >= 1 && pageType <= 3 && courseware_form_)
    courseware_form_->SetPeerPage(pageType - 1, page);
}

void ClassOnlineWindow::OnStuDrawCommand(std::list<DrawOpInfo> list_info) {
  if (!initialised_) return;
  // The student's page decides, not the teacher's: a stroke made on the board lands on the board
  // canvas even while the teacher looks at a courseware tab.
  if (stu_page_type_ != 0) {
    if (courseware_form_) courseware_form_->ExecuteStuDrawCommand(list_info);
    return;
  }
  if (DrawBoard* canvas = CurrentCanvas()) canvas->ExecuteStuDrawCommand(list_info, true);
}

void ClassOnlineWindow::OnStuUploadImage(std::string url) {
  if (!initialised_ || !courseware_form_) return;
  courseware_form_->AddStuUploadImage(url);
}

void ClassOnlineWindow::OnScheduleWBWriteFile() {
  // Read once, so both names carry the same stamp: course 12 at 1500 gives 12_1500_tea.txt and
  // 12_1500_stu.txt.
  const int64_t now = NowMsSinceEpoch();
  const long long course = static_cast<long long>(course_id_);
  const std::string teacher =
      StringPrintf("%lld_%lld_tea.txt", course, static_cast<long long>(now));
  const std::string student =
      StringPrintf("%lld_%lld_stu.txt", course, static_cast<long long>(now));
  const std::wstring folder = GetLessonTempFolder();
  if (folder.empty()) {
    // Without a data folder the files would land wherever the process runs:
    // keep none.
    CLOG_O2O(
        L"ClassOnlineWindow::OnScheduleWBWriteFile no data folder, course "
        L"id {0}")
        << course;
    // Leaving here means the command store gets no new names and its writer is not started by this
    // call.
    return;
  }
  if (!PathExists(folder, true)) {
    CreateDirectoryRecursive(folder);
    CLOG_O2O(
        L"ClassOnlineWindow::OnScheduleWBWriteFile can not find the file "
        L"{0} , course id {1}")
        << folder << course;
  }
  CommandManager* commands = CommandManager::GetInstance();
  // The store keeps its files in this same folder and takes their names alone.
  commands->SetWBDataFiles(UTF8ToUTF16(teacher), UTF8ToUTF16(student));
  // Started only after the names are set; SlotOnDelayClose later stops the store's timers and
  // resets it.
  commands->StartWBFileWriter();
}
