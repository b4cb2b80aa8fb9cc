// The move, delete and new-item dialogs of the library against the service double.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QApplication>

#include "manual/ui/chess_manual_create_file_form_ex.h"
#include "manual/ui/chess_manual_create_form_ex.h"
#include "manual/ui/chess_manual_delete_file_form_ex.h"
#include "manual/ui/chess_manual_select_move_form_ex.h"
#include "manual/ui/chess_manual_select_move_item_form_ex.h"
#include "manual_ui_support.h"
#include "sdk/webview/q_cef_view.h"

namespace manualtest {
namespace {

// Builds the dialogs directly, acts on them through their slots or through mouse and key events,
// and compares what their widgets show. Rows, texts and toasts are read at once, while changes
// that travel through the service are awaited with WaitUntil and then read from the shared
// ChessManualResourceCache. The fixture's hides_, overlay_ and created_ tell whether a dialog
// closed, was replaced by an editor, or led to a new item. RowIds gives the folder list as ids in
// row order, so one comparison covers content, order and duplicates.
std::vector<int64_t> RowIds(ChessManualSelectMoveFormEx* dialog) {
  std::vector<int64_t> ids;
  QListWidget* list = dialog->listWidget();
  // Each item must carry a ChessManualSelectMoveItemFormEx, because the cast below is unchecked
  // and its result is used at once.
  for (int i = 0; i < list->count(); ++i)
    ids.push_back(static_cast<ChessManualSelectMoveItemFormEx*>(list->itemWidget(list->item(i)))->folderId());
  return ids;
}

using ManualMoveDeleteTest = ManualUiTest;

// Moves a manual and a folder together out of the root. kEndgames is a folder and is itself being
// moved, so kOpenings is the one row left; the next test moves just kLessonOne and gets both
// folders.
TEST_F(ManualMoveDeleteTest, MoveWalksFoldersAndRefusesTheSourceFolder) {
  LoadLibrary();
  auto* dialog = new ChessManualSelectMoveFormEx({kLessonOne, kEndgames});
  ASSERT_TRUE(ShowInManualShadowForm(dialog));
  // The cached root folders at once; the folder being moved is not offered.
  EXPECT_EQ(RowIds(dialog), std::vector<int64_t>{kOpenings});
  EXPECT_EQ(dialog->titleLabel()->text(), "请选择文件夹");
  EXPECT_TRUE(dialog->returnFrame()->isHidden());
  // nextPage turning 1 marks the first reply as handled. The rows checked before came from the
  // cache, so comparing again after this wait covers the merging of both sources.
  ASSERT_TRUE(WaitUntil([&] { return dialog->nextPage() == 1; }));
  EXPECT_EQ(RowIds(dialog), std::vector<int64_t>{kOpenings}) << "the reply adds no row twice";

  // The dialog still stands at the root, where the two items already are, so the confirm ends in a
  // toast and nothing is hidden.
  dialog->SlotClickConfirm();
  EXPECT_EQ(SToast::Instance()->message(), "不能移动到原目录");
  EXPECT_EQ(hides_, 0);

  // A right press does nothing; a left press opens the folder.
  auto* row = static_cast<ChessManualSelectMoveItemFormEx*>(
      dialog->listWidget()->itemWidget(dialog->listWidget()->item(0)));
  EXPECT_EQ(row->nameLabel()->text(), "开局练习");
  QTest::mousePress(row, Qt::RightButton);
  // Folder id 0 is the root, so the right press has left the dialog where it was.
  EXPECT_EQ(dialog->currentFolderId(), 0);
  QTest::mousePress(row, Qt::LeftButton);
  EXPECT_EQ(dialog->currentFolderId(), kOpenings);
  EXPECT_EQ(RowIds(dialog), std::vector<int64_t>{kSicilian}) << "manuals get no row";
  EXPECT_EQ(dialog->titleLabel()->text(), "开局练习");
  EXPECT_FALSE(dialog->returnFrame()->isHidden());

  // The target now differs from the source folder, so the same slot accepts. The dialog hides at
  // once, but the new parent reaches the cache later and has to be awaited. kEndgames is then read
  // without a second wait, so both moves must have arrived by that time.
  dialog->SlotClickConfirm();
  EXPECT_EQ(hides_, 1);
  auto* cache = ChessManualResourceCache::GetInstance();
  ASSERT_TRUE(WaitUntil([&] { return cache->GetResourceInfo(kLessonOne).parentId == kOpenings; }));
  EXPECT_EQ(cache->GetResourceInfo(kEndgames).parentId, kOpenings);
}

// Goes into a folder that holds manuals but no folders, then back up. The dialog is never shown
// here, so the checks use isHidden, which reads the widget's own flag; isVisible would be false
// throughout.
TEST_F(ManualMoveDeleteTest, AFolderWithoutFoldersShowsTheEmptyPage) {
  LoadLibrary();
  ChessManualSelectMoveFormEx dialog({kLessonOne});
  ASSERT_EQ(RowIds(&dialog), (std::vector<int64_t>{kOpenings, kEndgames}));
  // Index 1 is kEndgames, as the assertion on RowIds has just established. That assertion is
  // fatal, so the test does not go on to use a row that is not there.
  auto* row = static_cast<ChessManualSelectMoveItemFormEx*>(
      dialog.listWidget()->itemWidget(dialog.listWidget()->item(1)));
  QTest::mousePress(row, Qt::LeftButton);
  EXPECT_TRUE(RowIds(&dialog).empty());
  EXPECT_FALSE(dialog.emptyFrame()->isHidden());
  // The empty page first appears from cached data. The service's reply must not take it away again
  // when it brings nothing but manuals.
  ASSERT_TRUE(WaitUntil([&] { return dialog.nextPage() == 1; }));
  EXPECT_FALSE(dialog.emptyFrame()->isHidden()) << "a page of manuals only adds no row";
  // Return goes up one level, here from kEndgames to the root, whose folders replace the empty
  // page.
  dialog.SlotClickReturn();
  EXPECT_EQ(dialog.currentFolderId(), 0);
  EXPECT_TRUE(dialog.emptyFrame()->isHidden());
  dialog.SlotClickReturn();  // at the root: nothing
  EXPECT_EQ(dialog.currentFolderId(), 0);
  dialog.SlotClickCancel();
  EXPECT_EQ(hides_, 1);
}

// Inside a folder the return button shows its whole arrow and text, not an ellipsis.
TEST_F(ManualMoveDeleteTest, TheReturnButtonShowsItsWholeArrowAndText) {
  LoadLibrary();
  auto* dialog = new ChessManualSelectMoveFormEx({kLessonOne});
  ASSERT_TRUE(ShowInManualShadowForm(dialog));
  // isVisible is true only if all ancestors are shown too, so the main window has to be on screen
  // before the return frame is checked.
  mainWindow_->show();
  auto* row = static_cast<ChessManualSelectMoveItemFormEx*>(
      dialog->listWidget()->itemWidget(dialog->listWidget()->item(0)));
  QTest::mousePress(row, Qt::LeftButton);
  ASSERT_TRUE(dialog->returnFrame()->isVisible());
  QToolButton* back = dialog->returnButton();
  EXPECT_EQ(back->text(), "返回");
  // sizeHint is the room the button asks for under its current style, so a smaller real size would
  // cut or shorten its content.
  const QSize needed = back->sizeHint();
  EXPECT_GE(back->width(), needed.width());
  EXPECT_GE(back->height(), needed.height());
  // geometry is in the coordinates of the button's parent, so this comparison relies on the button
  // being a direct child of returnFrame.
  EXPECT_TRUE(dialog->returnFrame()->rect().contains(back->geometry()));
  // The text in the style sheet's font fits beside the arrow.
  const int text = back->fontMetrics().horizontalAdvance(back->text());
  // A lower bound worked out without sizeHint: icon width plus text width, with no padding
  // counted.
  EXPECT_GE(back->width(), back->iconSize().width() + text);
}

// Manuals alone get the manual wording. As soon as a folder is selected the content warns about
// whole libraries, and a mix of both changes just the title. An empty selection falls back to the
// folder wording. The dialog receives bare ids without their kinds, so the library is loaded
// first.
TEST_F(ManualMoveDeleteTest, DeleteTextsFollowTheSelection) {
  LoadLibrary();
  struct Case {
    const char* name;
    std::vector<__int64> ids;
    QString title;
    QString content;
  } cases[] = {
      {"manuals", {kLessonOne, kBlank}, "确认删除选中的棋谱", "删除棋谱后不可恢复"},
      {"a folder", {kOpenings}, "确认删除选中的文件", "删除文件不可恢复，删除棋谱库将删除棋谱库中所有棋谱"},
      {"both", {kOpenings, kHoshi}, "确认删除选中的文件和棋谱", "删除文件不可恢复，删除棋谱库将删除棋谱库中所有棋谱"},
      {"nothing", {}, "确认删除选中的文件", "删除文件不可恢复，删除棋谱库将删除棋谱库中所有棋谱"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChessManualDeleteFileFormEx dialog(c.ids);
    EXPECT_EQ(dialog.titleLabel()->text(), c.title);
    EXPECT_EQ(dialog.contentLabel()->text(), c.content);
  }
  // Cancelling and confirming each hide their dialog once, which makes the count of 2 below.
  ChessManualDeleteFileFormEx cancelled({kBlank});
  cancelled.SlotClickCancel();
  ChessManualDeleteFileFormEx confirmed({kBlank, kHoshi});
  confirmed.SlotClickConfirm();
  EXPECT_EQ(hides_, 2);
  auto* cache = ChessManualResourceCache::GetInstance();
  // The cache answers with id 0 for a record it does not hold, so a 0 for kHoshi means the
  // deletion has come through.
  ASSERT_TRUE(WaitUntil([&] { return cache->GetResourceInfo(kHoshi).id == 0; }));
  EXPECT_EQ(cache->GetResourceInfo(kBlank).id, 0);
}

class ManualNewItemTest : public ManualUiTest {
 protected:
  void TearDown() override {
    // The factory is static and outlives the test. The one installed by the editor test refers to
    // a local vector, so leaving it in place would let a later test write to a vector that is
    // gone.
    QCefView::SetFactoryForTesting(nullptr);
    ManualUiTest::TearDown();
  }
};

// Go writes chess_road_type and the other subjects write first_player, subject 0 included. The
// numbers follow the chosen entries: 9路 gives road type 0, 13路 gives 1 and the untouched box gives
// 2, while 对弈模式 turns chess_edu_type from 0 to 1.
TEST_F(ManualNewItemTest, ChoicesBecomeTheExtBySubject) {
  struct Case {
    const char* name;
    int subject;
    QString eduType;
    QString custom;
    const char* ext;
  } cases[] = {
      {"go defaults", kSubjectGo, "", "", "{\n   \"chess_edu_type\" : 0,\n   \"chess_road_type\" : 2\n}\n"},
      {"go 9 lines", kSubjectGo, "", "9路", "{\n   \"chess_edu_type\" : 0,\n   \"chess_road_type\" : 0\n}\n"},
      {"go 13 lines playing", kSubjectGo, "对弈模式", "13路",
       "{\n   \"chess_edu_type\" : 1,\n   \"chess_road_type\" : 1\n}\n"},
      {"chess defaults", kSubjectChess, "", "", "{\n   \"chess_edu_type\" : 0,\n   \"first_player\" : 0\n}\n"},
      {"chess black first", kSubjectChess, "对弈模式", "黑方",
       "{\n   \"chess_edu_type\" : 1,\n   \"first_player\" : 1\n}\n"},
      {"another subject", 0, "", "", "{\n   \"chess_edu_type\" : 0,\n   \"first_player\" : 0\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The subject is set before the dialog is built, because the label and the entries of the
    // second box depend on it.
    LoginUserInfo::GetInstance()->SetSubjectId(c.subject);
    ChessManualCreateFileFormEx dialog(0, 1);
    EXPECT_EQ(dialog.size(), QSize(400, 334));
    // A case without a choice leaves the box alone and so checks its initial entry. On a box that
    // is not editable, setCurrentText changes nothing when no entry matches, so the texts must be
    // exact.
    if (!c.eduType.isEmpty()) dialog.eduTypeBox()->setCurrentText(c.eduType);
    if (!c.custom.isEmpty()) dialog.customBox()->setCurrentText(c.custom);
    EXPECT_EQ(dialog.customLabel()->text(), c.subject == kSubjectGo ? "棋路选择" : "棋子先行");
    // Compares the whole text, so key order, indentation and the final line break all count.
    EXPECT_EQ(dialog.BuildExt(), c.ext);
  }
  // The second argument selects the kind: 0 makes a folder, 1 a manual. A folder has no choices to
  // store, so its ext is a JSON null followed by a line break.
  ChessManualCreateFileFormEx folder(5, 0);
  EXPECT_EQ(folder.width(), 400);
  EXPECT_EQ(folder.BuildExt(), "null\n");
  EXPECT_EQ(folder.titleLabel()->text(), "新建棋谱库");
  EXPECT_EQ(folder.nameLabel()->text(), "棋谱库名称:");
  EXPECT_TRUE(folder.eduTypeBox()->isHidden());
}

// The new folder's name field is whole, and the teacher's first keys go into it.
TEST_F(ManualNewItemTest, ANewFolderTakesItsNameInAWholeField) {
  // The library page had the focus when the teacher asked for a new folder.
  auto* page_button = new QPushButton(QStringLiteral("新建"), mainWindow_);
  mainWindow_->show();
  QApplication::setActiveWindow(mainWindow_);
  // Keyboard focus needs an active window, and activation arrives asynchronously, so it is awaited
  // before the focus is set.
  ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow_));
  page_button->setFocus();
  // Focus must start outside the dialog; otherwise the later check could not show that opening the
  // dialog moved it.
  ASSERT_EQ(QApplication::focusWidget(), page_button);

  auto* folder = new ChessManualCreateFileFormEx(0, 0);
  ASSERT_TRUE(ShowInManualShadowForm(folder));
  // Lets posted layout and focus events run before positions and focus are read.
  QCoreApplication::processEvents();

  QWidget* field = folder->lineEdit()->parentWidget();
  QWidget* rows = field->parentWidget();
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(rows->rect().contains(field->geometry()))
      << "the field is cut: " << field->geometry().bottom() << " below " << rows->height();
  // mapTo turns the origin of rows into dialog coordinates, so the two rectangles can be compared.
  EXPECT_TRUE(folder->rect().contains(QRect(rows->mapTo(folder, QPoint(0, 0)), rows->size())));
  EXPECT_TRUE(folder->confirmButton()->isVisible());

  // The keys below go to the native window and not to the field, so Qt itself routes them to
  // whichever widget has the focus.
  EXPECT_EQ(QApplication::focusWidget(), folder->lineEdit());
  for (Qt::Key key : {Qt::Key_K, Qt::Key_A, Qt::Key_I})
    QTest::keyClick(mainWindow_->windowHandle(), key);
  EXPECT_EQ(folder->lineEdit()->text(), "kai");
  EXPECT_EQ(folder->counterLabel()->text(), "3/10");
}

// The counter includes spaces: " a " counts 3. Of the 13 letters typed next, 7 fit and bring it to
// 10; the rest are dropped.
TEST_F(ManualNewItemTest, TheCounterCountsWhatIsTypedAndTheLineStopsAtTen) {
  ChessManualCreateFileFormEx dialog(0, 1);
  EXPECT_EQ(dialog.counterLabel()->text(), "0/10");
  dialog.lineEdit()->setText(" a ");
  EXPECT_EQ(dialog.counterLabel()->text(), "3/10");
  QTest::keyClicks(dialog.lineEdit(), "bcdefghijklmn");
  EXPECT_EQ(dialog.counterLabel()->text(), "10/10");

  // Three spaces would pass a plain length check, but the name counts as empty once trimmed and is
  // refused.
  dialog.lineEdit()->setText("   ");
  dialog.SlotClickConfirm();
  EXPECT_EQ(SToast::Instance()->message(), "名称不能为空！");
}

TEST_F(ManualNewItemTest, ANewManualOpensItsEditorAndANewFolderCloses) {
  std::vector<QString> urls;
  // Records the address and creates no view, so the editor window opens without a page and the
  // test can examine the address it asked for.
  QCefView::SetFactoryForTesting([&urls](const QString& url, QWidget*) -> QCefView* {
    urls.push_back(url);
    return nullptr;
  });
  auto* cache = ChessManualResourceCache::GetInstance();
  struct Case {
    const char* name;
    int subject;
    const char* suffix;
  } cases[] = {{"go", kSubjectGo, "#/go"}, {"chess", kSubjectChess, "#/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoginUserInfo::GetInstance()->SetSubjectId(c.subject);
    auto* dialog = new ChessManualCreateFileFormEx(kOpenings, 1);
    ShowInManualShadowForm(dialog);
    dialog->lineEdit()->setText("  ab ");
    dialog->SlotClickConfirm();
    // The editor takes the dialog's place as overlay once the manual exists, so the new id can be
    // read from the address afterwards.
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<ChessManualCreateFormEx*>(overlay_.data()); }));
    const QString url = urls.back();
    EXPECT_TRUE(url.startsWith("https://web.example/accessory/courseware/?id=")) << url.toStdString();
    EXPECT_TRUE(url.endsWith(c.suffix)) << url.toStdString();
    // Skips the four characters of "?id=" and keeps what stands before '#', so "?id=123#/go"
    // yields 123.
    const int64_t id = url.mid(url.indexOf("?id=") + 4).section('#', 0, 0).toLongLong();
    ASSERT_TRUE(WaitUntil([&] { return Created(id); }));
    const BaseFileInfo made = cache->GetResourceInfo(id);
    // The typed name had spaces on both sides; the stored title is trimmed.
    EXPECT_EQ(made.title, L"ab");
    EXPECT_EQ(made.parentId, kOpenings);
    EXPECT_EQ(made.resType, c.subject == kSubjectGo ? kManualResGo : kManualResChess);
  }

  auto* folder = new ChessManualCreateFileFormEx(0, 0);
  ShowInManualShadowForm(folder);
  folder->lineEdit()->setText("目录");
  folder->SlotClickConfirm();
  // hides_ is 1 from the folder alone, since the two manuals passed on to their editors without
  // hiding. The three created items are those manuals and this folder.
  ASSERT_TRUE(WaitUntil([&] { return hides_ == 1 && created_.size() == 3; }));

  // Without the browser the manual is made but no editor opens.
  SetGlobalSettingValue(GetGlobalSetting(), kSettingCefInitialized, "false");
  auto* dialog = new ChessManualCreateFileFormEx(0, 1);
  ShowInManualShadowForm(dialog);
  dialog->lineEdit()->setText("x");
  dialog->SlotClickConfirm();
  ASSERT_TRUE(WaitUntil([&] { return !OpenMsgBoxes().empty() && created_.size() == 4; }));
  // The overlay is still the dialog, so no editor has replaced it even though the fourth item was
  // created.
  EXPECT_EQ(overlay_.data(), dialog);
}

}  // namespace
}  // namespace manualtest
