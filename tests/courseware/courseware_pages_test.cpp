// The page model of one courseware type and the courseware centre that shows one page.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <memory>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "command/command_test_support.h"
#include "courseware/courseware.h"
#include "courseware/o2o_courseware_center_form_ex.h"
#include "courseware/upload_courseware_note_manager.h"
#include "courseware/whiteboard/draw_board.h"
#include "courseware/whiteboard/paint_widget.h"
#include "courseware_command_log.h"
#include "support/test_env.h"

namespace {

using cwtest::CommandLog;

std::wstring NewFolder(const char* hint) {
  return testenv::MakeTempDir(QString::fromLatin1(hint)).toStdWString();
}

// A picture file of w x h.
std::wstring WritePicture(const std::wstring& folder, const char* name, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(30, 120, 200));
  const QString path = QString::fromStdWString(folder) + QLatin1String(name);
  EXPECT_TRUE(image.save(path));
  return path.toStdWString();
}

// A local stroke of three points on a board, as the mouse draws it.
void Stroke(DrawBoard* board, QPoint a, QPoint b, QPoint c) {
  // The handlers are called directly, without Qt mouse events. One stroke makes three operations,
  // a begin, a move and an end, which the command tests count.
  board->MousePress(a.x(), a.y());
  board->MouseMove(b.x(), b.y());
  board->MouseRelease(c.x(), c.y());
}

CoursewarePageInfo Page(int index, std::wstring text = L"", bool draw = true) {
  CoursewarePageInfo info;
  info.page_index = index;
  info.text = std::move(text);
  info.draw_enabled = draw;
  return info;
}

// Boards become children of parent_, which outlives the models because those are locals of the
// tests. log_ empties the shared command buffer when it is built and again when it goes, so
// commands do not pass from one test to the next.
class CoursewareModelTest : public ::testing::Test {
 protected:
  QWidget parent_;
  std::wstring folder_ = NewFolder("cw");
  CommandLog log_;
};

TEST_F(CoursewareModelTest, FirstPictureAndThePagesItSkips) {
  Courseware model(kCoursewarePicture, folder_, &parent_);
  EXPECT_EQ(model.GetFolder(), folder_);
  model.AddPage(Page(0, L"暂无图片", false));
  ASSERT_EQ(model.PageCount(), 1);
  EXPECT_EQ(model.GetPage(1), nullptr);
  EXPECT_EQ(model.GetPage(-1), nullptr);
  DrawBoard* first = model.GetPage(0)->board;
  EXPECT_EQ(first->GetText(), L"暂无图片");
  EXPECT_FALSE(first->IsShown());
  EXPECT_EQ(first->parentWidget(), &parent_);
  EXPECT_EQ(first->size(), QSize(400, 300));
  EXPECT_EQ(model.GetPage(0)->folder, folder_);

  CoursewarePageInfo third = Page(3, L"三", true);
  third.key = "k3";
  third.centred = true;
  // Index 3 on a model with one page makes four: pages 1 and 2 are created to close the gap, so an
  // index stays a position in the list.
  model.AddPage(third);
  ASSERT_EQ(model.PageCount(), 4);
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    DrawBoard* filler = model.GetPage(i)->board;
    EXPECT_EQ(filler->GetText(), L"COURSEWARE_EMPTY_TOOLTIP_0");
    EXPECT_TRUE(filler->GetLayer()->IsDrawEnabled());  // the fillers take page 3's choice
    EXPECT_EQ(filler->GetPageIndex(), i);
    EXPECT_EQ(filler->GetContext(), kCoursewarePicture);
    EXPECT_EQ(filler->GetKey(), "");
  }
  EXPECT_EQ(model.GetPage(3)->board->GetKey(), "k3");
  EXPECT_TRUE(model.GetPage(3)->board->IsCentred());
}

TEST_F(CoursewareModelTest, NoPageIsReadAtOrPastTheCount) {
  // The library checks its list indexes (a read past the list stops the test); counts
  // that fill the list's storage exactly (1, 2, 4, 8) put the read outside it.
  Courseware model(kCoursewareWhiteboard, folder_, &parent_);
  for (int count : {1, 2, 3, 4, 5, 8, 9}) {
    SCOPED_TRACE(count);
    // Only the last page is named each time and the model fills the gap: going from 5 to 8 adds
    // index 7 and creates 5 and 6 on the way.
    model.AddPage(Page(count - 1, L"页", false));
    ASSERT_EQ(model.PageCount(), count);
    EXPECT_NE(model.GetPage(count - 1), nullptr);
    EXPECT_EQ(model.GetPage(count), nullptr);
    EXPECT_EQ(model.GetPage(count + 1), nullptr);
    EXPECT_EQ(model.GetPage(-1), nullptr);
  }
}

TEST_F(CoursewareModelTest, FillerTextsByType) {
  const std::pair<int, std::wstring> cases[] = {
      {kCoursewarePpt, L"COURSEWARE_EMPTY_TOOLTIP_1"},
      {kCoursewareWhiteboard, L""},
      {kCoursewarePicture, L"COURSEWARE_EMPTY_TOOLTIP_0"},
  };
  for (const auto& c : cases) {
    Courseware model(c.first, folder_, &parent_);
    // Starting at index 1 makes page 0 a filler, whose text is chosen by the type; a whiteboard
    // filler has none.
    model.AddPage(Page(1, L"p"));
    EXPECT_EQ(model.GetPage(0)->board->GetText(), c.second) << c.first;
  }
}

TEST_F(CoursewareModelTest, UploaderCaptionOfANewPage) {
  struct Case {
    bool label, student;
    std::wstring caption;
  };
  // The uploader matters only while the label is asked for; without it the caption is empty for
  // both.
  const Case cases[] = {{true, true, L"学生上传"},
                        {true, false, L"老师上传"},
                        {false, true, L""},
                        {false, false, L""}};
  for (const Case& c : cases) {
    Courseware model(kCoursewareWhiteboard, folder_, &parent_);
    CoursewarePageInfo info = Page(0);
    info.upload_label = c.label;
    info.from_student = c.student;
    model.AddPage(info);
    EXPECT_EQ(model.GetPage(0)->board->GetCaption(), c.caption) << c.label << c.student;
  }
}

TEST_F(CoursewareModelTest, UpdatingAPageKeepsItsKeyCentringAndCaptionButPicturesRelabel) {
  const std::wstring picture = WritePicture(folder_, "p.png", 64, 48);
  for (int type : {kCoursewareWhiteboard, kCoursewarePicture}) {
    SCOPED_TRACE(type);
    Courseware model(type, folder_, &parent_);
    for (int i = 0; i < 5; ++i) {
      CoursewarePageInfo info = Page(i);
      info.key = "key" + std::to_string(i);
      info.centred = true;
      info.upload_label = true;
      info.from_student = false;
      model.AddPage(info);
    }
    // The index exists already, so this updates page 1. Text, drawing, url and file are replaced,
    // but the different key must not take hold, and the centring from the first add must survive.
    CoursewarePageInfo update = Page(1, L"新", false);
    update.key = "other";
    update.local_path = picture;
    update.url = "https://example.invalid/a_page1.png";
    model.AddPage(update);
    // Thumbnails may not be ready when AddPage returns, so they are waited for before the size
    // below is checked.
    ASSERT_TRUE(testenv::SpinUntil([&] { return model.PendingThumbnails() == 0; }));
    ASSERT_EQ(model.PageCount(), 5);
    DrawBoard* board = model.GetPage(1)->board;
    EXPECT_EQ(board->GetKey(), "key1");
    EXPECT_TRUE(board->IsCentred());
    EXPECT_EQ(board->GetText(), L"新");
    EXPECT_FALSE(board->GetLayer()->IsDrawEnabled());
    EXPECT_EQ(board->GetUrl(), update.url);
    EXPECT_EQ(board->GetLocalPath(), picture);
    EXPECT_EQ(board->GetCaption(),
              type == kCoursewarePicture ? L"COURSEWARE_DRAW_BOARD_0" : L"老师上传");
    // The 64 x 48 file gives 100 x 75, so small pictures are enlarged. Page 2 got no file and its
    // thumbnail stays null.
    EXPECT_EQ(model.GetPage(1)->thumbnail.size(), QSize(100, 75));
    EXPECT_TRUE(model.GetPage(2)->thumbnail.isNull());
  }
}

TEST_F(CoursewareModelTest, MissingFolderAndNegativeOrBrokenPages) {
  Courseware model(kCoursewarePicture, folder_ + L"missing/", &parent_);
  EXPECT_EQ(model.GetFolder(), L"");
  model.AddPage(Page(-1));
  EXPECT_EQ(model.PageCount(), 0);
  model.AddPage(Page(0));
  // A file that is no picture: the entry gets an empty thumbnail, no crash.
  const QString junk = QString::fromStdWString(folder_) + QLatin1String("junk.png");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  // An image is put in first, so the null thumbnail below proves that the failed load cleared it,
  // not that it was never set.
  model.GetPage(0)->thumbnail = QImage(4, 4, QImage::Format_RGB32);
  CoursewarePageInfo broken = Page(0);
  broken.local_path = junk.toStdWString();
  model.AddPage(broken);
  ASSERT_TRUE(testenv::SpinUntil([&] { return model.PendingThumbnails() == 0; }));
  EXPECT_TRUE(model.GetPage(0)->thumbnail.isNull());
  // A path that names nothing leaves the thumbnail as it was.
  model.GetPage(0)->thumbnail = QImage(4, 4, QImage::Format_RGB32);
  broken.local_path = folder_ + L"none.png";
  model.AddPage(broken);
  EXPECT_EQ(model.PendingThumbnails(), 0);
  EXPECT_FALSE(model.GetPage(0)->thumbnail.isNull());
}

TEST_F(CoursewareModelTest, TeacherStrokesOnAnyPageLeaveAsCommands) {
  Courseware model(kCoursewareWhiteboard, folder_, &parent_);
  // Adds page 1 and creates page 0 as a filler; the loop shows that strokes on a filler are sent
  // like those on an added page.
  model.AddPage(Page(1));
  for (int page = 0; page < 2; ++page) {
    DrawBoard* board = model.GetPage(page)->board;
    board->ShowPage(true);
    Stroke(board, {100, 150}, {120, 160}, {140, 170});
  }
  // Take also empties the buffer, so each later call sees only what came after this one. Two pages
  // with three operations each give six commands.
  const LessonCommandList sent = log_.Take();
  ASSERT_EQ(sent.size(), 6u);
  const int codes[] = {1, 2, 3};
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].code, codes[i % 3]);
    ASSERT_EQ(sent[i].args.size(), 2u);
    EXPECT_EQ(sent[i].args[0].type, 2);
    EXPECT_EQ(sent[i].args[1].type, 2);
  }
  // Positions travel as fractions of the 400 x 300 board, which makes them independent of its
  // size: 100 / 400 is 0.25 and 150 / 300 is 0.5.
  EXPECT_FLOAT_EQ(sent[0].args[0].floatValue, 0.25f);
  EXPECT_FLOAT_EQ(sent[0].args[1].floatValue, 0.5f);

  DrawBoard* board = model.GetPage(0)->board;
  // Draw type 4 is the eraser and has its own codes for begin, move and end, 43 to 45 in place of
  // 1 to 3.
  board->SetDrawType(4);
  Stroke(board, {10, 10}, {20, 20}, {30, 30});
  std::vector<int> codesSent;
  for (const LessonCommand& c : log_.Take()) codesSent.push_back(c.code);
  EXPECT_EQ(codesSent, (std::vector<int>{43, 44, 45}));

  // Any other kind is sent as a pen start.
  DrawOpInfo clean;
  clean.kind = kDrawClear;
  clean.x = 0.25;
  clean.y = 0.75;
  model.SendDrawOperation(clean);
  const LessonCommandList other = log_.Take();
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].code, 1);
  EXPECT_FLOAT_EQ(other[0].args[1].floatValue, 0.75f);
}

TEST_F(CoursewareModelTest, BoardsOutliveTheirModelSilently) {
  // Keeps the board reachable after its model is gone. It still exists then only because deferred
  // deletion needs the event loop, so nothing between the block and the stroke may process events.
  DrawBoard* board = nullptr;
  {
    Courseware model(kCoursewareWhiteboard, folder_, &parent_);
    model.AddPage(Page(0));
    board = model.GetPage(0)->board;
    board->ShowPage(true);
  }
  // deleteLater has not run yet: a stroke now reaches a dead model and sends nothing.
  Stroke(board, {1, 1}, {2, 2}, {3, 3});
  EXPECT_TRUE(log_.Take().empty());
}

// ---- the centre ----

class CoursewareCentreTest : public ::testing::Test {
 protected:
  // The manual clock goes in before the threads and the centre, so the centre's timer runs on test
  // time from the start. The model comes last because its boards are created inside the centre's
  // container.
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    BaseThreadManager::GetInstance().StartThreads();
    centre_ = std::make_unique<O2OCoursewareCenterFormEx>();
    model_ =
        std::make_unique<Courseware>(kCoursewareWhiteboard, folder_, centre_->GetPageContainer());
    for (int i = 0; i < 3; ++i) model_->AddPage(Page(i));
  }
  // Runs SetUp backwards: the model goes before the centre whose container is the parent of its
  // boards, the threads stop once the centre's timer is gone, and the manual clock is taken out
  // after the threads that could read it.
  void TearDown() override {
    model_.reset();
    centre_.reset();
    BaseThreadManager::GetInstance().StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }
  DrawBoard* Board(int page) { return model_->GetPage(page)->board; }
  // Two seconds on the clock: task thread 0 runs the tick, which queues the refresh to
  // the UI thread; the UI loop then runs it.
  void StepTwoSeconds() {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(2000));
    ASSERT_TRUE(FlushTaskThread(kThreadApi));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  nbase::ManualTickClock clock_;
  std::wstring folder_ = NewFolder("centre");
  std::unique_ptr<O2OCoursewareCenterFormEx> centre_;
  std::unique_ptr<Courseware> model_;
  CommandLog log_;
};

TEST_F(CoursewareCentreTest, ShowsAPageWithTheStartingPen) {
  // The manager is a singleton and may hold notes from other tests, so the count is compared with
  // this starting value.
  const size_t notes = UploadCoursewareNoteManager::GetInstance()->PendingNotes().size();
  centre_->SlotSwitchCoursewarePage(model_->GetPage(1));
  DrawBoard* board = Board(1);
  EXPECT_EQ(board->size(), QSize(620, 465));
  EXPECT_EQ(centre_->GetPageContainer()->size(), QSize(620, 465));
  EXPECT_TRUE(board->IsShown());
  EXPECT_EQ(board->GetLayer()->GetTeaPenColor(), QColor(255, 0, 0));
  EXPECT_EQ(board->GetLayer()->GetTeaDrawType(), 0);
  // The pen name is kept apart from the colour: the starting pen draws red while its name reads
  // black.
  EXPECT_EQ(centre_->pen_name(), "black");

  centre_->SlotSwitchCoursewarePage(model_->GetPage(0));
  EXPECT_FALSE(board->IsShown());
  EXPECT_TRUE(Board(0)->IsShown());
  // No course id: leaving a page saves nothing.
  EXPECT_EQ(UploadCoursewareNoteManager::GetInstance()->PendingNotes().size(), notes);

  centre_->SlotSwitchCoursewarePage(nullptr);
  EXPECT_FALSE(Board(0)->IsShown());
  EXPECT_EQ(centre_->shown_page(), nullptr);
}

TEST_F(CoursewareCentreTest, PenChoicesReachTheShownPageAndTheNextOnes) {
  centre_->SlotDrawOperateType(2);  // no page shown: only the stored pen changes
  centre_->SlotSwitchCoursewarePage(model_->GetPage(0));
  EXPECT_EQ(Board(0)->GetLayer()->GetTeaPenColor(), QColor(0, 151, 219));
  EXPECT_EQ(centre_->pen_name(), "blue");

  // Choice numbers and draw types are two scales: choice 5 selects draw type 4, the eraser. The
  // colour stays stored meanwhile, so page 1 gets both the eraser and the blue.
  centre_->SlotDrawOperateType(5);
  EXPECT_EQ(Board(0)->GetLayer()->GetTeaDrawType(), 4);
  centre_->SlotSwitchCoursewarePage(model_->GetPage(1));
  EXPECT_EQ(Board(1)->GetLayer()->GetTeaDrawType(), 4);
  EXPECT_EQ(centre_->pen_name(), "erase");
  EXPECT_EQ(Board(1)->GetLayer()->GetTeaPenColor(), QColor(0, 151, 219));

  // Values just outside 0 to 5 change nothing, so the eraser remains.
  for (int ignored : {6, -1}) {
    centre_->SlotDrawOperateType(ignored);
    EXPECT_EQ(centre_->draw_type(), 4);
    EXPECT_EQ(centre_->pen_name(), "erase");
  }
  centre_->SlotDrawOperateType(0);
  EXPECT_EQ(Board(1)->GetLayer()->GetTeaPenColor(), QColor(0, 0, 0));
  EXPECT_EQ(Board(1)->GetLayer()->GetTeaDrawType(), 0);

  // A free colour changes neither draw type nor name, so the name is still the one from choice 0.
  centre_->SetPenColor(QColor(10, 20, 30));
  EXPECT_EQ(Board(1)->GetLayer()->GetTeaPenColor(), QColor(10, 20, 30));
  EXPECT_EQ(centre_->draw_type(), 0);
  EXPECT_EQ(centre_->pen_name(), "black");
}

TEST_F(CoursewareCentreTest, CleanAndUndoActOnTheShownPageOnlyAndSendNothing) {
  centre_->SlotSwitchCoursewarePage(model_->GetPage(1));
  Stroke(Board(1), {10, 10}, {200, 200}, {300, 100});
  DrawOpInfo a, b, c;
  a.kind = kDrawPenBegin, a.x = 0.1, a.y = 0.1;
  b.kind = kDrawPenMove, b.x = 0.5, b.y = 0.5;
  c.kind = kDrawPenEnd, c.x = 0.6, c.y = 0.2;
  Board(1)->ExecuteStuDrawCommand({a, b, c}, true);
  // Shown directly on the board, not through the centre, whose shown page therefore stays page 1.
  Board(2)->ShowPage(true);
  Stroke(Board(2), {10, 10}, {200, 200}, {300, 100});
  // Drops the commands of the strokes above, so the last check sees only what clean and undo might
  // send.
  log_.Take();
  // Clean hides strokes by setting flags and leaves them in the history, so undo can bring them
  // back. A stroke counts as visible when neither flag is set.
  auto visible = [](DrawBoard* board) {
    int n = 0;
    for (const auto& s : board->GetLayer()->History())
      n += (s.flags & (PaintWidget::kHiddenByStudentClean | PaintWidget::kHiddenByTeacherClean))
               ? 0
               : 1;
    return n;
  };
  ASSERT_EQ(visible(Board(1)), 2);
  // Choice 3 is clean: the teacher's and the student's stroke both vanish from page 1, while page
  // 2 keeps its one. Choice 4 then restores both in a single step.
  centre_->SlotDrawOperateType(3);
  EXPECT_EQ(visible(Board(1)), 0);
  EXPECT_EQ(visible(Board(2)), 1);
  centre_->SlotDrawOperateType(4);
  EXPECT_EQ(visible(Board(1)), 2);
  EXPECT_TRUE(log_.Take().empty());
}

TEST_F(CoursewareCentreTest, ThumbnailFollowsAModifiedPageEveryTwoSeconds) {
  QSignalSpy spy(centre_.get(), &O2OCoursewareCenterFormEx::SignalChangeThumbnail);
  centre_->SlotSwitchCoursewarePage(model_->GetPage(2));
  Board(2)->ComposeImage();  // takes what showing the page composed
  StepTwoSeconds();
  EXPECT_EQ(spy.count(), 0);
  Stroke(Board(2), {10, 10}, {200, 200}, {300, 100});
  StepTwoSeconds();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), kCoursewareWhiteboard);
  EXPECT_EQ(spy.at(0).at(1).toInt(), 2);
  EXPECT_EQ(model_->GetPage(2)->thumbnail.size(), QSize(100, 75));
  // Unmodified since: the next tick says nothing.
  StepTwoSeconds();
  EXPECT_EQ(spy.count(), 1);
  // After the centre is gone its timer stops with it.
  model_.reset();
  centre_.reset();
  StepTwoSeconds();
}

TEST_F(CoursewareCentreTest, LeavingAPageWithACourseIdQueuesItsSnapshot) {
  centre_->SetCourseId(1001);
  centre_->SlotSwitchCoursewarePage(model_->GetPage(2));
  Stroke(Board(2), {10, 10}, {200, 200}, {300, 100});
  const size_t before = UploadCoursewareNoteManager::GetInstance()->PendingNotes().size();
  // Leaving page 2 queues its snapshot, and going back queues one for page 0 although nothing was
  // drawn there: with a course id, a page needs no change to be saved.
  centre_->SlotSwitchCoursewarePage(model_->GetPage(0));
  centre_->SlotSwitchCoursewarePage(model_->GetPage(2));
  const std::vector<One2OneCoursewareNote> notes =
      UploadCoursewareNoteManager::GetInstance()->PendingNotes();
  ASSERT_EQ(notes.size(), before + 2);
  const One2OneCoursewareNote& note = notes[before];
  EXPECT_EQ(note.resource_type, "course-note");
  EXPECT_EQ(note.page_index, 2);
  EXPECT_EQ(note.course_id, 1001);
  const QString name = QString::fromStdString(note.file_name);
  // The name holds 36 hex digits and dashes, the page index and 13 digits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^PC_[0-9a-f-]{36}_rtst_wb_page2_\\d{13}\\.jpeg$"))
                  .match(name)
                  .hasMatch())
      << note.file_name;
  EXPECT_EQ(note.file_path, folder_ + QString::fromStdString(note.file_name).toStdWString());
  // The file is read without waiting, so it has to be complete on disk by the time the page switch
  // returns.
  EXPECT_EQ(QImage(QString::fromStdWString(note.file_path)).size(), QSize(620, 465));
  EXPECT_EQ(notes[before + 1].page_index, 0);
  EXPECT_NE(notes[before + 1].file_name, note.file_name);
}

}  // namespace
