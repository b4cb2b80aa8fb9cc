/*
 * Fills the hook tables of the lesson and record code with functions that create concrete forms,
 * call the course API or write reports. The lower code sees only QWidget pointers and
 * std::function objects; the lambdas here convert between those and the real classes.
 * InstallLessonHooks is the single entry point and runs the other installers.
 */
#include "app/lesson_hooks.h"

#include <QWidget>

#include "app/lesson_close_hooks.h"
#include "app/report_records.h"
#include "base/widget_geometry.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/change_price_form.h"
#include "lesson/forms/chess_board_record_list_item_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/return_button_form.h"
#include "login/login_user_info.h"
#include "manual/ui/base_file_form.h"
#include "manual/ui/chess_manual_load_form_ex.h"
#include "records/one2one_course_api.h"
#include "records/ui/board_record_hooks_install.h"
#include "records/ui/chess_board_record_list_form_ex.h"
#include "records/ui/save_chess_manual_dialog.h"

namespace {

void InstallSaveManualTiles() {
  SaveManualTileHooks hooks;
  // The lambda takes open and press by value and the tile's callbacks copy them, so they stay
  // valid after this call returns.
  hooks.make_folder_tile = [](const BaseFileInfo& info, std::function<void(int64_t)> open,
                              std::function<void()> press) -> QWidget* {
    BaseFileForm* tile = BaseFileForm::Create(0, nullptr);
    if (!tile) return nullptr;
    FileFormCallbacks callbacks;
    // Calling an empty std::function throws, so each callback is tested first and a caller may
    // leave out those it does not need.
    callbacks.onOpenFolder = [open](__int64 id) {
      if (open) open(id);
    };
    callbacks.onPressed = [press] {
      if (press) press();
    };
    tile->SetCallbacks(callbacks);
    tile->SetFileInfo(info);
    return tile;
  };
  hooks.reset_tile_style = [](QWidget* tile) {
    // The dialog hands back a plain QWidget; the cast finds the tile's real type, and a widget of
    // another class is ignored.
    if (auto* form = qobject_cast<BaseFileForm*>(tile)) form->ResetStyle();
  };
  hooks.make_return_tile = [](QWidget* parent, std::function<void()> clicked) -> QWidget* {
    auto* tile = new ReturnButtonForm(parent);
    // With the tile as context object, the connection and its copy of clicked go away when the
    // tile is deleted.
    QObject::connect(tile, &ReturnButtonForm::SignalReturnButtonClicked, tile, [clicked] {
      if (clicked) clicked();
    });
    return tile;
  };
  InstallSaveManualDialog(std::move(hooks));
}

// The list window works with its tiles through these three functions alone. The two setters skip a
// widget that is not a record tile.
void InstallChessRecordTiles() {
  ChessRecordTileHooks tiles;
  tiles.make_tile = [](int index, const ChessCmdInfoVector& record) -> QWidget* {
    return new ChessBoardRecordListItemFormEx(index, record);
  };
  tiles.set_game_index = [](QWidget* tile, int n) {
    if (auto* item = qobject_cast<ChessBoardRecordListItemFormEx*>(tile)) item->SetGameIndex(n);
  };
  tiles.set_selected = [](QWidget* tile, bool selected) {
    if (auto* item = qobject_cast<ChessBoardRecordListItemFormEx*>(tile))
      item->SetSelected(selected);
  };
  InstallChessRecordListWindow(std::move(tiles));
}

}  // namespace

void InstallLessonHooks() {
  ClassOnlineWindowServices lesson;
  lesson.report_log_upload = [](const LogUploadInfo& info) { ReportLogUploadInfo(info); };
  // Name and properties are copied into an event record; its other fields keep their defaults.
  lesson.report_event = [](const std::string& name, const std::string& properties) {
    BurialPointEvent event;
    event.event_name = name;
    event.event_properties = properties;
    ReportBurialPointRecord(event);
  };
  // Read at each call rather than captured now, because this runs at start-up and the signed-in
  // user can change later.
  lesson.user_id = [] { return LoginUserInfo::GetInstance()->id; };
  SetClassOnlineWindowServices(std::move(lesson));
  InstallLessonCloseHooks();
  InstallSaveManualTiles();
  InstallChessRecordTiles();
  SetChangePriceRequest([](int64_t student_id, const std::string& price,
                           std::function<void(int, std::wstring)> reply) {
    // The API's callback passes the message by reference while reply takes its own copy, so the
    // wrapper bridges the two and tolerates an empty reply.
    One2OneCourseApi::ChangePrice(static_cast<uint64_t>(student_id), price,
                                  [reply](int code, const std::wstring& msg) {
                                    if (reply) reply(code, msg);
                                  });
  });
  // The opener returns as soon as the dialog is shown; the chosen manual arrives later through
  // done.
  SetManualLoadDialogOpener([](bool one_to_one, ManualLoadedCallback done, QWidget* host) {
    auto* dialog = new ChessManualLoadFormEx(
        one_to_one,
        [done](std::wstring title, std::string content, int mode, int white, int black) {
          // Title and content are this lambda's own copies, so they can be moved on instead of
          // copied again.
          if (done) done(std::move(title), std::move(content), mode, white, black);
        },
        nullptr);
    dialog->SetHostWindow(host);
    // Centred before it is shown, so it does not appear elsewhere and then jump. Without a host it
    // keeps its default position.
    if (host) CenterWidgetOn(dialog, host);
    dialog->show();
  });
}
