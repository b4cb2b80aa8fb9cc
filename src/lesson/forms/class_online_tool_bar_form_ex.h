#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A confirmed manual: name, content, education mode and the two players, as integers.
using ManualLoadedCallback =
    std::function<void(std::wstring, std::string, int32_t, int32_t, int32_t)>;
// Opens the load-manual dialog of the manual library, which lives above this folder:
// (one-to-one lesson, completion, host window the dialog belongs to and is centred on).
using ManualLoadDialogOpener =
    std::function<void(bool one_to_one, ManualLoadedCallback done, QWidget* host)>;
void SetManualLoadDialogOpener(ManualLoadDialogOpener opener);

// The tool column beside a lesson's board: Go placement tools (Go lessons only), pen
// and eraser, eight board marks, five one-shot actions and, in one-to-one lessons, the
// switch that lets the student operate the board. It keeps only the chosen tool; every
// choice leaves as a signal with the tool's id and the window acts. A second click on
// the active tool asks the window for its default tool. Tools an older peer cannot
// follow are refused with a toast and the previous tool comes back. UI thread only.
class ClassOnlineToolBarFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  static constexpr int kNoToolId = 100;
  static constexpr int kGoLesson = 1047;

  ClassOnlineToolBarFormEx(int game_type, bool one_to_one, QWidget* parent = nullptr);

  void SetToolButtonChecked(int id, bool checked);
  // Leaves neither the pen nor the eraser checked (through the no-tool button).
  void ResetDrawButtons();
  // 1 disables the Go tools and the clear-board button, 0 enables them; other values
  // change nothing.
  void SetGoButtonsDisabled(int state);
  void SetCourseStarted(bool started) { course_started_ = started; }

  QButtonGroup* tool_group() const { return group_; }
  QPushButton* mark_highlight() const { return mark_highlight_; }
  QCheckBox* allow_check_box() const { return allow_; }
  int last_chosen_id() const { return last_id_; }

 signals:
  void SignalToolBtnsClickChoose(int id);
  void SignalToolBtnsClickReset(int id);
  void SignalToolBtnsDefaultChoose();
  void OnNotifyNewBoard();
  void SignalTeaLoadHistory();
  void SignalClassLoadChessManual(std::wstring name, std::string content, int mode,
                                  int first, int second);

 public slots:
  void onForbiddenOperStateChanged(int state);
  void SlotButtonsClicked(int id);
  void SlotButtonsToggled(int id, bool checked);
  void SlotButtonClicked(int id);
  void SlotOnClickIconSel();

 private:
  static bool IsMarkTool(int id);
  void OpenManualLoadDialog();
  void OnChessManualLoaded(std::wstring name, std::string content, int32_t mode, int32_t first,
                           int32_t second);

  const int game_type_;
  const bool one_to_one_;
  bool course_started_ = false;
  int last_id_ = kNoToolId;
  bool toggle_seen_ = false;
  QButtonGroup* group_ = nullptr;
  QPushButton* mark_highlight_ = nullptr;
  QCheckBox* allow_ = nullptr;
};
