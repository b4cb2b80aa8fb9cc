#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "command/chess_command_manager.h"
#include "ui/msg_box.h"

class ChessHistoryItemForm;
class CommonBlankPage;
class FlowLayout;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class SelectConfirmForm;

// The answer of the save-manual dialog: the typed name, the chosen folder, saved or not.
using SaveManualResultCallback =
    std::function<void(const std::wstring& name, int64_t folderId, bool saved)>;

// The games of the lesson's boards as tiles (final position, name, teaching or playing),
// six more each time the list is scrolled to its end. The teacher selects one and imports
// it ("导入棋谱": the board is replayed to it, after a confirmation) or saves it as a manual
// ("保存棋谱": name and folder from the save-manual dialog). Import and save are carried out
// by the opener through the two callbacks; the dialog closes after either and is deleted on
// close. While a question or the save dialog is up the dialog is hidden, and a cancel brings
// it back as it was. UI thread only.
class SelectHistoryDialog : public QDialog, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  using LoadCallback = std::function<void(int historyIndex)>;
  using SavedCallback = std::function<void(bool isCurrent, int historyIndex,
                                           const std::wstring& name, int64_t folderId)>;
  using HistoryReader = std::function<void(std::vector<HistoryBoardEntry>*)>;
  // Makes the save-manual dialog (parent: the history dialog's parent) answering `done`.
  using SaveDialogMaker = std::function<QDialog*(SaveManualResultCallback done, QWidget* parent)>;

  static constexpr int kBatchSize = 6;

  SelectHistoryDialog(LoadCallback onLoad, SavedCallback onSaved, QWidget* parent = nullptr);
  ~SelectHistoryDialog() override;

  // Installed at start-up by the manual library's side; without one the dialog offers no
  // saving (its save button stays hidden).
  static void SetSaveDialogMaker(SaveDialogMaker maker);
  // Tests give the games directly; null restores the board command log.
  static void SetHistoryReaderForTesting(HistoryReader reader);

  std::vector<ChessHistoryItemForm*> Tiles() const;
  size_t QueuedGames() const { return queue_.size(); }
  bool EmptyPageShown() const { return blank_page_ != nullptr; }
  QScrollArea* scrollArea() const { return scrollArea_; }
  QPushButton* importButton() const { return btn_leading_in_; }
  QPushButton* saveButton() const { return btn_save_; }
  QPushButton* closeButton() const { return btn_close_; }
  SelectConfirmForm* confirmForm() const { return confirm_; }
  MsgBox* noMovesQuestion() const { return no_moves_question_; }
  QDialog* saveDialog() const { return save_dialog_; }

 public slots:
  void SlotClickedClose();
  void SlotClickedConfirm();
  void SlotClickedSave();
  void SlotScrollToEnd(int value);
  // Escape closes the dialog as its close button does.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildForm();
  void LoadBatch();
  void AddTile(const HistoryBoardEntry& game);
  void ShowEmptyPage();
  ChessHistoryItemForm* SelectedTile() const;
  void OpenSaveDialog(bool isCurrent, int historyIndex);
  void OnConfirmAnswer(bool confirmed);
  void OnSaveAnswer(const std::wstring& name, int64_t folderId, bool saved);

  LoadCallback on_load_;
  SavedCallback on_saved_;
  std::deque<HistoryBoardEntry> queue_;
  bool loading_ = false;
  FlowLayout* flow_ = nullptr;
  CommonBlankPage* blank_page_ = nullptr;
  SelectConfirmForm* confirm_ = nullptr;
  QPointer<MsgBox> no_moves_question_;
  QPointer<QDialog> save_dialog_;
  // The game the latest import or save click chose.
  int pending_load_index_ = -1;
  bool pending_save_current_ = false;
  int pending_save_index_ = -1;

  QFrame* fr_title_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QLabel* lb_tip_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QWidget* scrollAreaWidgetContents_ = nullptr;
  QFrame* fr_button_ = nullptr;
  QPushButton* btn_save_ = nullptr;
  QPushButton* btn_leading_in_ = nullptr;
};
