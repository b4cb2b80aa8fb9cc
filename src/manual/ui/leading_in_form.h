#pragma once

// The dialog that accompanies one import of game-record files: progress while the files
// are read and their games uploaded, then how many files came in whole and a link to
// the failed ones. It starts the uploads when reading is over (SignalStartUpload) and
// stops the import in the controller when it is closed.
//
// Counting: one unit per chosen file until it is read, then one per game (a file of k
// games adds k - 1). A game the reader failed counts at once; every good game counts
// when its upload result comes. The controller reports exactly one result for every
// queued game, in queue order, so results are matched to games in that order; a
// creation reply from elsewhere (another title than the next game's) is not counted.
// UI thread only.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/weak_callback.h"
#include "common/base_file_info.h"
#include "common/meta_types.h"
#include "manual/manual_file_reader.h"
#include "manual/ui/cancel_confirm_form.h"
#include "manual/ui/import_game_record.h"
#include "manual/ui/load_failed_form.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class LeadingInForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  LeadingInForm(int64_t folderId, int fileCount);
  ~LeadingInForm() override;

  // State, for tests and screenshots.
  int Total() const { return total_; }
  int FailedCount() const { return failedCount_; }
  int UploadedCount() const { return uploadedCount_; }
  bool IsFinished() const { return finished_; }
  // Files of which every game was stored.
  int SucceededFiles() const;
  ImportRecordMap Records() const;
  QProgressBar* ProgressBar() const { return leading_bar; }
  QLabel* LeadingLabel() const { return lb_leading; }
  QLabel* PercentLabel() const { return lb_showing_text; }
  QLabel* AllLabel() const { return lb_all; }
  QLabel* StatusLabel() const { return lb_status; }
  QPushButton* FailFileButton() const { return btn_fail_file; }
  QPushButton* CancelButton() const { return btn_cancel; }
  QPushButton* CloseButton() const { return btn_close; }
  CancelConfirmForm* CancelConfirmation() const { return cancelConfirm_; }
  LoadFailedForm* FailedList() const { return failedList_; }

 public slots:
  void SlotUpdateParsingUI(std::string path, std::vector<ChessManualParseResult> results);
  void SlotAfterAddNewResource(bool success, __int64 id, std::wstring message,
                               BaseFileInfo info);
  void SlotStartUpload();
  void SlotClose();
  void SlotFailFileClicked();
  void SlotClickedCancel();
  void SlotClickedConfirm();

 private:
  struct FileEntry {
    std::wstring key;
    std::vector<ImportGameRecord> games;
  };

  void UpdateProgress();
  void Finish();
  void HideOverlayAndStop();

  QPushButton* btn_close = nullptr;
  QLabel* lb_icon = nullptr;
  QFrame* fr_loading = nullptr;
  QLabel* lb_leading = nullptr;
  QProgressBar* leading_bar = nullptr;
  QLabel* lb_showing_text = nullptr;
  QFrame* fr_load_all = nullptr;
  QLabel* lb_all = nullptr;
  QLabel* lb_status = nullptr;
  QPushButton* btn_fail_file = nullptr;
  QPushButton* btn_cancel = nullptr;

  const int fileCount_;
  std::vector<FileEntry> files_;  // in reading order
  // Good games waiting for their upload result: (file index, game index), queue order.
  std::deque<std::pair<size_t, size_t>> awaitingUpload_;
  int failedCount_ = 0;
  int uploadedCount_ = 0;
  int total_ = 0;
  bool finished_ = false;
  // Children of the main window, not of this dialog: either may go first when the window
  // goes, and neither is deleted twice.
  QPointer<CancelConfirmForm> cancelConfirm_;
  QPointer<LoadFailedForm> failedList_;
};

// Installs the import dialog as the one the controller opens (start-up).
void InstallManualImportDialog();
