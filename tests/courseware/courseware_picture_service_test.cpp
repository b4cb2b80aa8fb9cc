// Picture pages against the local service double: the teacher's uploads go to its
// storage host, the student's pictures are downloaded from it, and failures leave no
// page, no command and no file behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QRegularExpression>
#include <algorithm>
#include <future>
#include <memory>

#include "api/api_settings.h"
#include "api/file_fetcher.h"
#include "api/qiniu_upload.h"
#include "base/utf_util.h"
#include "courseware/courseware_file_dialog.h"
#include "courseware/image_tools/image_clip_window.h"
#include "ui/screen_work_area.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "courseware_command_log.h"
#include "courseware/upload_progress_window.h"
#include "support/service_suite.h"
#include "support/test_env.h"
#include "ui/s_toast.h"
#include "ui/window_registry.h"

namespace {

using cwtest::CommandLog;
using Lines = std::vector<std::string>;

class CoursewarePictureServiceTest : public testenv::ServiceDoubleThreadsSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
    folder_ = testenv::MakeTempDir(QStringLiteral("pics")).toStdWString();
    panel_ = std::make_unique<O2OCoursewareFormEx>(folder_, 0);
    SToast::Instance()->setMessageVDuration(QString(), 0);
  }
  void TearDown() override {
    panel_.reset();
    CloseUploadProgressWindow();
    SetApiHeaderValues({});
  }

  // A clipped picture in the whiteboard folder, as the clip window leaves it.
  std::wstring Clipped(const char* name) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    const QString path =
        QString::fromStdWString(folder_) + QLatin1String("whiteboard/") + QLatin1String(name);
    EXPECT_TRUE(image.save(path));
    return path.toStdWString();
  }
  // Uploads a picture under key as the student's client does; its URL.
  std::string StudentUpload(const std::string& key) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = testenv::MakeTempDir(QStringLiteral("stu")) + QLatin1String("s.png");
    EXPECT_TRUE(image.save(path));
    QiNiuUploadInfo info;
    info.key = UTF8ToUTF16(key);
    info.localPath = path.toStdWString();
    auto done = std::make_shared<std::promise<std::string>>();
    auto future = done->get_future();
    UploadFileToQiNiuResumable(
        info, nullptr, [done](bool ok, std::string url) { done->set_value(ok ? url : ""); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return future.get();
  }
  QStringList PictureFolder() const {
    return QDir(QString::fromStdWString(folder_) + QLatin1String("picture/"))
        .entryList(QDir::Files | QDir::NoDotAndDotDot);
  }
  int Pictures() const { return panel_->ListOf(kCoursewarePicture)->count(); }
  DrawBoard* Board(int page) {
    return panel_->GetCourseware(kCoursewarePicture)->GetPage(page)->board;
  }

  std::wstring folder_;
  std::unique_ptr<O2OCoursewareFormEx> panel_;
  CommandLog log_;
};

TEST_F(CoursewarePictureServiceTest, UploadedPicturesAreStoredAnnouncedAndShown) {
  const std::wstring first = Clipped("image_tea_1.png");
  panel_->OnImageClipped(first);
  EXPECT_NE(GetUploadProgressWindow(), nullptr);
  // A second upload before the first is done gets the next page.
  panel_->OnImageClipped(Clipped("image_tea_2.png"));
  ASSERT_TRUE(
      testenv::SpinUntil([&] { return panel_->picture_counter() == 2; }, std::chrono::seconds(30)));
  EXPECT_EQ(GetUploadProgressWindow(), nullptr);

  const Json::Value stored = Service().Storage();
  ASSERT_EQ(stored.size(), 2u);
  std::vector<std::string> keys = stored.getMemberNames();
  std::sort(keys.begin(), keys.end());
  const QRegularExpression key(
      QStringLiteral("^kalmorvend_pc_rts_photo_s_page([01])_\\d{13}\\.png$"));
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto match = key.match(QString::fromStdString(keys[i]));
    ASSERT_TRUE(match.hasMatch()) << keys[i];
    EXPECT_EQ(match.captured(1).toInt(), int(i));
  }

  // Each picture's URL goes out before its page change.
  const Lines sent = log_.TakeText();
  ASSERT_EQ(sent.size(), 4u);
  std::vector<std::string> pages;
  for (size_t i = 0; i < 4; i += 2) {
    EXPECT_EQ(sent[i].rfind("6(\"https://", 0), 0u) << sent[i];
    const std::string url = sent[i].substr(3, sent[i].size() - 5);
    const int page = O2OCoursewareFormEx::ParsePageNumber(url);
    EXPECT_EQ(sent[i + 1], "11(" + std::to_string(page) + ")");
    EXPECT_EQ(Board(page)->GetUrl(), url);
    pages.push_back(std::to_string(page));
  }
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(pages, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(Pictures(), 2);  // the first replaced the placeholder
  EXPECT_EQ(Board(0)->GetCaption(), L"COURSEWARE_DRAW_BOARD_1");
}

TEST_F(CoursewarePictureServiceTest, AChosenPictureIsCutOutAndTheCutIsUploaded) {
  QImage source(600, 400, QImage::Format_RGB32);
  source.fill(Qt::darkCyan);
  const QString file = testenv::MakeTempDir(QStringLiteral("chosen")) + QLatin1String("p.jpg");
  ASSERT_TRUE(source.save(file));
  SetScreenAreaForTesting(QRect(0, 0, 1920, 1040));
  CoursewareFileDialogs dialogs;
  dialogs.open_file = [&](QWidget*, const QString&, const QString&, const QString&) {
    return file.toStdWString();
  };
  SetCoursewareFileDialogsForTesting(dialogs);
  panel_->SlotOnAddPic();
  SetCoursewareFileDialogsForTesting({});
  auto* clip = dynamic_cast<ImageClipWindow*>(
      WindowRegistry::GetInstance()->GetWindow(L"ImageClipWindow", L"ImageClipWindow"));
  ASSERT_NE(clip, nullptr);
  clip->OnUploadImage();
  ASSERT_TRUE(
      testenv::SpinUntil([&] { return panel_->picture_counter() == 1; }, std::chrono::seconds(30)));
  SetScreenAreaForTesting(QRect());

  // The cut went to the whiteboard folder and from there to the storage, whole.
  const QFileInfo cut(QString::fromStdWString(Board(0)->GetLocalPath()));
  EXPECT_EQ(cut.absolutePath() + "/",
            QFileInfo(QString::fromStdWString(folder_) + QLatin1String("whiteboard/"))
                .absoluteFilePath());
  EXPECT_TRUE(cut.fileName().startsWith(QLatin1String("image_tea_")));
  const Json::Value stored = Service().Storage();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[stored.getMemberNames()[0]]["size"].asInt64(), cut.size());
  const Lines sent = log_.TakeText();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], "11(0)");
}

TEST_F(CoursewarePictureServiceTest, AFailedUploadLeavesNothingAndGivesItsPageBack) {
  SetApiHeaderValues({});  // no session: the upload token is refused
  panel_->OnImageClipped(Clipped("image_tea_3.png"));
  ASSERT_TRUE(testenv::SpinUntil(
      [] { return SToast::Instance()->message() == QStringLiteral("上传图片失败！"); },
      std::chrono::seconds(30)));
  EXPECT_EQ(GetUploadProgressWindow(), nullptr);
  EXPECT_EQ(panel_->picture_counter(), 0);
  EXPECT_TRUE(log_.TakeText().empty());
  EXPECT_TRUE(Service().Storage().empty());
  EXPECT_EQ(Board(0)->GetText(), L"暂无图片");

  // The next upload takes page 0 again.
  PointClientAtServiceAsDemoTeacher();
  panel_->OnImageClipped(Clipped("image_tea_4.png"));
  ASSERT_TRUE(
      testenv::SpinUntil([&] { return panel_->picture_counter() == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ(log_.TakeText().back(), "11(0)");
}

TEST_F(CoursewarePictureServiceTest, AStudentsPictureIsDownloadedIntoThePictureFolder) {
  const std::string url = StudentUpload("kalmorvend_pc_rts_photo_p_page2_1700000000000.png");
  ASSERT_FALSE(url.empty());
  panel_->AddStuUploadImage(url);
  // The page is there at once (with fillers), before the picture.
  EXPECT_EQ(Pictures(), 3);
  EXPECT_EQ(panel_->picture_counter(), 1);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("学生已经上传图片，请注意查看！"));
  ASSERT_TRUE(testenv::SpinUntil([&] { return !Board(2)->GetLocalPath().empty(); },
                                 std::chrono::seconds(30)));
  const QString local = QString::fromStdWString(Board(2)->GetLocalPath());
  EXPECT_EQ(
      QFileInfo(local).absolutePath() + "/",
      QFileInfo(QString::fromStdWString(folder_) + QLatin1String("picture/")).absoluteFilePath());
  EXPECT_EQ(QImage(local).size(), QSize(64, 48));
  EXPECT_EQ(SToast::Instance()->message(),
            QStringLiteral("CLASS_ONLINE_STU_UPLOAD_IMAGE_MSGTOAST"));
  EXPECT_EQ(Board(2)->GetCaption(), L"COURSEWARE_DRAW_BOARD_0");
  // Read off the UI thread.
  ASSERT_TRUE(testenv::SpinUntil(
      [&] { return panel_->GetCourseware(kCoursewarePicture)->PendingThumbnails() == 0; }));
  EXPECT_EQ(panel_->GetCourseware(kCoursewarePicture)->GetPage(2)->thumbnail.size(),
            QSize(100, 75));
  EXPECT_TRUE(log_.TakeText().empty());  // neither shown nor announced
}

TEST_F(CoursewarePictureServiceTest, FailedDownloadsLeaveNoFileBehind) {
  // Missing on the server, then a picture cut short: it arrives with status 200 but is
  // not a whole picture.
  // Then a body larger than a picture can be, paced so that the whole of it would take
  // minutes: only a stop at its announced size ends that fetch within the wait.
  const std::string cases[] = {
      Service().FileUrl("missing_rts_photo_p_page1.png"),
      Service().BaseUrl() + "/files/truncated/photo.jpg?bytes=400&x=rts_photo_p_page1",
      Service().BaseUrl() + "/files/generated/" +
          std::to_string(FileFetcher::kMaxImageBytes + (1 << 20)) +
          "?delay_ms=100&chunk=16384&x=rts_photo_p_page1",
  };
  for (const std::string& url : cases) {
    SCOPED_TRACE(url);
    SToast::Instance()->setMessageVDuration(QString(), 0);
    panel_->AddStuUploadImage(url);
    ASSERT_TRUE(testenv::SpinUntil(
        [] {
          return SToast::Instance()->message() ==
                 QStringLiteral("CLASS_ONLINE_LOAD_IMAGE_FAIL_MSGTOAST");
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(PictureFolder().isEmpty()) << PictureFolder().join(',').toStdString();
    EXPECT_TRUE(Board(O2OCoursewareFormEx::ParsePageNumber(url))->GetLocalPath().empty());
    EXPECT_EQ(panel_->unfinished_student_pictures(), 0u);
  }
}

TEST_F(CoursewarePictureServiceTest, TheLessonsEndStopsItsPictureFetchesAndDeletesTheirFiles) {
  // A picture the double sends a kilobyte at a time, slowly: still on its way when the
  // lesson ends.
  const std::string url = Service().BaseUrl() +
                          "/files/generated/204800?delay_ms=200&chunk=1024&x=rts_photo_p_page1";
  panel_->AddStuUploadImage(url);
  EXPECT_EQ(panel_->unfinished_student_pictures(), 1u);
  ASSERT_TRUE(testenv::SpinUntil([this] { return !PictureFolder().isEmpty(); },
                                 std::chrono::seconds(30)))
      << "the download began";
  panel_.reset();  // the lesson window closes with its panel
  EXPECT_TRUE(PictureFolder().isEmpty()) << PictureFolder().join(',').toStdString();
}

}  // namespace
