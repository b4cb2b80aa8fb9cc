// The courseware panel: its lists, page changes sent to the student, the peers' pages
// and strokes, and the picture pages' bookkeeping (without the network).
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <climits>
#include <functional>
#include <memory>

#include "common/picture_file.h"
#include "courseware/courseware_file_dialog.h"
#include "courseware/o2o_courseware_center_form_ex.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/student_picture_fetches.h"
#include "courseware/whiteboard/draw_board.h"
#include "courseware/whiteboard/paint_widget.h"
#include "courseware_command_log.h"
#include "courseware/class_online_wb_item_form_ex.h"
#include "support/declared_png.h"
#include "support/hostile_pictures.h"
#include "support/jpeg_segments.h"
#include "support/test_env.h"
#include "support/inflate_count.h"
#include "ui/s_toast.h"
#include "ui_o2o_courseware_form.h"

namespace {

using cwtest::CommandLog;
using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so the folder, the panel and the recorded
// commands do not carry over from one test to the next. The helpers go through the panel's own
// lookups by type and page. Those that return a board or an item widget do not check the type, so
// callers must pass one of the three courseware kinds.
class CoursewarePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testenv::MakeTempDir(QStringLiteral("panel")).toStdWString();
    panel_ = std::make_unique<O2OCoursewareFormEx>(folder_, 0);
    // log_ exists before SetUp builds the panel, so anything recorded during construction is
    // dropped here and a test sees what follows.
    log_.Take();
  }
  QListWidget* List(int type) { return panel_->ListOf(type); }
  DrawBoard* Board(int type, int page) {
    // GetPage may return null for a page off the list, and that comes back as a null board. The
    // type itself is not checked.
    CoursewareItem* item = panel_->GetCourseware(type)->GetPage(page);
    return item ? item->board : nullptr;
  }
  ClassOnlineWBItemFormEx* ItemWidget(int type, int page) {
    // Yields null when the list item holds no widget of this class. HasThumbnail dereferences the
    // result at once, so it may be asked only about pages that exist.
    return qobject_cast<ClassOnlineWBItemFormEx*>(
        List(type)->itemWidget(panel_->ItemOf(type, page)));
  }
  bool HasThumbnail(int type, int page) {
    return !ItemWidget(type, page)->thumbnail_label()->pixmap(Qt::ReturnByValue).isNull();
  }
  // Thumbnails are read off the UI thread: waits until every read asked has arrived.
  void SettleThumbnails() {
    // A timeout fails the test, but ASSERT_TRUE returns from this helper alone: the calling test
    // still runs its remaining checks. Call it after adding pages and before looking at
    // thumbnails, or the result depends on timing.
    ASSERT_TRUE(testenv::SpinUntil([this] {
      for (int type : {kCoursewarePpt, kCoursewareWhiteboard, kCoursewarePicture})
        if (panel_->GetCourseware(type) && panel_->GetCourseware(type)->PendingThumbnails())
          return false;
      return true;
    }));
  }
  // The default 80 x 60 has the same 4:3 shape as the 100 x 75 thumbnails the tests expect. The
  // name is appended without a separator, so folder_ has to end in one.
  std::wstring Picture(const char* name, int w = 80, int h = 60) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = QString::fromStdWString(folder_) + QLatin1String(name);
    EXPECT_TRUE(image.save(path));
    return path.toStdWString();
  }
  // Strokes a page holds; a hidden page takes them into its history when shown.
  int StrokeCount(DrawBoard* board) {
    // This has a side effect: the board counts as shown afterwards. Check IsShown() before
    // counting strokes, not after.
    board->ShowPage(true);
    return static_cast<int>(board->GetLayer()->History().size());
  }
  // Begin, move and end are three operations but make one entry in the layer's history, which is
  // why the tests expect a count of 1 after one call.
  static std::list<DrawOpInfo> AStroke() {
    std::list<DrawOpInfo> ops;
    for (int kind : {kDrawPenBegin, kDrawPenMove, kDrawPenEnd}) {
      DrawOpInfo op;
      op.kind = kind;
      op.x = 0.1 * kind;
      op.y = 0.2;
      ops.push_back(op);
    }
    return ops;
  }

  std::wstring folder_;
  // Members go in reverse order of declaration, so the command log is destroyed before the panel.
  std::unique_ptr<O2OCoursewareFormEx> panel_;
  CommandLog log_;
};

TEST_F(CoursewarePanelTest, StartsWithOnePageOfEachKindAndTheirFolders) {
  for (int type : {kCoursewarePpt, kCoursewareWhiteboard, kCoursewarePicture}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(List(type)->count(), 1);
    EXPECT_EQ(panel_->GetCourseware(type)->PageCount(), 1);
  }
  for (const wchar_t* sub : {L"ppt/", L"whiteboard/", L"picture/"})
    EXPECT_TRUE(QFileInfo(QString::fromStdWString(folder_ + sub)).isDir());
  // The picture and PPT lists start with a placeholder page that carries a text. Drawing is off on
  // the picture placeholder, while the first whiteboard page can be drawn on at once.
  EXPECT_EQ(Board(kCoursewarePicture, 0)->GetText(), L"暂无图片");
  EXPECT_EQ(Board(kCoursewarePpt, 0)->GetText(), L"暂无课件");
  EXPECT_FALSE(Board(kCoursewarePicture, 0)->GetLayer()->IsDrawEnabled());
  EXPECT_TRUE(Board(kCoursewareWhiteboard, 0)->GetLayer()->IsDrawEnabled());
  EXPECT_EQ(panel_->form()->stackedWidget->currentWidget(), panel_->form()->wid_ppt);
  EXPECT_EQ(panel_->form()->fr_left->size(), QSize(176, 510));
  EXPECT_EQ(panel_->center()->size(), QSize(640, 515));
  EXPECT_EQ(panel_->peer_page_type(), 0);
  EXPECT_EQ(panel_->peer_page(), 0);
  EXPECT_TRUE(log_.Take().empty());
  // The second constructor argument changes the layout: the left frame is 590 high with 1 and 510
  // with 0. Later tests pass 1 for the classroom.
  EXPECT_EQ(O2OCoursewareFormEx(folder_, 1).form()->fr_left->size(), QSize(176, 590));
}

TEST_F(CoursewarePanelTest, SelectingATypeShowsItsCurrentPageAndTellsTheStudent) {
  struct Case {
    int type;
    // A pointer to member lets each case name its page in the stacked widget before any particular
    // form is at hand. It is applied to the panel's form in the loop.
    QWidget* Ui::O2OCoursewareForm::*page;
    Lines sent;
  };
  // The panel opens on PPT, so this order makes each step a real change and returns to PPT last.
  // In the recorded text the number in front tells the kind of page and the one in brackets the
  // page: 5 for whiteboard, 11 for picture, 14 for PPT.
  const Case cases[] = {
      {kCoursewareWhiteboard, &Ui::O2OCoursewareForm::wid_wb, {"5(0)"}},
      {kCoursewarePicture, &Ui::O2OCoursewareForm::wid_pic, {"11(0)"}},
      {kCoursewarePpt, &Ui::O2OCoursewareForm::wid_ppt, {"14(0)"}},
  };
  QSignalSpy switched(panel_.get(), &O2OCoursewareFormEx::SignalSwitchCoursewarePage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    panel_->SelectCoursewareType(c.type);
    EXPECT_EQ(panel_->form()->stackedWidget->currentWidget(), panel_->form()->*c.page);
    // TakeText also empties the log, so each round compares its own commands and not those of the
    // rounds before.
    EXPECT_EQ(log_.TakeText(), c.sent);
    EXPECT_EQ(panel_->peer_page_type(), c.type);
    EXPECT_EQ(panel_->center()->shown_page(), panel_->GetCourseware(c.type)->GetPage(0));
    EXPECT_EQ(List(c.type)->currentItem(), panel_->ItemOf(c.type, 0));
  }
  EXPECT_EQ(switched.count(), 3);
  // Types outside the three kinds must be ignored entirely: no command goes out and the signal
  // count stays at 3.
  panel_->SelectCoursewareType(3);
  panel_->SelectCoursewareType(-1);
  EXPECT_TRUE(log_.TakeText().empty());
  EXPECT_EQ(switched.count(), 3);
}

TEST_F(CoursewarePanelTest, AddingWhiteboardPagesAndClickingThem) {
  panel_->SlotOnAddWhiteBoard();
  panel_->SlotOnAddWhiteBoard();
  // Page 0 is there from the start, so the first two additions become pages 1 and 2. Each new page
  // is also selected, which is what sends its command.
  EXPECT_EQ(log_.TakeText(), (Lines{"5(1)", "5(2)"}));
  panel_->SlotOnAddWhiteBoard();
  EXPECT_EQ(log_.TakeText(), Lines{"5(3)"});
  ASSERT_EQ(List(kCoursewareWhiteboard)->count(), 4);
  EXPECT_TRUE(Board(kCoursewareWhiteboard, 3)->IsCentred());
  EXPECT_TRUE(Board(kCoursewareWhiteboard, 3)->GetLayer()->IsDrawEnabled());
  EXPECT_TRUE(Board(kCoursewareWhiteboard, 3)->IsShown());
  EXPECT_EQ(List(kCoursewareWhiteboard)->currentItem(), panel_->ItemOf(kCoursewareWhiteboard, 3));
  EXPECT_EQ(panel_->CurrentPageIndex(kCoursewareWhiteboard), 3);

  // Emitting the list's signal directly runs the panel's click handling without a mouse event or a
  // visible window.
  emit List(kCoursewareWhiteboard)->itemClicked(panel_->ItemOf(kCoursewareWhiteboard, 2));
  EXPECT_EQ(log_.TakeText(), Lines{"5(2)"});
  EXPECT_TRUE(Board(kCoursewareWhiteboard, 2)->IsShown());
  EXPECT_FALSE(Board(kCoursewareWhiteboard, 3)->IsShown());
  EXPECT_EQ(panel_->peer_page(), 2);

  // The whiteboard is on show here, so a click reported by the PPT list must neither send a
  // command nor take the whiteboard page away.
  emit List(kCoursewarePpt)->itemClicked(panel_->ItemOf(kCoursewarePpt, 0));
  EXPECT_TRUE(log_.TakeText().empty());
  EXPECT_TRUE(Board(kCoursewareWhiteboard, 2)->IsShown());
}

TEST_F(CoursewarePanelTest, PptPagesAreRefusedWithANotice) {
  panel_->SlotOnAddPPT();
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("PPT课件功能暂未开放，敬请期待"));
  EXPECT_EQ(List(kCoursewarePpt)->count(), 1);
  EXPECT_TRUE(log_.TakeText().empty());
}

TEST_F(CoursewarePanelTest, PicturePagesFillGapsAndReplaceThumbnails) {
  CoursewarePageInfo second;
  second.page_index = 1;
  panel_->AddPicturePage(second);
  CoursewarePageInfo fifth;
  // The list holds pages 0 and 1 at this point. Asking for page 5 creates 2, 3 and 4 as fillers
  // without a picture, then page 5 itself, six in total.
  fifth.page_index = 5;
  fifth.local_path = Picture("five.png");
  panel_->AddPicturePage(fifth);
  SettleThumbnails();
  ASSERT_EQ(List(kCoursewarePicture)->count(), 6);
  for (int page = 2; page <= 4; ++page) EXPECT_FALSE(HasThumbnail(kCoursewarePicture, page));
  EXPECT_TRUE(HasThumbnail(kCoursewarePicture, 5));
  EXPECT_EQ(ItemWidget(kCoursewarePicture, 5)->page_index(), 5);

  CoursewarePageInfo again;
  // page_index keeps its default, and the checks below show that this means page 0. The page
  // exists already, so its thumbnail is replaced and the count stays at 6. The 80 x 60 picture is
  // enlarged by 1.25 to 100 x 75.
  again.local_path = Picture("zero.png");
  panel_->AddPicturePage(again);
  SettleThumbnails();
  EXPECT_EQ(List(kCoursewarePicture)->count(), 6);
  EXPECT_TRUE(HasThumbnail(kCoursewarePicture, 0));
  EXPECT_FALSE(HasThumbnail(kCoursewarePicture, 1));
  EXPECT_EQ(panel_->GetCourseware(kCoursewarePicture)->GetPage(0)->thumbnail.size(),
            QSize(100, 75));

  // A whiteboard page that exists keeps its item as it was.
  CoursewarePageInfo board;
  board.local_path = again.local_path;
  panel_->AddWhiteboardPage(board);
  SettleThumbnails();
  EXPECT_FALSE(HasThumbnail(kCoursewareWhiteboard, 0));
}

TEST_F(CoursewarePanelTest, TeacherPagesInTheClassroomAreBoundedAndNotAnnounced) {
  // With one page in the list the furthest page accepted is 1 + 10 = 11. Page 12 is refused whole:
  // no fillers are made and nothing is shown.
  panel_->ShowTeaPage(kCoursewareWhiteboard, 12);
  EXPECT_EQ(List(kCoursewareWhiteboard)->count(), 1);
  EXPECT_EQ(panel_->center()->shown_page(), nullptr);
  // Page 11 is just in reach. Pages 1 to 11 are created, which gives 12 with the first one, and
  // page 11 is selected without a command, since the change came from the peer.
  panel_->ShowTeaPage(kCoursewareWhiteboard, 11);
  EXPECT_EQ(List(kCoursewareWhiteboard)->count(), 12);
  EXPECT_EQ(panel_->CurrentPageIndex(kCoursewareWhiteboard), 11);
  EXPECT_TRUE(Board(kCoursewareWhiteboard, 11)->IsShown());
  EXPECT_TRUE(log_.TakeText().empty());

  // The teacher's strokes and colours go to the teacher's page.
  std::list<DrawOpInfo> ops = AStroke();
  DrawOpInfo colour;
  colour.kind = kDrawPenColour;
  colour.colour = QColor(1, 2, 3);
  // The list holds a copy, so the same variable can be changed and appended again. The stroke ends
  // up between two colour changes: the later colour must win, and neither change may count as a
  // history entry.
  ops.push_front(colour);
  colour.colour = QColor(4, 5, 6);
  ops.push_back(colour);
  panel_->ExecuteTeaDrawCommand(ops);
  EXPECT_EQ(panel_->center()->pen_color(), QColor(4, 5, 6));
  EXPECT_EQ(StrokeCount(Board(kCoursewareWhiteboard, 11)), 1);
  EXPECT_EQ(StrokeCount(Board(kCoursewareWhiteboard, 10)), 0);
}

TEST_F(CoursewarePanelTest, StudentStrokesFollowTheStudentsPage) {
  for (int page = 1; page <= 3; ++page) {
    CoursewarePageInfo info;
    info.page_index = page;
    panel_->AddPicturePage(info);
  }
  // The student's page is set without selecting it in the panel, so the strokes must follow the
  // peer page and not the page on show.
  panel_->SetPeerPage(kCoursewarePicture, 3);
  panel_->ExecuteStuDrawCommand(AStroke());
  EXPECT_EQ(StrokeCount(Board(kCoursewarePicture, 3)), 1);
  // Selecting a type moves the peer page along with it, here to whiteboard page 0. The next
  // strokes must land there and leave picture page 3 at one stroke. The command this sends is not
  // under test, so the log is emptied.
  panel_->SelectCoursewareType(kCoursewareWhiteboard);
  log_.Take();
  panel_->ExecuteStuDrawCommand(AStroke());
  EXPECT_EQ(StrokeCount(Board(kCoursewareWhiteboard, 0)), 1);
  EXPECT_EQ(StrokeCount(Board(kCoursewarePicture, 3)), 1);
  // A page that does not exist drops the strokes.
  panel_->SetPeerPage(kCoursewarePicture, 9);
  panel_->ExecuteStuDrawCommand(AStroke());
  panel_->SetPeerPage(7, 0);
  panel_->ExecuteStuDrawCommand(AStroke());
  EXPECT_EQ(StrokeCount(Board(kCoursewareWhiteboard, 0)), 1);
}

TEST_F(CoursewarePanelTest, CentreThumbnailsReachTheList) {
  // The image is put straight into the page's data; the list's label changes once the slot copies
  // it over.
  panel_->GetCourseware(kCoursewareWhiteboard)->GetPage(0)->thumbnail =
      QImage(100, 75, QImage::Format_RGB32);
  panel_->SlotChangeThumbnail(kCoursewareWhiteboard, 0);
  EXPECT_TRUE(HasThumbnail(kCoursewareWhiteboard, 0));
  // Neither page 4 nor type 5 exists. There is no result to compare: the calls just have to return
  // without touching a null page or list.
  panel_->SlotChangeThumbnail(kCoursewareWhiteboard, 4);
  panel_->SlotChangeThumbnail(5, 0);
}

// ---- picture names ----

TEST(CoursewarePictureNamesTest, PageNumbersAndStudentMarks) {
  struct Case {
    const char* url;
    int page;
    bool student;
  };
  // The digits after the first "_page" count, up to the first other character, so "007b" gives 7.
  // In "a_pagex_page5" the first mark has no digits, and the second is not tried, which gives 0. A
  // number too large is capped at 1000000000, so it stays a valid int and is refused later as too
  // far away.
  const Case cases[] = {
      {"https://s/kalmorvend_pc_rts_photo_s_page3_1700000000000.png", 3, false},
      {"https://s/rts_photo_p_page12_x.png", 12, true},
      {"rts_photo_p_page2.png", 2, false},  // the mark at the very start does not count
      {"https://s/a_pagex_page5.png", 0, false},
      {"https://s/a.png", 0, false},
      {"https://s/a_page", 0, false},
      {"https://s/a_page007b", 7, false},
      {"https://s/a_page99999999999999999999.png", 1000000000, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(O2OCoursewareFormEx::ParsePageNumber(c.url), c.page) << c.url;
    EXPECT_EQ(O2OCoursewareFormEx::IsStudentPicture(c.url), c.student) << c.url;
  }
  // The key carries "_page4_", which ParsePageNumber can read back from the finished URL. The page
  // therefore needs no separate record while the upload runs.
  EXPECT_EQ(O2OCoursewareFormEx::UploadKey(4, 1700000000123LL),
            L"kalmorvend_pc_rts_photo_s_page4_1700000000123.png");
}

TEST_F(CoursewarePanelTest, AnUploadedPictureIsAnnouncedThenShown) {
  const std::wstring path = Picture("image_tea_1.png");
  QSignalSpy switched(panel_.get(), &O2OCoursewareFormEx::SignalSwitchCoursewarePage);
  const std::string url = "https://s/kalmorvend_pc_rts_photo_s_page0_1700000000000.png";
  // Emitting the signal stands in for the end of an upload, so no network is needed. The commands
  // are there as soon as emit returns.
  emit panel_->SignalAddImage(url, path);
  // The picture's address must go out before the page change, so that the student knows the
  // picture when told to turn to its page.
  EXPECT_EQ(log_.TakeText(), (Lines{"6(\"" + url + "\")", "11(0)"}));
  EXPECT_EQ(panel_->picture_counter(), 1);
  // The URL names page 0, so the picture takes over the placeholder and no page is added.
  EXPECT_EQ(List(kCoursewarePicture)->count(), 1);
  SettleThumbnails();
  EXPECT_TRUE(HasThumbnail(kCoursewarePicture, 0));
  EXPECT_EQ(Board(kCoursewarePicture, 0)->GetUrl(), url);
  EXPECT_EQ(Board(kCoursewarePicture, 0)->GetCaption(), L"COURSEWARE_DRAW_BOARD_1");
  EXPECT_EQ(panel_->form()->stackedWidget->currentWidget(), panel_->form()->wid_pic);
  EXPECT_EQ(switched.count(), 1);
  EXPECT_EQ(panel_->peer_page_type(), kCoursewarePicture);

  const std::string second = "https://s/kalmorvend_pc_rts_photo_s_page1_1700000000001.png";
  emit panel_->SignalAddImage(second, path);
  EXPECT_EQ(log_.TakeText(), (Lines{"6(\"" + second + "\")", "11(1)"}));
  EXPECT_EQ(List(kCoursewarePicture)->count(), 2);
  EXPECT_EQ(panel_->CurrentPageIndex(kCoursewarePicture), 1);

  // A failed upload: a notice, nothing sent or added.
  emit panel_->SignalAddImage("", path);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("上传图片失败！"));
  EXPECT_TRUE(log_.TakeText().empty());
  EXPECT_EQ(panel_->picture_counter(), 2);
  EXPECT_EQ(List(kCoursewarePicture)->count(), 2);

  // The storage service's URL names the page: one far past the list is refused too.
  emit panel_->SignalAddImage("https://s/x_page999999999_1.png", path);
  EXPECT_TRUE(log_.TakeText().empty());
  EXPECT_EQ(List(kCoursewarePicture)->count(), 2);
}

TEST_F(CoursewarePanelTest, StudentPicturesInTheClassroomAreBoundedWebAddresses) {
  O2OCoursewareFormEx room(folder_, 1);
  // Page 3 in a list of one also creates pages 1 and 2, which makes four. The limit used below
  // moves with the list: 4 + 10 = 14 is the last page in reach, so 15 is refused.
  room.AddStuUploadImageInRoom("https://s/rts_photo_p_page3.png");
  EXPECT_EQ(room.ListOf(kCoursewarePicture)->count(), 4);
  EXPECT_EQ(room.picture_counter(), 1);
  DrawBoard* page = room.GetCourseware(kCoursewarePicture)->GetPage(3)->board;
  EXPECT_EQ(page->GetCaption(), L"老师上传");
  EXPECT_EQ(page->GetUrl(), "https://s/rts_photo_p_page3.png");
  for (const char* refused : {"file:///etc/passwd_page1", "ftp://s/a_page1.png",
                              "https://s/a_page15.png", "javascript:x_page1"}) {
    room.AddStuUploadImageInRoom(refused);
    EXPECT_EQ(room.ListOf(kCoursewarePicture)->count(), 4) << refused;
  }
  EXPECT_EQ(room.picture_counter(), 1);
  // Ten past the last page is still taken.
  room.AddStuUploadImageInRoom("https://s/a_page14.png");
  EXPECT_EQ(room.ListOf(kCoursewarePicture)->count(), 15);
  EXPECT_TRUE(log_.TakeText().empty());
}

TEST_F(CoursewarePanelTest, PagesThePeerCreatesAreBoundedInTotal) {
  // Each message names a page ten past the last one: eleven new pages a message.
  struct Case {
    const char* name;
    int type;
    std::function<void(O2OCoursewareFormEx&, int page)> send;
  };
  const Case cases[] = {
      {"pictures in the classroom", kCoursewarePicture,
       [](O2OCoursewareFormEx& panel, int page) {
         panel.AddStuUploadImageInRoom("https://s/rts_photo_p_page" + std::to_string(page) +
                                       ".png");
       }},
      {"teacher's whiteboard pages", kCoursewareWhiteboard,
       [](O2OCoursewareFormEx& panel, int page) { panel.ShowTeaPage(kCoursewareWhiteboard, page); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    O2OCoursewareFormEx panel(folder_, 1);
    QListWidget* list = panel.ListOf(c.type);
    // The pages the panel starts with do not count towards the peer's limit, so they are
    // subtracted below.
    const int own = list->count();
    // The target is worked out again for each message, so each one is within reach by distance and
    // the total alone can stop the growth. Unbounded, 300 messages would make 3300 pages.
    for (int message = 0; message < 300; ++message)
      c.send(panel, list->count() + O2OCoursewareFormEx::kMaxPagesAhead);
    EXPECT_LE(list->count() - own, O2OCoursewareFormEx::kMaxPeerPages);
    // A message that would pass the limit may be refused whole, so growth can stop up to ten pages
    // short of it, but not eleven.
    EXPECT_GT(list->count() - own, O2OCoursewareFormEx::kMaxPeerPages - 11);
    EXPECT_EQ(panel.GetCourseware(c.type)->PageCount(), list->count());
    // Pages that exist may still be named.
    c.send(panel, 3);
    EXPECT_EQ(panel.GetCourseware(c.type)->PageCount(), list->count());
  }
}

TEST_F(CoursewarePanelTest, PagesBelowZeroAreTreatedAlikeHoweverFar) {
  // The distance to the list's end is taken in 64 bits: INT_MIN must not wrap around.
  for (int page : {-1, -100, INT_MIN + 1, INT_MIN}) {
    SCOPED_TRACE(page);
    O2OCoursewareFormEx panel(folder_, 1);
    panel.ShowTeaPage(kCoursewareWhiteboard, page);
    EXPECT_EQ(panel.ListOf(kCoursewareWhiteboard)->count(), 1);
    // As SelectPage decides for any page off the list: the first page.
    EXPECT_EQ(panel.center()->shown_page(),
              panel.GetCourseware(kCoursewareWhiteboard)->GetPage(0));
    // "-1" has no digit right after the mark and reads as page 0, which exists. 2147483648 is one
    // more than an int holds; it must end up too far away and not turn negative.
    for (const char* url : {"https://s/a_page-1.png", "https://s/a_page2147483648.png"}) {
      panel.AddStuUploadImageInRoom(url);
      EXPECT_EQ(panel.ListOf(kCoursewarePicture)->count(), 1) << url;
    }
  }
}

// A picture page's thumbnail and its page, new or updated, are decoded off the UI thread:
// a large honest picture shows in both, and no picture is decoded on the UI thread.
TEST_F(CoursewarePanelTest, APicturePagesThumbnailIsDecodedOffTheUiThread) {
  const QString large = QString::fromStdWString(folder_) + QStringLiteral("large.png");
  ASSERT_TRUE(testenv::WriteBlackPng(large, 4000, 3000));
  // The counter belongs to the calling thread, which is the UI thread here, so decodes on worker
  // threads do not show in it.
  const int64_t decodes = LargePictureDecodesOnThisThread();
  // The first round puts the picture on the placeholder page, the second updates a page that
  // already has one.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CoursewarePageInfo info;
    info.page_index = 0;
    info.local_path = large.toStdWString();
    panel_->AddPicturePage(info);
    // Checked before waiting as well as at the end, so a decode made directly inside
    // AddPicturePage is told apart from one made when the result arrives.
    EXPECT_EQ(LargePictureDecodesOnThisThread(), decodes);
    SettleThumbnails();
    EXPECT_TRUE(HasThumbnail(kCoursewarePicture, 0));
    EXPECT_EQ(panel_->GetCourseware(kCoursewarePicture)->GetPage(0)->thumbnail.size(),
              QSize(100, 75));
  }
  EXPECT_EQ(LargePictureDecodesOnThisThread(), decodes) << "decoded on the UI thread";
}

TEST_F(CoursewarePanelTest, PicturesDeclaringTooManyPixelsGetNoThumbnail) {
  const QString vast = QString::fromStdWString(folder_) + QStringLiteral("vast.png");
  // 9000 x 9000 is 81 million pixels. The file can be written in full, so its size in pixels is
  // what keeps it from getting a thumbnail.
  ASSERT_TRUE(testenv::WriteBlackPng(vast, 9000, 9000));
  const std::wstring fine = Picture("fine.png");
  // A new page, then the same page updated: both read the picture for its thumbnail.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CoursewarePageInfo info;
    info.page_index = 1;
    info.local_path = vast.toStdWString();
    panel_->AddPicturePage(info);
    SettleThumbnails();
    EXPECT_FALSE(HasThumbnail(kCoursewarePicture, 1));
    EXPECT_TRUE(panel_->GetCourseware(kCoursewarePicture)->GetPage(1)->thumbnail.isNull());
  }
  // A refused picture must not spoil its page: a good file for the same page still gets its
  // thumbnail.
  CoursewarePageInfo info;
  info.page_index = 1;
  info.local_path = fine;
  panel_->AddPicturePage(info);
  SettleThumbnails();
  EXPECT_TRUE(HasThumbnail(kCoursewarePicture, 1));
  EXPECT_EQ(panel_->GetCourseware(kCoursewarePicture)->GetPage(1)->thumbnail.size(),
            QSize(100, 75));
}

TEST_F(CoursewarePanelTest, StudentPictureAddressesOtherThanWebOnesAreRefusedInBothLessons) {
  O2OCoursewareFormEx room(folder_, 1);
  struct Lesson {
    const char* name;
    O2OCoursewareFormEx* form;
    std::function<void(const std::string&)> add;
  };
  const std::vector<Lesson> lessons = {
      {"one-to-one", panel_.get(), [this](const std::string& url) { panel_->AddStuUploadImage(url); }},
      {"classroom", &room, [&room](const std::string& url) { room.AddStuUploadImageInRoom(url); }},
  };
  // Most of these name page 1, which is in reach, so the address itself must be the reason for
  // refusal. "httpx" and the leading space catch a loose match on the scheme, and the last entry
  // is refused for its length alone. Page 15 has a good address but lies past 1 + 10 = 11.
  const std::vector<std::string> refused = {
      "file:///etc/passwd_page1",
      "ftp://s/a_page1.png",
      "javascript:x_page1",
      "data:image/png;base64,AAAA_page1",
      "httpx://s/a_page1.png",
      " https://s/a_page1.png",
      "",
      "https://s/a_page15.png",  // past the pages in reach
      "https://s/" + std::string(4096, 'a') + "_page1.png",
  };
  for (const Lesson& lesson : lessons) {
    const int pages = lesson.form->ListOf(kCoursewarePicture)->count();
    for (const std::string& url : refused) {
      SCOPED_TRACE(std::string(lesson.name) + ": " + url.substr(0, 40));
      // The toast is shared by the whole process. Clearing it first means that a text found after
      // the call came from this address.
      SToast::Instance()->setMessageVDuration(QString(), 0);
      lesson.add(url);
      EXPECT_EQ(lesson.form->ListOf(kCoursewarePicture)->count(), pages);
      EXPECT_EQ(lesson.form->picture_counter(), 0);
      EXPECT_TRUE(SToast::Instance()->message().isEmpty());
    }
    EXPECT_EQ(lesson.form->unfinished_student_pictures(), 0u) << "nothing was fetched";
    // The same lesson takes a web address (nothing listens on port 1: the fetch fails).
    lesson.add("https://127.0.0.1:1/a_page2.png");
    EXPECT_EQ(lesson.form->ListOf(kCoursewarePicture)->count(), 3) << lesson.name;
    EXPECT_EQ(lesson.form->picture_counter(), 1) << lesson.name;
  }
  EXPECT_TRUE(log_.TakeText().empty());
}

TEST_F(CoursewarePanelTest, CancellingTheFileChoiceOpensNothing) {
  int asked = 0;
  CoursewareFileDialogs dialogs;
  // An empty path is what the dialog returns when the user cancels.
  dialogs.open_file = [&](QWidget*, const QString& caption, const QString&, const QString& filter) {
    ++asked;
    EXPECT_EQ(caption, QStringLiteral("上传图片"));
    EXPECT_TRUE(filter.contains(QLatin1String("*.png")));
    return std::wstring();
  };
  SetCoursewareFileDialogsForTesting(dialogs);
  panel_->SlotOnAddPic();
  // The replacement holds references to this test's locals, so it must be taken out before the
  // test returns. The dialog is asked during SlotOnAddPic itself, so this is not too early.
  SetCoursewareFileDialogsForTesting({});
  EXPECT_EQ(asked, 1);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && w->inherits("ImageClipWindow"));
  EXPECT_TRUE(log_.TakeText().empty());
}

TEST(StudentPictureFetchesTest, AFetchThatEndsAfterTheLessonLeavesNoFile) {
  const QString folder = testenv::MakeTempDir(QStringLiteral("fetches"));
  // Writes a small file where a download would have put its result, so the bookkeeping can be
  // tested without any transfer.
  auto make = [&folder](const char* name) {
    const QString path = folder + QLatin1String(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("picture");
    return path.toStdString();
  };
  StudentPictureFetches fetches;
  const std::string taken = make("taken.png");
  const std::string waiting = make("waiting.png");
  // A fetch is begun with its URL and its target file. Completed then refers to it by file and
  // Delivered by URL, so both have to match what was given here.
  ASSERT_TRUE(fetches.Begin("https://s/taken", taken));
  ASSERT_TRUE(fetches.Begin("https://s/waiting", waiting));
  ASSERT_TRUE(fetches.Begin("https://s/late", folder.toStdString() + "late.png"));
  EXPECT_TRUE(fetches.Completed(taken)) << "the lesson goes on: the result is taken";
  fetches.Delivered("https://s/taken");
  EXPECT_TRUE(fetches.Completed(waiting));  // completed, not yet taken in
  // Completing a fetch does not finish it; delivery does. Of the three begun, "taken" is
  // delivered, while "waiting" and "late" still count.
  EXPECT_EQ(fetches.Unfinished(), 2u);

  // Ending deletes the files of fetches not yet delivered and leaves delivered ones alone, since a
  // page may be showing them.
  fetches.End();
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(taken))) << "a shown picture stays";
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(waiting)));
  EXPECT_EQ(fetches.Unfinished(), 0u);
  // The late one's download ends now and writes its file: it goes at once.
  const std::string late = make("late.png");
  EXPECT_FALSE(fetches.Completed(late));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(late)));
  // Once ended, the object accepts no new fetch, so callers must check what Begin returns.
  EXPECT_FALSE(fetches.Begin("https://s/after", folder.toStdString() + "after.png"));
}


// A picture page of a photo taken on its side: its thumbnail shows it upright.
TEST_F(CoursewarePanelTest, APhotosThumbnailIsUpright) {
  const QString photo = QString::fromStdWString(folder_) + QStringLiteral("turned.jpg");
  ASSERT_FALSE(hostile::Write(photo, jpegtest::OrientedQuarters(6, 400, 300)).isEmpty());
  CoursewarePageInfo info;
  info.page_index = 0;
  info.local_path = photo.toStdWString();
  panel_->AddPicturePage(info);
  SettleThumbnails();
  const QImage thumbnail = panel_->GetCourseware(kCoursewarePicture)->GetPage(0)->thumbnail;
  // Other thumbnails here have this size too, so it says nothing about direction; the check of the
  // quarters does.
  EXPECT_EQ(thumbnail.size(), QSize(100, 75));
  EXPECT_TRUE(jpegtest::ShowsQuartersUpright(thumbnail));
}

// A picture page whose file's pixel data goes on past its rows with 64 MiB more gets its
// thumbnail, the decodes inflating the picture's rows and nothing past them (without the
// bound, 64 MiB each).
TEST_F(CoursewarePanelTest, APictureWhoseDataGoesOnPastItsRowsCostsOnlyItsRows) {
  const QString path = hostile::Write(
      QString::fromStdWString(folder_) + "bomb.png",
      hostile::PngBomb(200, 150, 8, 2, QByteArray("\xFF\x00\x00", 3), 64 << 20));
  ASSERT_FALSE(path.isEmpty());
  // Read after the file is written and before the page is added, so the difference covers the work
  // done for this page.
  const int64_t before = testenv::InflatedBytes();
  CoursewarePageInfo info;
  info.page_index = 0;
  info.local_path = path.toStdWString();
  panel_->AddPicturePage(info);
  SettleThumbnails();
  ASSERT_TRUE(HasThumbnail(kCoursewarePicture, 0));
  const QImage thumbnail = panel_->GetCourseware(kCoursewarePicture)->GetPage(0)->thumbnail;
  ASSERT_EQ(thumbnail.size(), QSize(100, 75));
  // A red pixel near the middle shows that the real rows were decoded and that the low byte count
  // does not come from giving up early.
  EXPECT_EQ(QColor(thumbnail.pixel(50, 37)), QColor(Qt::red));
  // 200 x 150 rows are 88 KiB a decode.
  EXPECT_LT(testenv::InflatedBytes() - before, 1 << 20);
}

}  // namespace
