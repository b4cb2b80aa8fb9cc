#pragma once

#include <cstdint>
#include <string>

#include "common/call_records.h"
#include "ui/base_window.h"

namespace Ui {
class MissedCallsForm;
}

// The notice in the bottom-right corner of the screen's work area of the students' calls
// that were not answered: the count since it was last closed, the latest caller and the
// time of the call, and a link to call back. Made by the first missed call of the
// process and never deleted: closing hides it and resets the count. Registered as
// "MissedCallsFormEx"/"MissedCallsFormEx". UI thread only.
class MissedCallsFormEx : public BaseWindow {
  Q_OBJECT

 public:
  MissedCallsFormEx(const PeerCallBasicInfo& info, int64_t callTimeMs, QWidget* parent = nullptr);
  ~MissedCallsFormEx() override;

  std::wstring GetWindowClassName() const override;
  std::wstring GetWindowId() const override;
  void OnInitWindow() override;

  // One more missed call: it becomes the one shown.
  void AddMissedCall(const PeerCallBasicInfo& info, int64_t callTimeMs);

  // For tests and the gallery.
  Ui::MissedCallsForm* ui() const { return form; }
  int GetCount() const { return count; }

 public slots:
  void SlotClose();
  void SlotCallback();

 private:
  void InitUi();
  void SetSizes();
  void SetObjectNames();
  void SetCursors();
  void RefreshTexts();

  Ui::MissedCallsForm* form = nullptr;
  PeerCallBasicInfo missedCall;
  int64_t callTimeMs = 0;
  int32_t count = 0;
};

// The only way the notice is shown: adds the call to the open notice and shows it again,
// or makes the notice for it.
void ShowMissedCallsForm(const PeerCallBasicInfo& info, int64_t callTimeMs);
// The notice, or null before the first missed call.
MissedCallsFormEx* GetMissedCallsForm();
