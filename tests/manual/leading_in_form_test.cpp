/*
 * Drives the import dialog through an import without reading files or uploading. Parse results are
 * handed in file by file, replies to uploads follow, and the dialog counts as finished only when
 * every file has been read and each good game has had its reply. From there the tests follow the
 * two ways on: the list of failed files, and closing, which asks for confirmation only while the
 * import runs. The fixture supplies the main window and counts how often the dialogs ask for the
 * overlay to be hidden, which marks the end of the whole import.
 */
#include "manual/ui/leading_in_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "api/api_meta_types.h"
#include "login/login_user_info.h"
#include "manual/chess_manual_controller.h"
#include "manual/manual_shell_hooks.h"
#include "manual/ui/cancel_confirm_form.h"
#include "manual/ui/load_failed_form.h"

namespace {

ChessManualParseResult Good() {
  ChessManualParseResult game;
  game.ok = true;
  return game;
}
// An empty message stands for a parser that gave no reason; the dialog then fills in its own text.
ChessManualParseResult Bad(std::wstring message = L"") {
  ChessManualParseResult game;
  game.message = std::move(message);
  return game;
}
// The title is what ties an upload reply to a game of this import, so the other fields can stay at
// their defaults.
BaseFileInfo Titled(const std::wstring& title) {
  BaseFileInfo info;
  info.title = title;
  return info;
}

class LeadingInFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static initializer runs the registrations once per process, however many tests use the
    // fixture; the comma expression ends in true to give it a value.
    static bool registered =
        (RegisterMetaTypes(), RegisterApiMetaTypes(), RegisterManualReaderMetaTypes(), true);
    (void)registered;
    LoginUserInfo::GetInstance()->SetSubjectId(kSubjectChess);
    mainWindow_ = std::make_unique<QWidget>();
    // The size matters: the position checks rest on dialogs being centred in 1000 by 700.
    mainWindow_->resize(1000, 700);
    mainWindow_->show();
    ManualShellHooks hooks;
    hooks.main_window = [this] { return mainWindow_.get(); };
    hooks.hide_shadow_form = [this] { ++overlayHidden_; };
    SetManualShellHooks(hooks);
  }
  void TearDown() override {
    // The hooks capture this fixture, so they must be replaced before it is destroyed.
    SetManualShellHooks({});
    LoginUserInfo::GetInstance()->SetSubjectId(0);
  }
  // No test creates the file. The results are passed in directly, and the path serves for its
  // name, from which titles and record keys are formed.
  std::string Path(const char* name) { return (dir_.path() + "/" + name).toStdString(); }

  QTemporaryDir dir_;
  std::unique_ptr<QWidget> mainWindow_;
  int overlayHidden_ = 0;
};

TEST_F(LeadingInFormTest, CountsFilesThenGamesUntilEveryGameIsAccountedFor) {
  struct Case {
    const char* name;
    // One inner vector per file, one element per game; an empty inner vector is a file in which no
    // game was found.
    std::vector<std::vector<ChessManualParseResult>> files;
    std::vector<std::pair<bool, std::wstring>> uploads;  // success, title
    int total;
    // A file succeeds only if all its games arrive: with the second of three games bad, two
    // uploads succeed and the file still counts as failed.
    int succeededFiles;
    bool linkShown;
  };
  const Case cases[] = {
      {"one game uploaded", {{Good()}}, {{true, L"a"}}, 1, 1, false},
      {"second of three failed", {{Good(), Bad(L"坏"), Good()}}, {{true, L"a1"}, {true, L"a3"}},
       3, 0, true},
      {"two of three failed", {{Bad(), Good(), Bad()}}, {{true, L"a2"}}, 3, 0, true},
      {"a failed upload", {{Good()}, {Good()}}, {{false, L"a"}, {true, L"a"}}, 2, 1, true},
      {"no game at all", {{}, {}}, {}, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeadingInForm form(0, static_cast<int>(c.files.size()));
    EXPECT_EQ(form.LeadingLabel()->text(),
              QString::fromUtf8("正在导入（共%1个文件）").arg(c.files.size()));
    for (const auto& results : c.files) form.SlotUpdateParsingUI(Path("a.pgn"), results);
    EXPECT_EQ(form.Total(), c.total);
    // Only good games wait for a reply. A file with several games titles them by name and place in
    // the file, so with game 2 bad the replies are a1 and a3, while a file with one game keeps the
    // plain name.
    for (const auto& upload : c.uploads) {
      EXPECT_FALSE(form.IsFinished());
      form.SlotAfterAddNewResource(upload.first, 1, upload.first ? L"" : L"上传失败",
                                   Titled(upload.second));
    }
    ASSERT_TRUE(form.IsFinished());
    EXPECT_EQ(form.ProgressBar()->value(), 100);
    EXPECT_EQ(form.SucceededFiles(), c.succeededFiles);
    EXPECT_EQ(form.AllLabel()->text(), QString::fromUtf8("共%1个文件").arg(c.files.size()));
    EXPECT_EQ(form.StatusLabel()->text(),
              QString::fromUtf8("成功%1个,失败%2个")
                  .arg(c.succeededFiles)
                  .arg(int(c.files.size()) - c.succeededFiles));
    // isHidden reads the button's own state; isVisible would also be false while the dialog itself
    // is not on screen.
    EXPECT_EQ(form.FailFileButton()->isHidden(), !c.linkShown);
    // The same button changes its role when the import ends, from cancelling to plain
    // confirmation.
    EXPECT_EQ(form.CancelButton()->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(form.CancelButton()->objectName(), "btn_orange_type_402");
  }
}

TEST_F(LeadingInFormTest, ReasonsProgressAndResultsFromElsewhere) {
  LeadingInForm form(0, 3);
  form.SlotUpdateParsingUI(Path("abcdefghijk.pgn"), {Good(), Bad(), Bad(L"走法不合法"), Good()});
  // Four known games plus one for each of the two files not yet read make 6. The empty file then
  // replaces its one by nothing, which leaves 5.
  EXPECT_EQ(form.Total(), 6);
  // A third is shown as 33 in both the bar and the label, so the fraction is dropped.
  EXPECT_EQ(form.ProgressBar()->value(), 33);
  EXPECT_EQ(form.PercentLabel()->text(), "33%");
  form.SlotUpdateParsingUI(Path("empty.pgn"), {});
  EXPECT_EQ(form.Total(), 5);
  // A creation of another title (the new-manual dialog) is not one of this import's.
  form.SlotAfterAddNewResource(true, 9, L"", Titled(L"新棋谱"));
  EXPECT_EQ(form.UploadedCount(), 0);
  // The eleven-letter name is cut to nine letters before the game number. The number is the place
  // in the file, failed games included, so the second good game is 4.
  form.SlotAfterAddNewResource(true, 10, L"", Titled(L"abcdefghi1"));
  form.SlotAfterAddNewResource(false, 0, L"服务器错误", Titled(L"abcdefghi4"));
  // A refused upload counts too: the number stands for replies received, not for successes.
  EXPECT_EQ(form.UploadedCount(), 2);
  EXPECT_FALSE(form.IsFinished()) << "the third file has not been read";
  form.SlotUpdateParsingUI(Path("z.pgn"), {Bad()});
  ASSERT_TRUE(form.IsFinished());

  // Records are keyed by the full file name without extension, not by the shortened title, and
  // hold the games in file order.
  const ImportRecordMap records = form.Records();
  ASSERT_EQ(records.size(), 3u);
  const auto& games = records.at(L"abcdefghijk");
  ASSERT_EQ(games.size(), 4u);
  EXPECT_TRUE(games[0].ok);
  EXPECT_EQ(games[1].reason, L"文件损坏无法读取");
  EXPECT_EQ(games[2].reason, L"走法不合法");
  EXPECT_EQ(games[3].name, L"abcdefghi4");
  EXPECT_EQ(games[3].reason, L"服务器错误");
  // A file without games still gets one record, so that its failure has a place for the reason.
  EXPECT_EQ(records.at(L"empty")[0].reason, L"文件命令无法生成");
}

TEST_F(LeadingInFormTest, FailedListNumbersFilesByKeyAndIsBuiltOnce) {
  LeadingInForm form(0, 3);
  form.SlotUpdateParsingUI(Path("zeta.sgf"), {Bad()});
  form.SlotUpdateParsingUI(Path("alpha.pgn"), {Good(), Bad(L"第二局坏了"), Good()});
  form.SlotUpdateParsingUI(Path("fine.pgn"), {Good()});
  form.SlotAfterAddNewResource(true, 1, L"", Titled(L"alpha1"));
  form.SlotAfterAddNewResource(true, 2, L"", Titled(L"alpha3"));
  form.SlotAfterAddNewResource(true, 3, L"", Titled(L"fine"));
  ASSERT_TRUE(form.IsFinished());
  EXPECT_EQ(form.StatusLabel()->text(), QString::fromUtf8("成功1个,失败2个"));

  form.SlotFailFileClicked();
  LoadFailedForm* list = form.FailedList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->parentWidget(), mainWindow_.get());
  EXPECT_TRUE(form.isHidden());
  // Rows follow the key order, so alpha comes before zeta although zeta was read first.
  const auto rows = list->Rows();
  ASSERT_EQ(rows.size(), 2u) << "the file whose games all arrived has no row";
  EXPECT_EQ(rows[0]->NumberLabel()->text(), "1");
  EXPECT_TRUE(rows[0]->TitleLabel()->text().startsWith("alpha"));
  // Only the failed game is listed, not its two good neighbours, and one entry makes the list 30
  // pixels high.
  EXPECT_EQ(rows[0]->GameList()->count(), 1);
  EXPECT_EQ(rows[0]->GameList()->height(), 30);
  EXPECT_EQ(rows[1]->NumberLabel()->text(), "2");
  // A file with a single game has nothing to list; its reason stands in the row itself.
  EXPECT_EQ(rows[1]->GameList()->count(), 0);
  EXPECT_TRUE(rows[1]->GamesFrame()->isHidden());
  EXPECT_TRUE(rows[1]->ReasonLabel()->text().startsWith(QString::fromUtf8("文件损坏")))
      << "elided to 110 pixels";
  // (1000 - 500) / 2 = 250 and (700 - 500) / 2 = 100, which fits a list of 500 by 500.
  EXPECT_EQ(list->pos(), QPoint(250, 100)) << "centred on the main window";

  form.SlotFailFileClicked();
  EXPECT_EQ(form.FailedList(), list);
  // Closing the list closes the whole import.
  emit list->SignalClose();
  EXPECT_TRUE(list->isHidden());
  EXPECT_EQ(overlayHidden_, 1);
}

TEST_F(LeadingInFormTest, OneGameFileWithoutReasonShowsTheDefault) {
  ImportRecordMap records;
  records[L"solo"] = {{L"solo", false, L""}};
  // A plain comparison of 32-bit wchar_t values would put U+1F600 after U+FFFD, so this pair of
  // keys shows that the order is taken from UTF-16 units.
  records[L"\U0001F600"] = {{L"x1", true, L""}, {L"x2", false, L"r"}};
  records[L"\uFFFD"] = {{L"y", false, L"r"}};
  LoadFailedForm list(records, nullptr);
  const auto rows = list.Rows();
  ASSERT_EQ(rows.size(), 3u);
  // UTF-16 order: "solo" < U+1F600 (a surrogate pair, 0xD83D..) < U+FFFD.
  EXPECT_EQ(rows[0]->ReasonLabel()->text(), QString::fromUtf8("文件解析失败"));
  EXPECT_EQ(rows[1]->GameList()->count(), 1);
  EXPECT_EQ(rows[2]->TitleLabel()->text(), QString::fromStdWString(L"\uFFFD"));
}

TEST_F(LeadingInFormTest, CancellingAsksFirstDuringTheImportOnly) {
  auto* controller = ChessManualController::GetInstance();
  LeadingInForm form(0, 2);
  form.show();
  // Connected to the controller: its signals reach the dialog.
  emit controller->SignalUpdateParsingUI(Path("one.pgn"), {Good()});
  EXPECT_EQ(form.Total(), 2);

  // Closing during an import swaps the dialog for the question, and declining swaps them back
  // without touching the overlay.
  form.CloseButton()->click();
  CancelConfirmForm* confirm = form.CancelConfirmation();
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(confirm->isVisible());
  EXPECT_TRUE(form.isHidden());
  EXPECT_EQ(confirm->pos(), QPoint(300, 250));
  confirm->CancelButton()->click();
  EXPECT_TRUE(confirm->isHidden());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(overlayHidden_, 0);

  // The hidden dialog keeps counting; "确认" closes everything and stops the import.
  form.CancelButton()->click();
  EXPECT_EQ(form.CancelConfirmation(), confirm);
  // The second request reuses the first confirmation form. The good game of the first file has had
  // no reply yet, so the import is still open and confirming has something to stop.
  emit controller->SignalUpdateParsingUI(Path("two.pgn"), {Bad()});
  EXPECT_EQ(form.FailedCount(), 1);
  confirm->ConfirmButton()->click();
  EXPECT_EQ(overlayHidden_, 1);
  EXPECT_FALSE(controller->IsImportRunning());

  // After the import, closing does not ask.
  LeadingInForm done(0, 1);
  // The slot is called directly because the first dialog still exists and would also hear a signal
  // from the controller.
  done.SlotUpdateParsingUI(Path("x.pgn"), {Bad()});
  ASSERT_TRUE(done.IsFinished());
  done.CancelButton()->click();
  // The confirmation is created on demand, so a null pointer proves that the question was never
  // asked.
  EXPECT_EQ(done.CancelConfirmation(), nullptr);
  EXPECT_EQ(overlayHidden_, 2);
}

}  // namespace
