#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "manual/ui/import_game_record.h"

class QLabel;
class QListWidget;
class QPushButton;
class QFrame;
class FlowLayout;

// One row of the failed-files list: the file's number, an icon of the teacher's kind of
// game, the file key, and its failed games (a list for a file of several games, one
// reason beside the title for a one-game file).
class LoadFailedItemForm : public QWidget {
  Q_OBJECT

 public:
  LoadFailedItemForm(int number, const std::wstring& fileKey,
                     const std::vector<FailedGameEntry>& entries, QWidget* parent);

  QLabel* NumberLabel() const { return lb_num; }
  QLabel* TitleLabel() const { return lb_title; }
  QLabel* ReasonLabel() const { return lb_fail_reason; }
  QListWidget* GameList() const { return listWidget; }
  QFrame* GamesFrame() const { return fr_forms; }

 private:
  QLabel* lb_num = nullptr;
  QLabel* lb_icon = nullptr;
  QLabel* lb_title = nullptr;
  QLabel* lb_fail_reason = nullptr;
  QFrame* fr_forms = nullptr;
  QListWidget* listWidget = nullptr;
  std::vector<FailedGameEntry> entries_;
  std::wstring fileKey_;
  int number_ = 0;
};

// The files of an import of which at least one game failed, numbered in file-key order.
// Built once from a copy of the import dialog's records; centred on its parent when
// shown.
class LoadFailedForm : public QWidget {
  Q_OBJECT

 public:
  LoadFailedForm(ImportRecordMap records, QWidget* parent);
  // Shown in the middle of its parent.
  void setVisible(bool visible) override;

  // The rows, in order (for tests and screenshots).
  std::vector<LoadFailedItemForm*> Rows() const { return rows_; }
  QPushButton* CloseButton() const { return btn_close; }

 signals:
  void SignalClose();

 private:
  QPushButton* btn_close = nullptr;
  FlowLayout* flow_ = nullptr;
  ImportRecordMap records_;
  FailedEntryMap failed_;
  std::vector<LoadFailedItemForm*> rows_;
};

// The reason shown for a failed game: its own, or "文件解析失败" when it has none.
QString FailedReasonText(const std::wstring& reason);
