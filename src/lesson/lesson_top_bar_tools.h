#pragma once

// What the lesson windows' top bars open, the same for the one-to-one lesson and the
// classroom: the device check of the lesson's audio/video chat channel and the board
// settings dialog with the six board display switches. UI thread only.

#include <functional>

class ChessBoard;
class ChessSettingDialog;
class ClassOnlineGoBoardFormEx;
class QWidget;
struct SettingInfo;

// The six board display switches of a lesson. Each is on unless its stored setting is
// exactly "false".
struct ChessDisplaySettings {
  bool music = true;        // "chess_music": piece and stone sounds
  bool layout_mark = true;  // "chess_layout_mark": board coordinates
  bool count = true;        // "chess_count": move numbers on Go stones
  bool last_mark = true;    // "chess_last_mark": red mark on the last Go stone
  bool range_tip = true;    // "chess_range_tip": move hints on the chess board
  bool last_tip = false;    // "chess_last_tip": last-move marks on the chess board
};

// The six switches as the settings store holds them now.
ChessDisplaySettings ReadBoardDisplaySettings();
// The switches as the board settings dialog reports them.
ChessDisplaySettings DisplaySettingsFrom(const SettingInfo& info);

// Puts the switches on the lesson's board: the Go board takes the ruler, sounds, move
// numbers and the red last-move mark; the chess board the coordinates, sounds, move hints
// and last-move marks. A null board is skipped.
void ApplyBoardDisplaySettings(const ChessDisplaySettings& settings, ClassOnlineGoBoardFormEx* go,
                               ChessBoard* chess);

// Shows the lesson's board settings dialog, making it on first use only (it hides when
// closed and is shown again; `dialog` keeps it). `kind` is the dialog's: 0 one-to-one
// chess, 1 one-to-one Go, 2 classroom chess, 3 classroom Go. `onChanged` receives every
// change of the switches; bind it weakly to its window.
void ShowBoardSettingDialog(ChessSettingDialog** dialog, int kind,
                            const ChessDisplaySettings& current,
                            std::function<void(ChessDisplaySettings)> onChanged, QWidget* parent);

// Opens the device check of the lesson's current audio/video chat channel (engine 1 for
// an Agora channel, 0 otherwise) for the lesson kind `inLesson`; `onClosed` runs when it
// closes. False, and nothing shown, without a chat channel.
bool ShowChatChannelDeviceCheck(int inLesson, std::function<void()> onClosed, QWidget* parent);
