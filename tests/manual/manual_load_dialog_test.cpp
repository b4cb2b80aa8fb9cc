// Loading a manual into a lesson: browsing, the version checks of both sides, the
// board mode and the players.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "command/command_manager.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/ui/base_file_form.h"
#include "manual/ui/chess_manual_load_form_ex.h"
#include "manual/ui/select_athletics_dialog.h"
#include "manual_ui_support.h"

namespace manualtest {
namespace {

// One call of the dialog's load callback. Mode is 0 for a teaching manual and 1 for a playing one;
// for white and black, 0 stands for the student and 1 for the teacher.
struct Load {
  std::wstring title;
  std::string content;
  int mode;
  int white;
  int black;
  bool operator==(const Load& o) const {
    return title == o.title && content == o.content && mode == o.mode && white == o.white &&
           black == o.black;
  }
};

// A demo manual's file, as the double serves it.
std::string ManualUrl(const std::string& name) {
  // Put together at run time from the base address of the running double, since the dialog reports
  // the full address as the content.
  return ManualUiTest::Service().BaseUrl() + "/files/manual/" + name;
}

// The load dialog opens this one itself, so it has to be looked up among the top-level windows.
// Only a visible one counts: null means that no player choice is open, even if a closed dialog
// still awaits deletion.
SelectAthleticsDialog* PlayersDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<SelectAthleticsDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

class ManualLoadDialogTest : public ManualUiTest {
 protected:
  void SetUp() override {
    ManualUiTest::SetUp();
    // Both sides start at version 14, which the demo manuals pass, so only tests that lower a
    // value meet a version refusal. These are global settings and are therefore set afresh before
    // each test.
    SetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion, "14");
    CommandManager::GetInstance()->SetPeerExchangeVersion(14);
  }
  void TearDown() override {
    // After a load the dialog has deleted itself and the QPointer is null. The delete is for tests
    // that end with it still open.
    if (dialog_) delete dialog_.data();
    if (SelectAthleticsDialog* d = PlayersDialog()) delete d;
    ManualUiTest::TearDown();
  }

  // Opens the dialog at the root and waits for the root's first page.
  void Open(bool oneToOne) {
    dialog_ = new ChessManualLoadFormEx(oneToOne, [this](std::wstring title, std::string content,
                                                          int mode, int white, int black) {
      loads_.push_back({title, content, mode, white, black});
    });
    dialog_->SetHostWindow(mainWindow_);
    dialog_->show();
    // Pages count from 0, so a next page of 1 means that the first one has arrived and its tiles
    // can be used.
    ASSERT_TRUE(WaitUntil([this] { return dialog_->nextPage() == 1; }));
  }

  // Gives null for an id that the current folder does not list. Press and DoubleClick use the
  // result unchecked, so their id must be on show.
  BaseFileForm* Tile(int64_t id) {
    for (BaseFileForm* tile : dialog_->Tiles())
      if (tile->GetFileId() == id) return tile;
    return nullptr;
  }
  // The press alone selects the tile; no release is needed.
  void Press(int64_t id) { QTest::mousePress(Tile(id)->iconFrame(), Qt::LeftButton); }
  // A double-click comes after the press of its first click.
  void DoubleClick(int64_t id) {
    Press(id);
    QTest::mouseDClick(Tile(id)->iconFrame(), Qt::LeftButton);
  }
  void Confirm(int64_t id) {
    // Hides a toast left by an earlier step so that it is not taken for the answer to this
    // confirm.
    SToast::Instance()->hide();
    Press(id);
    dialog_->SlotClickConfirm();
  }
  std::vector<int64_t> TileIds() {
    std::vector<int64_t> ids;
    for (BaseFileForm* tile : dialog_->Tiles()) ids.push_back(tile->GetFileId());
    return ids;
  }

  // Becomes null when the widget is destroyed, which is how a test notices that the dialog has
  // closed itself.
  QPointer<ChessManualLoadFormEx> dialog_;
  std::vector<Load> loads_;
};

TEST_F(ManualLoadDialogTest, BrowsesFoldersWithoutEmptyManuals) {
  Open(true);
  EXPECT_EQ(TileIds(), (std::vector<int64_t>{kEndgames, kOpenings, kHoshi, kLessonOne}))
      << "the empty manual is not listed";
  EXPECT_EQ(dialog_->titleLabel()->text(), "请选择需要导入的棋谱");
  EXPECT_TRUE(dialog_->returnButton()->isHidden());
  EXPECT_FALSE(Tile(kHoshi)->editable()) << "no rename, no menu, no editor here";

  // Pressing one tile after another leaves only the last one selected.
  Press(kHoshi);
  Press(kLessonOne);
  EXPECT_FALSE(Tile(kHoshi)->IsSelected());
  EXPECT_TRUE(Tile(kLessonOne)->IsSelected());

  // On a folder a double-click enters it instead of confirming. The folder id changes at once, but
  // the tiles are checked only after its first page has come in.
  DoubleClick(kOpenings);
  EXPECT_EQ(dialog_->currentFolderId(), kOpenings);
  ASSERT_TRUE(WaitUntil([this] { return dialog_->nextPage() == 1; }));
  EXPECT_EQ(TileIds(), (std::vector<int64_t>{kSicilian, kItalian}));
  EXPECT_EQ(dialog_->titleLabel()->text(), "开局练习");
  EXPECT_FALSE(dialog_->returnButton()->isHidden());

  // The next page is empty: -1, and scrolling then asks for nothing.
  dialog_->SlotValueChanged(dialog_->scrollArea()->verticalScrollBar()->maximum());
  ASSERT_TRUE(WaitUntil([this] { return dialog_->nextPage() == -1; }));
  dialog_->SlotValueChanged(dialog_->scrollArea()->verticalScrollBar()->maximum());
  EXPECT_FALSE(dialog_->requestPending());

  dialog_->SlotClickReturn();
  EXPECT_EQ(dialog_->currentFolderId(), 0);
  ASSERT_TRUE(WaitUntil([this] { return dialog_->Tiles().size() == 4; }));

  // A folder with no manual shows the empty frame.
  const int64_t empty = Create(0, "空", 0, kManualFolderExt);
  // The open dialog listed the root before this folder was made, so a new dialog is opened to get
  // a listing that includes it.
  delete dialog_.data();
  Open(true);
  DoubleClick(empty);
  ASSERT_TRUE(WaitUntil([this] { return dialog_->nextPage() == -1; }));
  // The very first page is already empty, so the next page goes straight to -1 and the empty frame
  // takes the place of the tile area.
  EXPECT_FALSE(dialog_->emptyFrame()->isHidden());
  EXPECT_TRUE(dialog_->centerFrame()->isHidden());
}

TEST_F(ManualLoadDialogTest, ConfirmChecksSelectionContentAndBothVersions) {
  Open(true);
  // Each version case lowers one side only, so the toast shows which check refused. The manual
  // used needs more than version 12 and at most 14: it loads when both sides have 14.
  struct Case {
    const char* name;
    int64_t select;  // 0: nothing
    const char* cmdVersion;
    int peer;
    QString toast;
  } cases[] = {
      {"nothing selected", 0, "14", 14, "请选择棋谱文件"},
      {"a folder", kOpenings, "14", 14, "请选择棋谱文件"},
      {"this client too old", kHoshi, "12", 14, "当前版本不支持导入的棋谱格式，请更新版本后重试"},
      {"other side too old", kHoshi, "14", 12, "很抱歉，对方使用的版本不支持导入的棋谱格式"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion, c.cmdVersion);
    CommandManager::GetInstance()->SetPeerExchangeVersion(c.peer);
    // The same dialog serves all the cases, so the selection of the case before has to be cleared
    // first.
    for (BaseFileForm* tile : dialog_->Tiles()) tile->ResetStyle();
    if (c.select) Press(c.select);
    SToast::Instance()->hide();
    dialog_->SlotClickConfirm();
    EXPECT_EQ(ToastText(), c.toast);
    // A refusal leaves the dialog open for another choice, and the callback is not called.
    EXPECT_TRUE(dialog_->isVisible());
  }
  EXPECT_TRUE(loads_.empty());

  // A record without content (injected as a listed page) is refused; one without an
  // "ext" (version 0) passes both checks whatever the versions.
  auto* cache = ChessManualResourceCache::GetInstance();
  BaseFileInfo hollow;
  hollow.id = 9001;
  hollow.resType = kManualResChess;
  hollow.title = L"空的";
  // Differs from the hollow record in having a resource, which is what gets it past the
  // empty-content check.
  BaseFileInfo bare = hollow;
  bare.id = 9002;
  bare.title = L"无扩展";
  bare.resource = "https://files.example.invalid/bare.gz";
  cache->PutResource(hollow);
  cache->PutResource(bare);
  ChessManualViewController::GetInstance()->NotifyFilesLoaded({hollow, bare}, kManualViewLoadDialog);
  Confirm(9001);
  EXPECT_EQ(ToastText(), "棋谱文件为空，请选择其他棋谱！");
  // The worst values for both sides, text that is no number and a peer version of 0, still let a
  // record through that asks for version 0.
  SetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion, "abc");
  CommandManager::GetInstance()->SetPeerExchangeVersion(0);
  Confirm(9002);
  ASSERT_EQ(loads_.size(), 1u);
  EXPECT_TRUE(loads_[0] == (Load{L"无扩展", bare.resource, 0, 1, 1}));
  // The deletion comes after the confirm has returned, so it is waited for, while the load itself
  // is already recorded.
  ASSERT_TRUE(WaitUntil([this] { return Deleted(dialog_); })) << "a load closes the dialog";
}

TEST_F(ManualLoadDialogTest, ATeachingManualLoadsAtOnce) {
  Open(true);
  DoubleClick(kHoshi);  // a double-click confirms
  ASSERT_EQ(loads_.size(), 1u);
  EXPECT_TRUE(loads_[0] == (Load{L"星位定式", ManualUrl("hoshi.gz"), 0, 1, 1}));
  EXPECT_EQ(PlayersDialog(), nullptr);
  ASSERT_TRUE(WaitUntil([this] { return Deleted(dialog_); }));
}

TEST_F(ManualLoadDialogTest, APlayingManualAsksForThePlayers) {
  // Choosing the student for white and the teacher for black gives 0 and 1. In a classroom both
  // boxes are locked, the test leaves them alone, and both sides come out as 1.
  struct Case {
    const char* name;
    bool oneToOne;
    QString white;
    QString black;
    bool confirm;
    std::vector<Load> loads;
  } cases[] = {
      {"one-to-one", true, "学生", "老师", true,
       {{L"第一课", ManualUrl("lesson1.gz"), 1, 0, 1}}},
      {"classroom", false, "", "", true,
       {{L"第一课", ManualUrl("lesson1.gz"), 1, 1, 1}}},
      {"cancelled", true, "学生", "学生", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loads_.clear();
    Open(c.oneToOne);
    Confirm(kLessonOne);
    SelectAthleticsDialog* players = PlayersDialog();
    ASSERT_NE(players, nullptr);
    EXPECT_FALSE(dialog_->isVisible()) << "the load dialog waits hidden";
    // Nothing is reported until the players are confirmed, so a cancel can still end without a
    // load.
    EXPECT_TRUE(loads_.empty());
    EXPECT_EQ(players->whiteBox()->isEnabled(), c.oneToOne);
    EXPECT_EQ(players->blackBox()->isEnabled(), c.oneToOne);
    if (!c.white.isEmpty()) players->whiteBox()->setCurrentText(c.white);
    if (!c.black.isEmpty()) players->blackBox()->setCurrentText(c.black);
    if (c.confirm)
      players->SlotClickedConfirm();
    else
      players->SlotClickedCancel();
    // Cancelling the players also ends the hidden load dialog; it does not come back for another
    // choice.
    ASSERT_TRUE(WaitUntil([this] { return Deleted(dialog_) && PlayersDialog() == nullptr; }))
        << "neither dialog remains";
    ASSERT_EQ(loads_.size(), c.loads.size());
    for (size_t i = 0; i < loads_.size(); ++i) EXPECT_TRUE(loads_[i] == c.loads[i]);
  }
}

}  // namespace
}  // namespace manualtest
