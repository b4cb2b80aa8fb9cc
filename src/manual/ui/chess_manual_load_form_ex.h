#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "common/base_file_info.h"

class BaseFileForm;
class FlowLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

// Who plays a side of a manual loaded in playing mode.
enum ChessOperator : int {
  kChessOperatorStudent = 0,
  kChessOperatorTeacher = 1,
};

// Puts one manual of the library onto the board of a running lesson: the teacher
// browses the library folder by folder (pages of 30, without empty manuals), picks a
// manual, and the dialog checks that this client and the other side can replay its
// format, asks for the players when the manual was saved in playing mode, and hands
// (title, content, mode, white, black) to the completion callback. A modal dialog over
// the lesson window, made for each use; closing deletes it. UI thread only.
class ChessManualLoadFormEx : public QDialog, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // (title, content as stored, ChessEducationMode, white ChessOperator, black ChessOperator)
  using Loaded = std::function<void(std::wstring title, std::string content, int mode,
                                    int white, int black)>;
  static constexpr int kPageSize = 30;

  ChessManualLoadFormEx(bool isOneToOne, Loaded onLoaded, QWidget* parent = nullptr);
  ~ChessManualLoadFormEx() override;

  void SetHostWindow(QWidget* host) { hostWindow_ = host; }

  int64_t currentFolderId() const { return currentFolderId_; }
  int64_t nextPage() const { return nextPage_; }
  bool requestPending() const { return requestPending_; }
  const std::set<int64_t>& shownIds() const { return shownIds_; }
  // The tiles in layout order.
  std::vector<BaseFileForm*> Tiles() const;
  QLabel* titleLabel() const { return lb_title_; }
  QToolButton* returnButton() const { return btn_return_; }
  QFrame* emptyFrame() const { return frame_empty_; }
  QFrame* centerFrame() const { return frame_center_; }
  QPushButton* confirmButton() const { return btn_confirm_; }
  QPushButton* cancelButton() const { return btn_cancel_; }
  QPushButton* closeButton() const { return btn_close_; }
  QScrollArea* scrollArea() const { return scrollArea_; }

 public slots:
  void SlotClickCancel();
  void SlotClickConfirm();
  void SlotClickClose();
  void SlotClickReturn();
  void SlotValueChanged(int value);

 private:
  void RegisterListeners();
  void RequestNextPage();
  void OnFilesListed(const std::vector<BaseFileInfo>& files);
  void OnPageState(int64_t folderId, int next);
  bool AddFileTile(int64_t id);
  void OpenFolder(int64_t id);
  void ResetAllTiles();
  int64_t FindSelectedManualId() const;
  void OnPlayersChosen(const BaseFileInfo& record, bool confirmed, int white, int black);

  FlowLayout* tileLayout_ = nullptr;
  int64_t currentFolderId_ = 0;
  int64_t nextPage_ = 0;
  bool requestPending_ = false;
  std::set<int64_t> shownIds_;
  Loaded onLoaded_;
  std::function<void()> unregisterListener_;
  QWidget* hostWindow_ = nullptr;
  bool isOneToOne_ = false;

  QHBoxLayout* top_layout_ = nullptr;
  QHBoxLayout* title_layout_ = nullptr;
  QToolButton* btn_return_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QFrame* frame_empty_ = nullptr;
  QFrame* frame_center_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_confirm_ = nullptr;
};
