/*
 * Tests a search box that keeps its past entries in a file and offers them in a pop-up. The
 * fixture gives each test its own history path and an active window; MakeEdit opens a box on that
 * path, Save enters a text and stores it, and FileEntries decodes the file independently of the
 * box. Comparing history() with FileEntries() separates what is held in memory from what reached
 * the disk, and the two may differ. The file is a JSON array in Base64. Later tests drive the box
 * through focus, keys, input method events and the pop-up's own signals.
 */
#include "ui/u_line_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "base/encoding_util.h"
#include "support/test_env.h"
#include "ui/u_popup_window.h"
#include "ui_u_popup_window.h"
#include "widget_test_util.h"

namespace {

class ULineEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    // A new folder means the test starts without a history file.
    path_ = testenv::MakeTempDir("search") + "search.dat";
    window_.resize(500, 200);
    window_.show();
    // Keyboard focus needs an active window; without one the tests that wait for hasFocus or the
    // pop-up would fail.
    QApplication::setActiveWindow(&window_);
  }
  // The window owns the box and deletes it unless a test does so first. path_ is read at each
  // call, so a test can change it and open a box on another file.
  ULineEdit* MakeEdit() {
    auto* edit = new ULineEdit(path_.toStdWString(), &window_);
    edit->setGeometry(60, 20, 300, 30);
    edit->show();
    return edit;
  }
  void Save(ULineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->SaveSearchHistory();
  }
  // The history as the file holds it.
  QStringList FileEntries() {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return {"<missing>"};
    std::string json;
    // The two markers make a failed comparison tell a missing file from one that does not decode.
    if (!Base64Decode(file.readAll().toStdString(), &json)) return {"<not base64>"};
    Json::Value root;
    Json::Reader().parse(json, root);
    QStringList out;
    for (const Json::Value& v : root) out << QString::fromStdString(v.asString());
    return out;
  }
  // ASSERT_TRUE can only be used in a function returning void. It leaves just this helper, so the
  // calling test carries on after a failure.
  static void WriteFileAt(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  void WriteFile(const QByteArray& bytes) {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  QWidget window_;
  QString path_;
};

TEST_F(ULineEditTest, SavingKeepsEntriesUniqueAndMovesRepeatsToTheEnd) {
  ULineEdit* edit = MakeEdit();
  Save(edit, "abc");
  // Saving the same text twice in a row leaves one entry.
  Save(edit, "abc");
  EXPECT_EQ(edit->history(), QStringList({"abc"}));
  Save(edit, "x");
  Save(edit, "abc");
  EXPECT_EQ(edit->history(), QStringList({"x", "abc"}));
  EXPECT_EQ(FileEntries(), QStringList({"abc", "x"}));  // a moved entry is not rewritten
  // An empty text is not stored, so the count stays at 2.
  Save(edit, "");
  EXPECT_EQ(edit->history().size(), 2);

  // The next new entry writes the order held in memory. Entries are case-sensitive
  // and UTF-8 on disk; another box reads the same history.
  Save(edit, "ABC");
  Save(edit, "王老师的学生");
  ULineEdit* again = MakeEdit();
  EXPECT_EQ(again->history(), QStringList({"x", "abc", "ABC", "王老师的学生"}));
  QFile file(path_);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  std::string json;
  ASSERT_TRUE(Base64Decode(file.readAll().toStdString(), &json));
  // Looks at the decoded JSON text itself, since a JSON reader would also accept escaped
  // characters and hide the difference.
  EXPECT_NE(json.find("王老师的学生"), std::string::npos);
}

TEST_F(ULineEditTest, HistoryIsCappedAt200) {
  // A file from elsewhere with 300 entries loads whole.
  Json::Value root(Json::arrayValue);
  for (int i = 0; i < 300; ++i) root.append("entry" + std::to_string(i));
  std::string encoded;
  Base64Encode(Json::FastWriter().write(root), &encoded);
  WriteFile(QByteArray::fromStdString(encoded));
  ULineEdit* edit = MakeEdit();
  // The cap applies when saving, not when loading.
  EXPECT_EQ(edit->history().size(), 300);
  Save(edit, "new");
  EXPECT_EQ(edit->history().size(), 200);
  // The 300 loaded entries and the new one make 301, so the oldest 101, entry0 to entry100, are
  // dropped. That leaves 199 old entries plus "new".
  EXPECT_EQ(edit->history().first(), QString("entry101"));
  EXPECT_EQ(edit->history().last(), QString("new"));
  EXPECT_EQ(FileEntries().size(), 200);
}

TEST_F(ULineEditTest, BadFilesGiveAnEmptyHistory) {
  const QByteArray cases[] = {
      "",                                                          // cleared
      "%%% not base64 %%%",                                        //
      QByteArray("not json").toBase64(),                           //
      QByteArray("{\"a\":\"b\"}").toBase64(),                      // not an array
  };
  for (const QByteArray& bytes : cases) {
    WriteFile(bytes);
    ULineEdit* edit = MakeEdit();
    EXPECT_TRUE(edit->history().isEmpty()) << bytes.toStdString();
    // Removes the box before the next case rewrites the file it was opened on.
    delete edit;
  }
  // Numbers and booleans read as text, null as an empty text.
  WriteFile(QByteArray("[\"a\", 12, true, null]").toBase64());
  EXPECT_EQ(MakeEdit()->history(), QStringList({"a", "12", "true", ""}));
}

// A "search.dat" that exists but cannot be read: the box starts at once with an
// empty history, and neither a save nor clearing replaces the file, which may hold
// the teacher's old history.
TEST_F(ULineEditTest, UnreadableHistoryFileIsNeverReplaced) {
  // Valid content, so in the permission case an empty history comes from the failed read and not
  // from bad data.
  const QByteArray old_history = QByteArray("[\"旧记录\"]").toBase64();
  // Each case pairs a function that puts something at the path with one that tells whether it is
  // still there afterwards.
  const struct {
    const char* name;
    std::function<void(const QString&)> make;
    std::function<bool(const QString&)> unchanged;
  } cases[] = {
      {"fifo", [](const QString& p) { ASSERT_EQ(mkfifo(QFile::encodeName(p), 0600), 0); },
       [](const QString& p) {
         // Only the file type is checked. Opening a pipe for reading would block until a writer
         // appears, which is also why a box that simply opened it would hang.
         struct stat st;
         return stat(QFile::encodeName(p), &st) == 0 && S_ISFIFO(st.st_mode);
       }},
      {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
       [](const QString& p) { return QFileInfo(p).isDir(); }},
      {"300 MB",
       [&](const QString& p) {
         QFile file(p);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(old_history);
         // Growing the file after the write keeps the old entries at its start, so a replacement
         // would show as a change of size.
         ASSERT_TRUE(file.resize(300LL << 20));  // sparse: costs no disk
       },
       [](const QString& p) { return QFileInfo(p).size() == (300LL << 20); }},
      {"no permission",
       [&](const QString& p) {
         QFile file(p);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(old_history);
         file.close();
         ASSERT_EQ(chmod(QFile::encodeName(p), 0), 0);
       },
       [&](const QString& p) {
         // Access has to be restored before the content can be compared. This changes the file's
         // mode, so the check must come after the last use of the box.
         chmod(QFile::encodeName(p), 0600);
         QFile file(p);
         return file.open(QIODevice::ReadOnly) && file.readAll() == old_history;
       }},
  };
  for (const auto& c : cases) {
    // Permissions do not stop root from reading.
    if (std::string(c.name) == "no permission" && geteuid() == 0) continue;
    // Set before MakeEdit, which hands the current path to the box.
    path_ = testenv::MakeTempDir("unreadable") + "search.dat";
    c.make(path_);
    ULineEdit* edit = MakeEdit();
    EXPECT_TRUE(edit->history().isEmpty()) << c.name;
    EXPECT_FALSE(edit->history_file_writable()) << c.name;
    Save(edit, "新搜索");
    EXPECT_EQ(edit->history(), QStringList({"新搜索"})) << c.name;  // kept in memory
    // Clearing is the second way to overwrite the file, so it is tried before the check as well.
    edit->SlotClearHistory();
    EXPECT_TRUE(c.unchanged(path_)) << c.name;
    delete edit;
  }
  // A file that is absent is simply created by the first save.
  path_ = testenv::MakeTempDir("absent") + "search.dat";
  ULineEdit* edit = MakeEdit();
  EXPECT_TRUE(edit->history_file_writable());
  Save(edit, "新搜索");
  EXPECT_EQ(FileEntries(), QStringList({"新搜索"}));
}

TEST_F(ULineEditTest, PopupShowsRecentOrMatchingEntries) {
  ULineEdit* edit = MakeEdit();
  // Empty history: focusing shows nothing.
  edit->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(uitest::WaitUntil([&] { return edit->hasFocus(); }));
  EXPECT_FALSE(edit->popup()->isVisible());
  // Dropping the focus lets the next setFocus cause a new focus event, this time with a history to
  // show.
  edit->clearFocus();

  for (const char* t : {"a1", "a2", "cab", "AB", "abc", "a5", "a6"}) Save(edit, t);
  // The last Save left "a6" in the box, and a non-empty text would filter the list.
  edit->clear();
  edit->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(uitest::WaitUntil([&] { return edit->popup()->isVisible(); }));
  // Of the seven entries the five newest are listed, newest first; "a1" and "a2" are left out.
  EXPECT_EQ(edit->popup()->Items(), QStringList({"a6", "a5", "abc", "AB", "cab"}));
  EXPECT_EQ(edit->popup()->form()->list_strs->height(), 250);
  EXPECT_EQ(edit->popup()->size(), QSize(336, 319));
  const QPoint below = edit->mapToGlobal(QPoint(0, edit->height()));
  EXPECT_EQ(edit->popup()->pos(), QPoint(below.x() - 40, below.y() + 1));

  QTest::keyClicks(edit, "ab");
  // Entries match when they contain the text anywhere, with case respected: "abc" and "cab"
  // qualify and "AB" does not. The newest still comes first.
  EXPECT_EQ(edit->popup()->Items(), QStringList({"abc", "cab"}));
  // The box now holds "abzz", which no entry contains, so the pop-up hides.
  QTest::keyClicks(edit, "zz");
  EXPECT_FALSE(edit->popup()->isVisible());

  edit->clearFocus();
  EXPECT_FALSE(edit->popup()->isVisible());
}

TEST_F(ULineEditTest, ReturnAndEnterCommitAndPickingDoesNotSave) {
  ULineEdit* edit = MakeEdit();
  QSignalSpy search(edit, &ULineEdit::SignalSearchTea);
  QSignalSpy start(edit, &ULineEdit::SignalStartSearch);
  // The spies count each signal separately; this shared list records the order between the two.
  std::vector<std::string> order;
  QObject::connect(edit, &ULineEdit::SignalSearchTea, [&] { order.push_back("tea"); });
  QObject::connect(edit, &ULineEdit::SignalStartSearch, [&] { order.push_back("start"); });
  edit->setFocus(Qt::MouseFocusReason);
  edit->setText("张三");
  QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(search.count(), 1);
  // Enter on the keypad saves the text and emits SignalSearchTea alone. Return emits
  // SignalStartSearch as well, after it.
  EXPECT_EQ(start.count(), 0);
  EXPECT_EQ(edit->history(), QStringList({"张三"}));
  edit->setText("李四");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(search.count(), 2);
  EXPECT_EQ(start.count(), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"tea", "tea", "start"}));

  // Picking an entry of the pop-up fills the box without saving.
  edit->clear();
  ASSERT_TRUE(uitest::WaitUntil([&] { return edit->popup()->isVisible(); }));
  QListWidget* list = edit->popup()->form()->list_strs;
  ASSERT_EQ(list->count(), 2);
  // The list shows the newest entry first, so row 1 is the older "张三". The signal is emitted
  // directly, with no mouse event needed.
  emit list->itemClicked(list->item(1));
  EXPECT_EQ(edit->text(), QString("张三"));
  EXPECT_FALSE(edit->popup()->isVisible());
  // Picking counts as a search, so SignalSearchTea rises to 3 while SignalStartSearch stays at 1.
  EXPECT_EQ(search.count(), 3);
  EXPECT_EQ(start.count(), 1);
  // The order gives it away: a save would have moved "张三" to the end.
  EXPECT_EQ(edit->history(), QStringList({"张三", "李四"}));
}

TEST_F(ULineEditTest, ClearingLeavesAnEmptyFile) {
  ULineEdit* edit = MakeEdit();
  Save(edit, "one");
  Save(edit, "two");
  emit edit->popup()->form()->btn_clear->clicked();
  EXPECT_TRUE(edit->history().isEmpty());
  // The file is emptied, not removed, and a new box reads the empty file as no history.
  EXPECT_EQ(QFile(path_).size(), 0);
  EXPECT_TRUE(MakeEdit()->history().isEmpty());
}

TEST_F(ULineEditTest, CompositionIsNotShownAndCommitIsInserted) {
  ULineEdit* edit = MakeEdit();
  Save(edit, "围棋班");
  edit->clear();
  // Text still being composed travels as pre-edit text with no commit string, so text() stays
  // empty and no list is offered for it.
  QInputMethodEvent composing("wei", {});
  QApplication::sendEvent(edit, &composing);
  EXPECT_EQ(edit->text(), QString());
  EXPECT_FALSE(edit->popup()->isVisible());
  QInputMethodEvent commit;
  commit.setCommitString("围棋");
  QApplication::sendEvent(edit, &commit);
  EXPECT_EQ(edit->text(), QString("围棋"));
  // The committed text filters the list like typed text: "围棋" is contained in "围棋班".
  EXPECT_EQ(edit->popup()->Items(), QStringList({"围棋班"}));
}

TEST_F(ULineEditTest, DefaultPathIsInTheApplicationDataFolder) {
  const QString path = QString::fromStdWString(ULineEdit::DefaultHistoryPath());
  EXPECT_TRUE(path.endsWith("/Kalmorvend_tea/search.dat")) << path.toStdString();
  EXPECT_TRUE(path.startsWith(testenv::DataDir())) << path.toStdString();
}

TEST_F(ULineEditTest, NoHistoryFileWithoutAnApplicationDataFolder) {
  // The data folder cannot be made (its parent is a file): no history is kept on
  // disk, and nothing lands in the working folder.
  const QString blocker = testenv::MakeTempDir("blocked") + "file";
  // A plain file where a folder is needed makes creating "data" below it fail even for root, which
  // permissions would not.
  WriteFileAt(blocker);
  // The environment and the working folder belong to the whole process, so both are put back for
  // later tests. The checks in between are EXPECTs, which carry on after a failure and so reach
  // the restoring lines.
  const QByteArray saved_home = qgetenv("XDG_DATA_HOME");
  const QString saved_cwd = QDir::currentPath();
  const QString cwd = testenv::MakeTempDir("cwd");
  qputenv("XDG_DATA_HOME", (blocker + "/data").toUtf8());
  QDir::setCurrent(cwd);
  EXPECT_TRUE(ULineEdit::DefaultHistoryPath().empty());
  // Created after the environment has changed, because without a path argument the box depends on
  // the default one. As a local object it is destroyed before window_, which then no longer lists
  // it as a child.
  ULineEdit edit(&window_);
  Save(&edit, "abc");
  EXPECT_EQ(edit.history(), QStringList({"abc"}));
  emit edit.popup()->form()->btn_clear->clicked();
  QDir::setCurrent(saved_cwd);
  qputenv("XDG_DATA_HOME", saved_home);
  // The folder is listed by its full path, so this works after the working folder has been
  // restored. Hidden files are included to catch a stray dot file.
  EXPECT_EQ(QDir(cwd).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
