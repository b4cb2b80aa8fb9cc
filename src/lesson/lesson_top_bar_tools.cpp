/*
 * Carries the board display switches between the settings store, the settings dialog and the
 * boards, and opens the device check. ReadBoardDisplaySettings supplies the values a new dialog
 * starts with; each change comes back through DisplaySettingsFrom to the caller's onChanged.
 * Nothing here passes such a change on to a board: the callback has to call
 * ApplyBoardDisplaySettings for that.
 */
#include "lesson/lesson_top_bar_tools.h"

#include <memory>
#include <utility>

#include "channel/lesson_channel_holder.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_window.h"
#include "records/ui/chess_setting_dialog.h"
#include "setting/device_detect_pop_form_ex.h"

ChessDisplaySettings ReadBoardDisplaySettings() {
  ChessDisplaySettings settings;
  settings.music = IsChessMusicOn();
  settings.layout_mark = IsChessLayoutMarkOn();
  settings.count = IsChessCountOn();
  settings.last_mark = IsChessLastMarkOn();
  settings.range_tip = IsChessRangeTipOn();
  settings.last_tip = IsChessLastTipOn();
  return settings;
}

ChessDisplaySettings DisplaySettingsFrom(const SettingInfo& info) {
  ChessDisplaySettings settings;
  settings.music = info.music;
  settings.layout_mark = info.layoutMark;
  settings.count = info.count;
  settings.last_mark = info.lastMark;
  settings.range_tip = info.rangeTip;
  settings.last_tip = info.lastTip;
  return settings;
}

void ApplyBoardDisplaySettings(const ChessDisplaySettings& settings, ClassOnlineGoBoardFormEx* go,
                               ChessBoard* chess) {
  if (go) {
    go->OnReceiveBiaoChiState(settings.layout_mark);
    go->SetSoundEnabled(settings.music);
    go->SetShowNum(settings.count);
    go->SetShowLastRed(settings.last_mark);
  }
  if (chess) {
    chess->showCoordinate(settings.layout_mark);
    chess->SetSoundEnabled(settings.music);
    chess->SetZouZiTipState(settings.range_tip);
    chess->SetShowLastPoint(settings.last_tip);
  }
}

void ShowBoardSettingDialog(ChessSettingDialog** dialog, int kind,
                            const ChessDisplaySettings& current,
                            std::function<void(ChessDisplaySettings)> onChanged, QWidget* parent) {
  // The caller's pointer must start as null. Once a dialog exists, kind, current, onChanged and
  // parent are ignored, so a later call shows it with the callback and starting values of the
  // first.
  if (!*dialog) {
    SettingInfo flags;
    flags.music = current.music;
    flags.layoutMark = current.layout_mark;
    flags.count = current.count;
    flags.lastMark = current.last_mark;
    flags.rangeTip = current.range_tip;
    flags.lastTip = current.last_tip;
    *dialog = new ChessSettingDialog(
        kind, flags,
        [onChanged = std::move(onChanged)](SettingInfo info) {
          // An empty std::function would throw when called, so a caller may pass none.
          if (onChanged) onChanged(DisplaySettingsFrom(info));
        },
        parent);
  }
  (*dialog)->show();
}

bool ShowChatChannelDeviceCheck(int inLesson, std::function<void()> onClosed, QWidget* parent) {
  std::shared_ptr<BaseChatChannel> channel = LessonChannelHolder::GetInstance()->GetChatChannel();
  // On this path onClosed is dropped without being run, so a caller that waits for it must check
  // the result.
  if (!channel) return false;
  const int engine = channel->GetType() == 0 ? 1 : 0;
  ShowDeviceDetectPopForm(inLesson, engine, std::move(onClosed), parent);
  return true;
}
