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
#include "records/board_notation.h"

namespace {

constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;

const char kBoardBackground[] = ":/class_online/images/class_online/online_bg.png";
const char kCoursewareBackground[] =
    ":/white_board/images/class_online/white_board/OnlineClass_bg.png";

int64_t NowMsSinceEpoch() {
  return (nbase::Time::Now().ToInternalValue() - nbase::Time::kTimeTToMicrosecondsOffset) / 1000;
}

}  // namespace

void ClassOnlineWindow::OnScheduleWBWriteFile() {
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
  commands->SetWBDataFiles(folder + UTF8ToUTF16(teacher), folder + UTF8ToUTF16(student));
  commands->StartWBFileWriter();
}
