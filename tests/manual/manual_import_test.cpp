/*
 * Drives the manual import from file choice to upload through a scripted chooser, reader and
 * uploader, so no test depends on a real parser. ImportFiles takes the chosen paths, the reader
 * answers with the games registered under each file name, and the good games wait in the
 * controller's queue. UploadNext hands one game to the uploader, and the next follows only after a
 * creation reply or a call of the stored failure callback. Reading happens on another thread, so
 * tests use WaitUntil before they look at its effects, while the effects of a creation reply are
 * checked at once.
 */
#include "manual/chess_manual_controller.h"

#include <gtest/gtest.h>

#include "manual_test_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include "api/api_meta_types.h"
#include "base/base_thread_manager.h"
#include "common/meta_types.h"
#include "login/login_user_info.h"
#include "manual/manual_resource.h"

namespace {

// A game of commands that each carry a name and one integer.
ChessManualParseResult Game(bool ok, std::vector<std::pair<int, int>> codeAndInt,
                            std::wstring message = L"") {
  ChessManualParseResult game;
  game.ok = ok;
  game.message = message;
  for (auto [code, value] : codeAndInt) {
    ManualCommand command;
    command.code = code;
    command.args = {ManualCommandArg::Bytes("name"), ManualCommandArg::Int(value)};
    game.commands.push_back(command);
  }
  return game;
}

// A title holds at most ten UTF-16 units, number included. The base is cut to ten minus the
// number's digits, so "abcdefghijk" with 12 keeps eight letters and gives "abcdefgh12". When the
// file has a single game the number is left out and all ten units belong to the base.
TEST(ManualImportTitleTest, TitlesAreCutByUtf16UnitsNeverInsideAPair) {
  struct Case {
    std::wstring base;
    int n;
    bool several;
    std::wstring title;
  };
  // The last two emoji cases differ by one unit. Without a number the pair fills units nine and
  // ten and stays; with the number 5 only nine units are left, the pair no longer fits, and the
  // title ends up nine units long instead of ten.
  const Case cases[] = {
      {L"abcdefghijk", 1, false, L"abcdefghij"},
      {L"abcdefghijk", 1, true, L"abcdefghi1"},
      {L"abcdefghijk", 12, true, L"abcdefgh12"},
      {L"game", 3, true, L"game3"},
      {L"", 1, false, L""},
      // U+1F600 takes two units: a cut after the ninth unit would split it.
      {L"abcdefghi\U0001F600x", 1, false, L"abcdefghi"},
      {L"abcdefgh\U0001F600x", 1, false, L"abcdefgh\U0001F600"},
      {L"abcdefgh\U0001F600x", 5, true, L"abcdefgh5"},
      {L"一二三四五六七八九十十一", 100, true, L"一二三四五六七100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdWString(c.base).toStdString());
    EXPECT_EQ(ManualGameTitle(c.base, c.n, c.several), c.title);
  }
}

// Code 52 occurs twice to show that the first match wins: 1, not 2. Code 46 is in the list and
// still gives nullopt, whereas 40 gives nullopt because the list has no such command.
TEST(ManualImportTitleTest, FindCommandIntArgLooksOnlyAt40And52) {
  const auto commands = Game(true, {{46, 7}, {52, 1}, {52, 2}}).commands;
  EXPECT_EQ(FindCommandIntArg(commands, 52), std::optional<int32_t>(1));
  EXPECT_EQ(FindCommandIntArg(commands, 46), std::nullopt);
  EXPECT_EQ(FindCommandIntArg(commands, 40), std::nullopt);
}

// The pipeline with a fake reader and uploader; task thread 4 runs for real.
class ManualImportTest : public ::testing::Test {
 protected:
  struct Upload {
    int64_t folder;
    std::string ext;
    std::wstring title;
    // Kept so that a test can fail this upload later, at a moment of its choosing.
    ChessManualController::UploadFailed failed;
  };

  void SetUp() override {
    // The static initializer registers the types once per process, however many tests run. Qt
    // needs registered types to carry signal arguments in queued calls between threads.
    static bool registered =
        (RegisterMetaTypes(), RegisterApiMetaTypes(), RegisterManualReaderMetaTypes(), true);
    (void)registered;
    BaseThreadManager::GetInstance().StartThreads();
    // The subject decides which files the chooser offers, here *.pgn. It lives in a singleton, so
    // TearDown sets it back to 0 to keep it out of later tests.
    LoginUserInfo::GetInstance()->SetSubjectId(kSubjectChess);
    controller_ = std::make_unique<ChessManualController>();
    // Answers at once without a window. An empty chosen_ plays the part of a cancelled dialog.
    controller_->SetFileChooser([this](const QString&, const QString&, const QString& filter) {
      filters_.push_back(filter);
      return chosen_;
    });
    // Runs on the reading thread, so games_ must be filled before ImportFiles and left alone while
    // files are read. The count() check keeps operator[] from inserting an entry for an unknown
    // name; such a file yields an empty list, and done is still called.
    controller_->SetFileReader(
        [this](const std::string& path,
               std::function<void(const std::string&, std::vector<ChessManualParseResult>)>
                   done) {
          ++reads_;
          const QString name = QFileInfo(QString::fromStdString(path)).fileName();
          done(path, games_.count(name) ? games_[name] : std::vector<ChessManualParseResult>{});
        });
    // Only records the call and gives no answer, so the queue stands still until the test sends
    // CreationReply or calls failed. That pause lets a test inspect the state between two uploads.
    controller_->SetCommandUploader([this](int64_t folder, const std::string& ext,
                                           const ManualCommandList&, const std::wstring& title,
                                           ChessManualController::UploadFailed failed) {
      uploads_.push_back({folder, ext, title, failed});
    });
    // The start signal is tied to UploadNext here, which lets a test cut this one connection and
    // choose the moment of the first upload itself.
    QObject::connect(controller_.get(), &ChessManualController::SignalStartUpload,
                     controller_.get(), &ChessManualController::UploadNext);
    QObject::connect(controller_.get(), &ChessManualController::SignalAfterAddNewResource,
                     controller_.get(), [this](bool ok, __int64, std::wstring msg, BaseFileInfo info) {
                       results_.push_back({ok, info.title, msg});
                     });
  }
  void TearDown() override {
    controller_.reset();
    BaseThreadManager::GetInstance().StopThreads();
    LoginUserInfo::GetInstance()->SetSubjectId(0);
  }

  // The file has to exist because an upload whose file is gone fails. Its content does not matter
  // to the fake reader, which looks only at the name.
  QString MakeFile(const QString& name) {
    const QString path = dir_.path() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return path;
  }
  // As the command store's creation would report a stored game.
  void CreationReply(bool ok, const std::wstring& title) {
    // The slots run inside the emit, so results_ has its new entry and the next game, if one
    // waits, has reached the uploader when this returns.
    BaseFileInfo info;
    info.title = title;
    emit controller_->SignalAfterAddNewResource(ok, ok ? 77 : 0, ok ? L"" : L"失败", info);
  }

  struct Result {
    bool ok;
    std::wstring title;
    std::wstring message;
  };

  QTemporaryDir dir_;
  std::unique_ptr<ChessManualController> controller_;
  QStringList chosen_;
  std::vector<QString> filters_;
  std::map<QString, std::vector<ChessManualParseResult>> games_;
  // Atomic because the reading thread increments it while the test thread polls it.
  std::atomic<int> reads_{0};
  std::vector<Upload> uploads_;
  std::vector<Result> results_;
};

TEST_F(ManualImportTest, GamesUploadOneAtATimeInQueueOrderWithTitlesAndExt) {
  // Four results in two files, of which three can be uploaded: the failed middle game never enters
  // the queue.
  games_["abcdefghijk.pgn"] = {Game(true, {{46, 0}}), Game(false, {{46, 0}}, L"坏"),
                               Game(true, {{46, 0}})};
  games_["go.sgf"] = {Game(true, {{52, 1}, {74, 1}})};
  chosen_ = QStringList{MakeFile("abcdefghijk.pgn"), MakeFile("go.sgf")};
  QSignalSpy parsed(controller_.get(), &ChessManualController::SignalUpdateParsingUI);

  controller_->ImportFiles(5);
  ASSERT_EQ(filters_, (std::vector<QString>{"Files(*.pgn)"}));
  ASSERT_TRUE(WaitUntil([&] { return uploads_.size() == 1; }));
  // The parsing signal comes once per file, not per game: two for these four results. Uploading
  // begins after the last file is read, so both have arrived and the import no longer counts as
  // running.
  EXPECT_EQ(parsed.count(), 2);
  EXPECT_FALSE(controller_->IsImportRunning());

  // Numbered by position among all the file's results: the failed second game keeps 2.
  EXPECT_EQ(uploads_[0].title, L"abcdefghi1");
  EXPECT_EQ(uploads_[0].folder, 5);
  // Compared as exact text, so a change in key order, indentation or the final newline fails here
  // just as a changed value does.
  EXPECT_EQ(uploads_[0].ext,
            "{\n   \"chess_edu_type\" : 1,\n   \"chess_filename_extension\" : \"pgn\",\n"
            "   \"first_player\" : 0,\n   \"version\" : 13\n}\n");
  // A game leaves the queue when it is handed to the uploader: three good games less the one under
  // way leaves two.
  EXPECT_EQ(controller_->UploadQueueSize(), 2u);

  CreationReply(true, L"abcdefghi1");
  ASSERT_EQ(uploads_.size(), 2u);
  EXPECT_EQ(uploads_[1].title, L"abcdefghi3");
  // A failed upload is reported as a failed creation and starts the next game.
  uploads_[1].failed(-1, L"上传失败了");
  ASSERT_TRUE(WaitUntil([&] { return uploads_.size() == 3; }));
  // Entry 0 is the success sent by CreationReply above, so the failed upload is entry 1.
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_FALSE(results_[1].ok);
  EXPECT_EQ(results_[1].title, L"abcdefghi3");
  EXPECT_EQ(results_[1].message, L"上传失败了");
  // A file with a single game gets its bare name, without a number.
  EXPECT_EQ(uploads_[2].title, L"go");
  EXPECT_NE(uploads_[2].ext.find("\"chess_road_type\" : 1"), std::string::npos);
  // The reply for the last game finds an empty queue and starts nothing, so the upload count stays
  // at three.
  CreationReply(true, L"go");
  EXPECT_EQ(controller_->UploadQueueSize(), 0u);
  EXPECT_EQ(uploads_.size(), 3u);
}

TEST_F(ManualImportTest, AVanishedFileFailsEachOfItsGamesAtItsTurn) {
  games_["a.pgn"] = {Game(true, {{46, 0}}), Game(true, {{46, 0}})};
  chosen_ = QStringList{MakeFile("a.pgn")};
  // With the fake taken out, the controller's own upload runs and meets the missing file.
  controller_->SetCommandUploader(nullptr);
  // Without this cut the first upload would start as soon as reading ends, before the test could
  // remove the file.
  QObject::disconnect(controller_.get(), &ChessManualController::SignalStartUpload,
                      controller_.get(), &ChessManualController::UploadNext);
  QSignalSpy start(controller_.get(), &ChessManualController::SignalStartUpload);
  controller_->ImportFiles(0);
  // Both the start and the games reach the UI thread.
  ASSERT_TRUE(WaitUntil([&] { return start.count() == 1 && controller_->UploadQueueSize() == 2; }));
  QFile::remove(chosen_[0]);
  // One call is enough for both games: the first failure is reported and moves the queue on to the
  // second, which fails in the same way.
  controller_->UploadNext();
  ASSERT_TRUE(WaitUntil([&] { return results_.size() == 2; }));
  EXPECT_FALSE(results_[0].ok);
  EXPECT_EQ(results_[0].message, L"文件内容不存在");
  EXPECT_EQ(results_[1].title, L"a2");
}

TEST_F(ManualImportTest, FileCountLimitsSubjectsAndCancelledDialogs) {
  // These paths do not exist on disk. The fake reader never opens them and returns no games, so
  // nothing is left to upload either.
  for (int i = 0; i < 201; ++i) chosen_.push_back(dir_.path() + QString("/f%1.pgn").arg(i));
  controller_->ImportFiles(0);
  EXPECT_FALSE(controller_->IsImportRunning()) << "201 files: nothing queued";
  // A selection over the limit is refused as a whole, not cut down to the first 200.
  EXPECT_EQ(reads_, 0);

  // Leaves exactly 200 paths, the largest selection that is accepted.
  chosen_.removeLast();
  controller_->ImportFiles(0);
  ASSERT_TRUE(WaitUntil([&] { return reads_ == 200 && !controller_->IsImportRunning(); }));

  // A subject that is neither Go nor chess gets no file dialog.
  filters_.clear();
  LoginUserInfo::GetInstance()->SetSubjectId(1);
  controller_->ImportFiles(0);
  EXPECT_TRUE(filters_.empty());
  LoginUserInfo::GetInstance()->SetSubjectId(kSubjectGo);
  // An empty choice is a cancelled dialog. The recorded filter proves that the dialog was asked
  // for, with *.sgf for Go.
  chosen_.clear();
  controller_->ImportFiles(0);
  EXPECT_EQ(filters_, (std::vector<QString>{"Files(*.sgf)"}));
}

TEST_F(ManualImportTest, StoppingWhileReadingKeepsTheFileButStartsNoUpload) {
  // The reader of the first file waits until the test has stopped the import.
  std::atomic<bool> reading{false}, release{false};
  games_["one.pgn"] = {Game(true, {{46, 0}})};
  // Replaces the fixture's reader and captures local variables by reference, so the test must see
  // the import finished before it returns.
  controller_->SetFileReader(
      [&](const std::string& path,
          std::function<void(const std::string&, std::vector<ChessManualParseResult>)>
              done) {
        reading = true;
        while (!release) std::this_thread::yield();
        ++reads_;
        done(path, games_["one.pgn"]);
      });
  chosen_ = QStringList{MakeFile("one.pgn"), MakeFile("two.pgn")};
  QSignalSpy start(controller_.get(), &ChessManualController::SignalStartUpload);
  QSignalSpy saved(controller_.get(), &ChessManualController::SignalSaveResult);
  controller_->ImportFiles(0);
  ASSERT_TRUE(WaitUntil([&] { return reading.load(); }));
  controller_->ImportFiles(0);  // while reading: does nothing at all
  // The stop takes effect between files: the one being read is completed and its game queued, and
  // the next is never opened.
  controller_->StopImport();
  release = true;
  ASSERT_TRUE(WaitUntil([&] {
    return saved.count() == 1 && !controller_->IsImportRunning() &&
           controller_->UploadQueueSize() == 1;
  }));
  EXPECT_EQ(reads_, 1) << "the second file is not read";
  EXPECT_EQ(start.count(), 0);
  // A creation reply from elsewhere lets the waiting game go.
  CreationReply(true, L"elsewhere");
  EXPECT_EQ(uploads_.size(), 1u);
}

// Whoever listens to the import (the dialog, the controller's own slot) hears it on the
// UI thread, never on the thread that reads the files, and in file order.
TEST_F(ManualImportTest, EverySignalOfTheImportIsEmittedOnTheUiThread) {
  games_["a.pgn"] = {Game(true, {{46, 0}})};
  games_["b.pgn"] = {Game(true, {{46, 0}}), Game(true, {{46, 0}})};
  chosen_ = QStringList{MakeFile("a.pgn"), MakeFile("b.pgn")};
  std::vector<std::string> heard;
  std::vector<QThread*> threads;
  auto note = [&](std::string what) {
    heard.push_back(std::move(what));
    threads.push_back(QThread::currentThread());
  };
  // A direct connection runs the slot on the emitting thread, so currentThread() names the
  // emitter. A queued or automatic connection would move the call to the receiver's thread and
  // hide a signal sent from the reading thread.
  QObject::connect(
      controller_.get(), &ChessManualController::SignalUpdateParsingUI, controller_.get(),
      [&](std::string path, std::vector<ChessManualParseResult>) {
        note("parsed " + QFileInfo(QString::fromStdString(path)).fileName().toStdString());
      },
      Qt::DirectConnection);
  QObject::connect(
      controller_.get(), &ChessManualController::SignalSaveResult, controller_.get(),
      [&](__int64, std::string, std::vector<ChessManualParseResult> games) {
        note("saved " + std::to_string(games.size()));
      },
      Qt::DirectConnection);
  QObject::connect(
      controller_.get(), &ChessManualController::SignalStartUpload, controller_.get(),
      [&] { note("start"); }, Qt::DirectConnection);
  controller_->ImportFiles(0);
  ASSERT_TRUE(WaitUntil([&] { return uploads_.size() == 1; }));
  // Each file is reported as parsed and then saved before the next one is, and a single start
  // follows the last file.
  EXPECT_EQ(heard, (std::vector<std::string>{"parsed a.pgn", "saved 1", "parsed b.pgn",
                                             "saved 2", "start"}));
  for (QThread* thread : threads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

}  // namespace
