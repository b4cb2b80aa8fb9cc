// An imported game stored through the real upload path that start-up installs: the command
// store packs and uploads the list to storage, the course API creates the manual through the
// library controller, against the service double. Every game ends in exactly one result.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "api/endpoint_table.h"
#include "app/command_store_setup.h"
#include "base/utf_util.h"
#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/manual_resource.h"
#include "../manual/manual_service_suite.h"
#include "../manual/manual_test_wait.h"

namespace {

const char kGame[] = "[Event \"e2e\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n";

class ManualImportUploadTest : public ManualServiceSuite {
 protected:
  void SetUp() override {
    ManualServiceSuite::SetUp();
    InstallCommandStoreServices();
    ASSERT_TRUE(dir_.isValid());
  }

  // One game read from a file as the import reads it, ready to be stored in the root folder.
  ManualUploadRecord Record(const std::wstring& title) {
    const std::string path = dir_.filePath("e2e.pgn").toStdString();
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kGame);
    file.close();
    ManualUploadRecord record;
    ChessManualFileReader reader(kSubjectChess);
    reader.SetTraceSink(nullptr);
    reader.ReadFile(path, [&record](std::string, std::vector<ChessManualParseResult> games) {
      if (games.size() == 1) record.game = games[0];
    });
    EXPECT_TRUE(record.game.ok);
    record.path = path;
    record.title = title;
    ManualExtFields ext;
    ext.version = 13;
    ext.chessEduType = 1;
    ext.filenameExtension = "pgn";
    ext.firstPlayer = 0;
    record.ext = BuildManualExt(ext);
    return record;
  }

  // The root folder as the service lists it (not as the cache remembers it).
  std::vector<BaseFileInfo> Library() {
    std::vector<std::vector<BaseFileInfo>> pages;
    ChessManualViewListener l;
    l.files_loaded = [&pages](std::vector<BaseFileInfo> f) { pages.push_back(f); };
    auto drop = ChessManualViewController::GetInstance()->AddMoveDialogListener(l);
    // The cache's view of the folder is handed over at once, inside the call; the
    // service's page is the one after it.
    ChessManualController::GetInstance()->GetFiles(0, kManualPageSize, 0, kManualViewMoveDialog);
    const size_t fromCache = pages.size();
    EXPECT_TRUE(WaitUntil([&] { return pages.size() > fromCache; }));
    drop();
    return pages.empty() ? std::vector<BaseFileInfo>{} : pages.back();
  }

  QTemporaryDir dir_;
};

TEST_F(ManualImportUploadTest, StoredGameAndFailedUploadEachEndInOneResult) {
  ChessManualController* controller = ChessManualController::GetInstance();
  QSignalSpy results(controller, &ChessManualController::SignalAfterAddNewResource);

  // Stored: uploaded to storage, then created in the library with its ext and address.
  const ManualUploadRecord stored = Record(L"端到端棋谱");
  ASSERT_TRUE(controller->StartUpload(stored));
  ASSERT_TRUE(WaitUntil([&] { return results.count() >= 1; }));
  EXPECT_TRUE(results.at(0).at(0).toBool());
  const int64_t id = results.at(0).at(1).value<__int64>();
  EXPECT_GT(id, 0);
  const auto created = Service().Fetch("GET", "/__test/requests?path=" + PATH_USER_RESOURCES);
  EXPECT_NE(created.body.find("chess_filename_extension"), std::string::npos) << created.body;
  bool listed = false;
  for (const BaseFileInfo& f : Library()) {
    if (f.id != id) continue;
    listed = true;
    EXPECT_EQ(f.title, L"端到端棋谱");
    EXPECT_EQ(f.chess_filename_extension, "pgn");
    EXPECT_EQ(f.chess_edu_type, 1);
    EXPECT_NE(f.resource.find("kalmorvend_course_"), std::string::npos) << f.resource;
    EXPECT_NE(f.resource.find(".gz"), std::string::npos) << f.resource;
  }
  EXPECT_TRUE(listed) << "the stored manual is in the library";

  // Failed: the storage token cannot be had; the game is reported failed, once.
  ASSERT_EQ(Service()
                .Fetch("POST", "/__test/fault?path=" + PATH_QINIU_UPLOAD_TOKEN + "&kind=server_error")
                .status,
            200);
  ASSERT_TRUE(controller->StartUpload(Record(L"上传失败")));
  ASSERT_TRUE(WaitUntil([&] { return results.count() >= 2; }));
  EXPECT_FALSE(results.at(1).at(0).toBool());
  EXPECT_EQ(results.at(1).at(1).value<__int64>(), 0);

  // Nothing more arrives for either game: a third, stored game is the next result.
  ASSERT_EQ(Service().Fetch("POST", "/__test/reset").status, 200);
  ASSERT_TRUE(controller->StartUpload(Record(L"第三局")));
  ASSERT_TRUE(WaitUntil([&] { return results.count() >= 3; }));
  EXPECT_TRUE(results.at(2).at(0).toBool());
  EXPECT_EQ(results.count(), 3);
}

}  // namespace
