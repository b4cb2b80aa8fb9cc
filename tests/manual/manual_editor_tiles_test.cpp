// The manual editor window over the web view's filtered bridge, and the library's
// file and folder tiles.
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include "manual/ui/base_file_form.h"
#include "manual/ui/chess_file_form.h"
#include "manual/ui/chess_manual_create_form_ex.h"
#include "manual/ui/file_folder_form.h"
#include "manual/ui/go_chess_file_form.h"
#include "manual_ui_support.h"
#include "sdk/webview/q_cef_view.h"

namespace manualtest {
namespace {

// A page that calls the program as the real page would: through the view's filter.
class FakeCefView : public QCefView {
 public:
  FakeCefView(const QString& url, QWidget* parent) : QCefView(url, parent) {}
  // Enters through DeliverJsCall and does not emit the signal itself, so the checks on name and
  // argument length apply to the calls of the tests too.
  void PageCalls(const QString& name, const QString& args) { DeliverJsCall(name, args); }
};

// Replaces the web engine with FakeCefView for each test and keeps track of the views made, so a
// test can speak as the page of a given editor.
class ManualEditorTest : public ManualUiTest {
 protected:
  void SetUp() override {
    ManualUiTest::SetUp();
    QCefView::SetFactoryForTesting([this](const QString& url, QWidget* parent) {
      auto* view = new FakeCefView(url, parent);
      views_.push_back(view);
      return view;
    });
  }
  void TearDown() override {
    // The factory captures this fixture, so it must be gone before the fixture is destroyed.
    QCefView::SetFactoryForTesting(nullptr);
    ManualUiTest::TearDown();
  }
  // The newest view, or null if none was made or the newest has already been destroyed.
  FakeCefView* LastView() { return views_.empty() ? nullptr : views_.back().data(); }

  // Entries clear themselves when their view dies but are not removed, so the size counts the
  // views ever made in the test.
  std::vector<QPointer<FakeCefView>> views_;
};

// The accepted arguments behave like a leading integer that must be above zero: "  2" gives 2 and
// "3x" gives 3, both saved, while "-1", "0" and a plain word leave the editor unsaved. The method
// name has to match exactly, including case.
TEST_F(ManualEditorTest, SaveStateComesOnlyFromPostChessSave) {
  struct Case {
    const char* name;
    QString method;
    QString arg;
    bool saved;
  } cases[] = {
      {"saved", "postChessSave", "1", true},
      {"changed", "postChessSave", "0", false},
      {"negative", "postChessSave", "-1", false},
      {"empty", "postChessSave", "", false},
      {"word", "postChessSave", "saved", false},
      {"two", "postChessSave", "2", true},
      {"two after spaces", "postChessSave", "  2", true},
      {"digits then text", "postChessSave", "3x", true},
      // Refused by the bridge or ignored by the window: the state stays unsaved.
      {"other case", "PostChessSave", "1", false},
      {"longer name", "postChessSave2", "1", false},
      {"oversized argument", "postChessSave", QString(40, '1'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* editor = new ChessManualCreateFormEx(L"第一课", "https://web.example/accessory/courseware/?id=7#/");
    ASSERT_NE(LastView(), nullptr);
    EXPECT_EQ(LastView()->url(), "https://web.example/accessory/courseware/?id=7#/");
    EXPECT_EQ(editor->titleLabel()->text(), "第一课");
    // A new editor starts as saved, so without this call the saved cases would pass even if their
    // own call were ignored.
    LastView()->PageCalls("postChessSave", "0");  // unsaved to start from
    LastView()->PageCalls(c.method, c.arg);
    EXPECT_EQ(editor->saved(), c.saved);
    // Deleted in each round so that the next case starts with its own editor and page.
    delete editor;
  }
}

TEST_F(ManualEditorTest, ClosingAsksOnlyWhileUnsavedAndReleasesThePage) {
  auto* editor = new ChessManualCreateFormEx(L"星位定式", "https://web.example/x#/go");
  ASSERT_TRUE(ShowInManualShadowForm(editor));
  // A QPointer turns null when the view is destroyed, which is how the release of the page is
  // observed below.
  QPointer<FakeCefView> view = LastView();
  ASSERT_TRUE(view);
  EXPECT_TRUE(editor->saved()) << "nothing reported yet: closes without a question";

  view->PageCalls("postChessSave", "0");
  editor->SlotClickClose();
  ASSERT_EQ(OpenMsgBoxes().size(), 1u);
  OpenMsgBoxes()[0]->SlotCancelOperate();  // keep editing
  // Runs what the cancel may have posted, so that a late close would show up in the two checks
  // that follow.
  QApplication::processEvents();
  EXPECT_EQ(hides_, 0);
  EXPECT_TRUE(view);

  // Cancelling did not change the unsaved state, so a second close has to ask again.
  editor->SlotClickClose();
  ASSERT_EQ(OpenMsgBoxes().size(), 1u);
  OpenMsgBoxes()[0]->SlotOkOperate();
  // The page goes away asynchronously, hence the wait. The editor object must still exist
  // afterwards, because its view() is read to see that it no longer points to the page.
  ASSERT_TRUE(WaitUntil([&] { return !view; }));
  EXPECT_EQ(hides_, 1);
  EXPECT_EQ(editor->view(), nullptr);

  // A second editor gets a page of its own; after saving it closes at once.
  auto* second = new ChessManualCreateFormEx(L"第一课", "https://web.example/y#/");
  ShowInManualShadowForm(second);
  LastView()->PageCalls("postChessSave", "1");
  second->SlotClickClose();
  EXPECT_TRUE(OpenMsgBoxes().empty());
  EXPECT_EQ(hides_, 2);
}

// The setting must be in place before the editor is built, as the constructor decides whether to
// create a view. With none, the factory is not called, a toast tells the user, and the window
// still closes without a question.
TEST_F(ManualEditorTest, WithoutTheBrowserTheFrameShowsAndSaysSo) {
  SetGlobalSettingValue(GetGlobalSetting(), kSettingCefInitialized, "false");
  ChessManualCreateFormEx editor(L"第一课", "https://web.example/x#/");
  EXPECT_EQ(editor.view(), nullptr);
  EXPECT_TRUE(views_.empty());
  EXPECT_EQ(SToast::Instance()->message(), "CEF控件不支持！");
  editor.SlotClickClose();
  EXPECT_EQ(hides_, 1);
}

// Builds on the editor fixture because opening a manual tile creates an editor, whose view must
// come from the fake factory. The tiles' callbacks are recorded in the members below.
class ManualTileTest : public ManualEditorTest {
 protected:
  // Creates a tile under holder_ and fills it. SetIcon takes no argument and works from the
  // record, so it has to follow SetFileInfo. The kind must be 0, 1 or 2, because Create returns
  // null for an unknown one and the result is used unchecked.
  BaseFileForm* MakeTile(const BaseFileInfo& info, bool editable) {
    BaseFileForm* tile = BaseFileForm::Create(info.resType, &holder_);
    FileFormCallbacks callbacks;
    callbacks.onOpenFolder = [this](__int64 id) { opened_.push_back(id); };
    callbacks.onPressed = [this]() { ++pressed_; };
    callbacks.onMenuRequested = [this](QPoint, __int64 id) { menus_.push_back(id); };
    callbacks.onActivated = [this]() { ++activated_; };
    tile->SetCallbacks(callbacks);
    tile->SetEditable(editable);
    tile->SetFileInfo(info);
    tile->SetIcon();
    return tile;
  }
  // Makes a record by hand, so tile tests that send nothing to the service need no loaded library.
  static BaseFileInfo Record(int64_t id, int resType, const std::wstring& title,
                             int eduType = 0, const std::string& extension = "") {
    BaseFileInfo info;
    info.id = id;
    info.resType = resType;
    info.title = title;
    info.chess_edu_type = eduType;
    info.chess_filename_extension = extension;
    return info;
  }
  // Whether the tile kept the key from the edit (an edit that got it adds a line).
  bool Key(BaseFileForm* tile, int key) {
    // Text that already has a line break cannot show whether another was added, so the result is
    // then true; Rename sets fresh text before each key that matters.
    const bool hadLine = tile->nameEdit()->toPlainText().contains('\n');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Sent to the edit directly, so it works without focus and still passes the event filters
    // installed on the edit.
    QApplication::sendEvent(tile->nameEdit(), &press);
    return hadLine || !tile->nameEdit()->toPlainText().contains('\n');
  }
  // Puts the text into the edit without finishing the rename; that takes a Return through Key.
  void Rename(BaseFileForm* tile, const QString& text) {
    tile->BeginRename();
    tile->nameEdit()->setPlainText(text);
  }

  QWidget holder_;
  std::vector<int64_t> opened_;
  std::vector<int64_t> menus_;
  int pressed_ = 0;
  int activated_ = 0;
};

// Kinds 0, 1 and 2 are folder, chess and go. A source file outranks the mode: the pgn record has
// mode 1 yet gets the file icon, not lb_xiangqi_403. For go, mode 7 shows the playing icon, so
// playing is not tied to the value 1. Of these cases just the sgf one has a badge.
TEST_F(ManualTileTest, IconsFollowKindModeAndSourceFile) {
  struct Case {
    const char* name;
    BaseFileInfo info;
    const char* icon;
    QSize size;
    bool badge;
  } cases[] = {
      {"folder", Record(1, 0, L"f"), "lb_folder_401", {60, 46}, false},
      {"chess teaching", Record(2, 1, L"c", 0), "lb_xiangqi_402", {48, 48}, false},
      {"chess playing", Record(3, 1, L"c", 1), "lb_xiangqi_403", {48, 48}, false},
      {"chess from a file, playing", Record(4, 1, L"c", 1, "pgn"), "lb_big_pgn_icon", {48, 48}, false},
      {"go teaching", Record(5, 2, L"g", 0), "lb_weiqi_402", {48, 48}, false},
      {"go playing", Record(6, 2, L"g", 7), "lb_weiqi_403", {48, 48}, false},
      {"go from a file", Record(7, 2, L"g", 1, "sgf"), "lb_weiqi_401", {48, 48}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BaseFileForm* tile = MakeTile(c.info, true);
    EXPECT_EQ(tile->iconLabel()->objectName(), c.icon);
    EXPECT_EQ(tile->iconLabel()->size(), c.size);
    // badge() is null on a tile without one, so it is checked before its text is read.
    EXPECT_EQ(tile->badge() != nullptr, c.badge);
    if (c.badge) {
      EXPECT_EQ(tile->badge()->text(), "SGF");
    }
  }
  EXPECT_EQ(BaseFileForm::Create(3, &holder_), nullptr) << "an unknown kind gets no tile";
}

// One tile goes through all cases in order, and a refused name leaves the rename running. Length
// is judged after trimming: the last case types 12 characters but counts 10 and passes, while the
// second has 11 and is refused, which puts the old name back.
TEST_F(ManualTileTest, RenameChecksTheNameAndSendsOnlyAChange) {
  LoadLibrary();
  BaseFileInfo info = ChessManualResourceCache::GetInstance()->GetResourceInfo(kLessonOne);
  BaseFileForm* tile = MakeTile(info, true);

  struct Case {
    const char* name;
    QString typed;
    bool accepted;
    const char* notice;
    QString shownAfter;
  } cases[] = {
      {"spaces only", "   ", false, "请输入正确的文件名称哦~", ""},
      {"eleven units", "一二三四五六七八九十1", false, "文件名请不要超过十个字哦~", "第一课"},
      {"ten units with spaces around", " 一二三四五六七八九十 ", true, nullptr, "一二三四五六七八九十"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rename(tile, c.typed);
    // The object name follows the state: te_407 during a rename, te_405 once it has ended.
    EXPECT_EQ(tile->nameEdit()->objectName(), "te_407");
    // An accepted Return is kept by the tile; a refused one goes on to the edit and adds a line
    // break there.
    EXPECT_EQ(Key(tile, Qt::Key_Return), c.accepted);
    if (c.notice) {
      ASSERT_EQ(OpenMsgBoxes().size(), 1u);
      // Closed here so that the next case counts its own message boxes from zero.
      CloseMsgBoxes();
      EXPECT_FALSE(tile->nameEdit()->isReadOnly()) << "the rename stays in progress";
    } else {
      EXPECT_TRUE(OpenMsgBoxes().empty());
      EXPECT_TRUE(tile->nameEdit()->isReadOnly());
      EXPECT_EQ(tile->nameEdit()->objectName(), "te_405");
    }
    // Trimming removes the line break left by a refused Return as well as the spaces around the
    // accepted name.
    EXPECT_EQ(tile->nameEdit()->toPlainText().trimmed(), c.shownAfter);
  }
  // The accepted name went to the service with its spaces; the cache hears it back.
  auto* cache = ChessManualResourceCache::GetInstance();
  ASSERT_TRUE(WaitUntil([&] { return cache->GetResourceInfo(kLessonOne).title == L" 一二三四五六七八九十 "; }));

  // Return outside a rename sends nothing and leaves the tile read-only.
  EXPECT_TRUE(Key(tile, Qt::Key_Enter));
  EXPECT_TRUE(tile->nameEdit()->isReadOnly());
  EXPECT_EQ(tile->GetFileId(), kLessonOne);
}

// Uses an editable folder next to a manual that is not editable, to separate what depends on that
// flag from what does not. Pressing, selecting and activating work on both kinds of tile; the name
// edit and the menu need the flag.
TEST_F(ManualTileTest, PressesDoubleClicksAndTheMenu) {
  BaseFileForm* folder = MakeTile(Record(11, 0, L"目录"), true);
  BaseFileForm* manual = MakeTile(Record(12, 2, L"谱", 0, "sgf"), false);

  QTest::mousePress(manual->iconFrame(), Qt::LeftButton);
  EXPECT_EQ(pressed_, 1);
  EXPECT_TRUE(manual->IsSelected());
  // Selection is also visible in the frame's object name, which ResetStyle switches back below.
  EXPECT_EQ(manual->iconFrame()->objectName(), "fr_select_bg");
  QTest::mousePress(manual->badge(), Qt::LeftButton);
  EXPECT_EQ(pressed_, 2) << "the badge acts like the icon";
  manual->ResetStyle();
  EXPECT_FALSE(manual->IsSelected());
  EXPECT_EQ(manual->iconFrame()->objectName(), "fr_transparent");

  // Not editable: no rename, no menu, no editor; the icon still activates.
  QTest::mouseDClick(manual->nameEdit()->viewport(), Qt::LeftButton);
  EXPECT_TRUE(manual->nameEdit()->isReadOnly());
  manual->SlotMenuRequest(QPoint(5, 5));
  EXPECT_TRUE(menus_.empty());
  QTest::mouseDClick(manual->badge(), Qt::LeftButton);
  // The activation is reported even though the tile may not open an editor, which shows_ staying 0
  // confirms.
  EXPECT_EQ(activated_, 1);
  EXPECT_EQ(shows_, 0);

  // A folder reports its id through onOpenFolder and leaves the navigation to the receiver.
  QTest::mouseDClick(folder->iconFrame(), Qt::LeftButton);
  EXPECT_EQ(opened_, std::vector<int64_t>{11});
  folder->SlotMenuRequest(QPoint(5, 5));
  EXPECT_EQ(menus_, std::vector<int64_t>{11});
  QTest::mouseDClick(folder->nameEdit()->viewport(), Qt::LeftButton);
  EXPECT_FALSE(folder->nameEdit()->isReadOnly()) << "a double-click on the name renames";
}

TEST_F(ManualTileTest, OpeningAnEditableManualShowsItsEditorPage) {
  // Kind 2 leads to an address ending in "#/go" and kind 1 to one ending in "#/", with the
  // record's id in between.
  MakeTile(Record(123, 2, L"围棋"), true)->Open();
  ASSERT_NE(LastView(), nullptr);
  EXPECT_EQ(LastView()->url(), "https://web.example/accessory/courseware/?id=123#/go");
  EXPECT_EQ(activated_, 1);
  EXPECT_NE(qobject_cast<ChessManualCreateFormEx*>(overlay_.data()), nullptr);
  MakeTile(Record(124, 1, L"国际象棋"), true)->Open();
  EXPECT_EQ(LastView()->url(), "https://web.example/accessory/courseware/?id=124#/");

  // No main window: nothing opens. No browser: a notice and nothing else.
  withMainWindow_ = false;
  MakeTile(Record(125, 1, L"c"), true)->Open();
  // Still the two views from the successful openings; this attempt added none.
  EXPECT_EQ(views_.size(), 2u);
  withMainWindow_ = true;
  SetGlobalSettingValue(GetGlobalSetting(), kSettingCefInitialized, "false");
  MakeTile(Record(126, 1, L"c"), true)->Open();
  EXPECT_EQ(views_.size(), 2u);
  EXPECT_EQ(OpenMsgBoxes().size(), 1u);
  // All four calls of Open count, including the two that showed no editor, so activation does not
  // depend on the editor being available.
  EXPECT_EQ(activated_, 4);
}

// The name edit grows with its text: one character gives a height of 23, the eleven-character name
// 37. Setting a new record on the same tile has to work the height out again.
TEST_F(ManualTileTest, ManageModeAndNameHeight) {
  BaseFileForm* tile = MakeTile(Record(1, 1, L"短"), true);
  EXPECT_EQ(tile->nameEdit()->height(), 23);
  tile->SetFileInfo(Record(1, 1, L"一个很长很长的棋谱名字"));
  EXPECT_EQ(tile->nameEdit()->height(), 37);

  tile->SetManageMode(true);
  // Entering the mode twice must act like entering it once, so that the single call with false
  // below ends it completely.
  tile->SetManageMode(true);
  EXPECT_FALSE(tile->checkOverlay()->isHidden());
  tile->checkBox()->setChecked(true);
  EXPECT_TRUE(tile->IsChecked());
  tile->SetManageMode(false);
  EXPECT_FALSE(tile->IsChecked()) << "leaving the mode unticks";
  EXPECT_TRUE(tile->checkOverlay()->isHidden());
}

}  // namespace
}  // namespace manualtest
