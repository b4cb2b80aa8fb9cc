#pragma once

#include <QLineEdit>
#include <QStringList>

#include <cstdint>
#include <string>

class UPopupWindow;

// Search box that remembers what was searched: up to 200 texts in "search.dat" in
// the application data folder, offered in a pop-up under the box (the five newest,
// or the five newest that contain the typed text).
class ULineEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kMaxHistory = 200;
  static constexpr int kShownEntries = 5;
  // Far above 200 entries of any length a search box is given.
  static constexpr int64_t kMaxHistoryFileBytes = 8 << 20;

  explicit ULineEdit(QWidget* parent = nullptr);
  // History kept in `history_path` instead of the application data folder.
  ULineEdit(const std::wstring& history_path, QWidget* parent);

  // Adds the current text to the history (newest) and saves it.
  void SaveSearchHistory();
  void HidePopup();

  const QStringList& history() const { return history_; }
  // False when "search.dat" exists but could not be read (not a regular file, too
  // large, no permission): the history then lives in memory only, and the file,
  // which may hold the teacher's old history, is never overwritten.
  bool history_file_writable() const { return history_file_writable_; }
  UPopupWindow* popup() const { return popup_; }
  // The file "search.dat" of the application data folder.
  static std::wstring DefaultHistoryPath();

 signals:
  void SignalSearchTea();
  void SignalStartSearch();

 public slots:
  void SlotMatchStrings(const QString& text);
  void SlotSearchTea(QString& text);
  void SlotClearHistory();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void Init();
  void LoadSearchHistory();
  void WriteHistory() const;
  QStringList RecentEntries() const;
  void ShowPopup(const QStringList& entries);

  QStringList history_;
  std::wstring history_path_;
  UPopupWindow* popup_ = nullptr;
  bool history_file_writable_ = true;
};
