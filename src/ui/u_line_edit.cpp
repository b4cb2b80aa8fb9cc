/*
 * Keeps a search history in memory, oldest first, and offers matching entries in a pop-up as the
 * text or focus changes. The file holds a Base64-encoded JSON array of strings; it is read once
 * during construction and written back when a new text is saved or the history is cleared. The
 * result of that first read decides whether the file may be written at all. Typing reaches the
 * pop-up through textChanged, and a pick in the pop-up comes back as a signal that fills the box
 * and announces a search.
 */
#include "ui/u_line_edit.h"

#include <QFile>
#include <QKeyEvent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <json/json.h>

#include <memory>
#include <sstream>

#include "base/encoding_util.h"
#include "base/file_util.h"
#include "common/app_data_folder.h"
#include "ui/u_popup_window.h"

namespace {

constexpr int kPopupWidth = 336;
constexpr int kPopupHeight = 319;

// Any JSON value as text: strings as they are, numbers and booleans in their text
// form, null (and containers, which the program never writes) as "".
QString EntryText(const Json::Value& value) {
  if (value.isString()) return QString::fromStdString(value.asString());
  // A number 12 becomes "12" and true becomes "true". Containers must not get here, as asString()
  // throws on them.
  if (value.isBool() || value.isNumeric()) return QString::fromStdString(value.asString());
  return QString();
}

// Absent and unreadable are kept apart because an absent file may be created by a later save,
// while an unreadable one turns writing off.
enum class FileRead { kAbsent, kRead, kUnreadable };

// Reads the whole file when it is a regular file of at most `max_bytes`, without
// ever blocking: a FIFO, a device or a folder is refused before it is opened, and
// the open itself does not wait for a writer.
FileRead ReadRegularFile(const std::wstring& path, int64_t max_bytes, std::string* out) {
  out->clear();
  if (path.empty()) return FileRead::kAbsent;
  const QByteArray name = QFile::encodeName(QString::fromStdWString(path));
  struct stat info;
  if (stat(name.constData(), &info) != 0) return errno == ENOENT ? FileRead::kAbsent
                                                                 : FileRead::kUnreadable;
  if (!S_ISREG(info.st_mode) || info.st_size > max_bytes) return FileRead::kUnreadable;
  const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::kAbsent : FileRead::kUnreadable;
  // The path may have been replaced between the two looks.
  FileRead result = FileRead::kRead;
  // fstat looks at the file actually opened, so the type and size checks hold for what is read
  // below, whatever the path names by now.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > max_bytes) {
    result = FileRead::kUnreadable;
  } else {
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof(buffer));
      if (n < 0 && errno == EINTR) continue;
      // The size is checked again before each append, since the file can grow after fstat; the
      // buffer never holds more than max_bytes.
      if (n < 0 || static_cast<int64_t>(out->size()) + n > max_bytes) {
        result = FileRead::kUnreadable;
        break;
      }
      if (n == 0) break;
      out->append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  // A failure halfway leaves no partial content for the caller.
  if (result != FileRead::kRead) out->clear();
  return result;
}

}  // namespace

ULineEdit::ULineEdit(QWidget* parent) : QLineEdit(parent), history_path_(DefaultHistoryPath()) {
  Init();
}

ULineEdit::ULineEdit(const std::wstring& history_path, QWidget* parent)
    : QLineEdit(parent), history_path_(history_path) {
  Init();
}

std::wstring ULineEdit::DefaultHistoryPath() {
  // No data folder: no file at all, rather than one in the working folder.
  const std::wstring folder = GetAppDataFolder();
  return folder.empty() ? folder : folder + L"search.dat";
}

// Both constructors end here, after history_path_ is set, which the loading needs. The pop-up is a
// child of the box, so Qt deletes it with the box.
void ULineEdit::Init() {
  setFocusPolicy(Qt::ClickFocus);
  popup_ = new UPopupWindow(this);
  popup_->setFixedSize(kPopupWidth, kPopupHeight);
  popup_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  // Clicks in the pop-up keep the box focused.
  popup_->setFocusProxy(this);
  setContextMenuPolicy(Qt::NoContextMenu);
  LoadSearchHistory();
  connect(this, &QLineEdit::textChanged, this, &ULineEdit::SlotMatchStrings);
  connect(popup_, &UPopupWindow::SignalSetText, this, &ULineEdit::SlotSearchTea);
  connect(popup_, &UPopupWindow::SignalClearHistory, this, &ULineEdit::SlotClearHistory);
}

// Only an unreadable file turns writing off. Content that cannot be decoded or parsed, or is no
// array, leaves the history empty with writing still on.
void ULineEdit::LoadSearchHistory() {
  std::string encoded;
  const FileRead read = ReadRegularFile(history_path_, kMaxHistoryFileBytes, &encoded);
  if (read == FileRead::kUnreadable) history_file_writable_ = false;
  if (read != FileRead::kRead) return;
  std::string text;
  if (!Base64Decode(encoded, &text)) return;
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return;
  if (!root.isArray()) return;
  for (const Json::Value& entry : root) history_.append(EntryText(entry));
}

void ULineEdit::WriteHistory() const {
  if (!history_file_writable_) return;
  Json::Value root(Json::arrayValue);
  for (const QString& entry : history_) root.append(entry.toStdString());
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "   ";
  builder["emitUTF8"] = true;
  std::string encoded;
  Base64Encode(Json::writeString(builder, root), &encoded);
  // Written whole through a new file that replaces the old one; a failed write
  // keeps the history in memory for the next save.
  WriteStringToFile(history_path_, encoded);
}

void ULineEdit::SaveSearchHistory() {
  const QString current = text();
  if (current.isEmpty()) return;
  const int index = history_.indexOf(current);
  if (index >= 0) {
    // The last place is the newest: searching B again in [A, B, C] gives [A, C, B], so no text is
    // added twice.
    history_.move(index, history_.size() - 1);
    return;
  }
  history_.append(current);
  while (history_.size() > kMaxHistory) history_.removeFirst();
  WriteHistory();
}

void ULineEdit::HidePopup() {
  if (popup_) popup_->hide();
}

// Walks from the end, so the newest comes first: of seven entries it returns those at indexes 6
// down to 2.
QStringList ULineEdit::RecentEntries() const {
  QStringList entries;
  for (int i = history_.size() - 1; i >= 0 && entries.size() < kShownEntries; --i)
    entries << history_.at(i);
  return entries;
}

void ULineEdit::ShowPopup(const QStringList& entries) {
  popup_->SetItems(entries);
  // The pop-up is a window of its own, so move() takes screen coordinates, not those of the box.
  const QPoint below = mapToGlobal(QPoint(0, height()));
  popup_->move(below.x() - 40, below.y() + 1);
  popup_->show();
}

// Runs on each text change, including those made by setText(). An empty box offers the recent
// entries; otherwise the match is case-sensitive and newest first.
void ULineEdit::SlotMatchStrings(const QString& current) {
  if (current.isEmpty()) {
    const QStringList recent = RecentEntries();
    if (!recent.isEmpty()) ShowPopup(recent);
    return;
  }
  QStringList matches;
  for (int i = history_.size() - 1; i >= 0 && matches.size() < kShownEntries; --i)
    if (history_.at(i).contains(current, Qt::CaseSensitive)) matches << history_.at(i);
  if (matches.isEmpty()) {
    popup_->hide();
    return;
  }
  ShowPopup(matches);
}

void ULineEdit::SlotSearchTea(QString& picked) {
  setText(picked);
  // Hiding must come after setText(): the change runs SlotMatchStrings, which finds the picked
  // text in the history and shows the pop-up again.
  popup_->hide();
  emit SignalSearchTea();
}

void ULineEdit::SlotClearHistory() {
  popup_->hide();
  history_.clear();
  if (history_file_writable_) WriteStringToFile(history_path_, std::string());
}

// Return emits both signals, the keypad's Enter only SignalSearchTea. The history is saved before
// either, so their receivers already see the new entry.
void ULineEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    popup_->hide();
    SaveSearchHistory();
    emit SignalSearchTea();
    if (key == Qt::Key_Return) emit SignalStartSearch();
  }
  QLineEdit::keyPressEvent(event);
}

void ULineEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Gaining focus changes no text, so SlotMatchStrings does not run and the recent entries are
  // offered from here.
  if (text().isEmpty()) {
    const QStringList recent = RecentEntries();
    if (!recent.isEmpty()) ShowPopup(recent);
  }
}

void ULineEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  popup_->hide();
}

void ULineEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->preeditString().isEmpty()) {
    popup_->hide();
    return;
  }
  // insert() replaces any selection and fires textChanged, so committed text looks up matches just
  // as typed text does.
  if (!event->commitString().isEmpty()) insert(event->commitString());
}
