// The demand page, its tiles, the poll and the countdown against the service double,
// driven through the page as the teacher does it; time runs on a manual clock.

#include <gtest/gtest.h>

#include <QCursor>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <set>
#include <memory>

#include "api/endpoint_table.h"
#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/waitable_event.h"
#include "homepage/case_item.h"
#include "homepage/case_main_form.h"
#include "homepage/case_manager.h"
#include "homepage/homepage_manager.h"
#include "homepage/case_tooltip_form_ex.h"
#include "homepage/round_process_bar.h"
#include "homepage_service_suite.h"
#include "support/drawn_picture.h"
#include "login/login_user_info.h"
#include "ui/common_blank_page.h"
#include "ui/hover_label.h"
#include "ui/loading_page.h"
#include "ui/s_toast.h"

namespace {

constexpr char kPage[] = "/demand/external/demand/teacher/status/page";
constexpr char kPick[] = "/demand/external/demand/pick";

// Returns once the task thread has run what fell due before the call.
bool FlushTaskThread(int id) {
  for (int i = 0; i < 4; ++i) {
    auto done = std::make_shared<WaitableEvent>(true, false);
    if (!PostTask(id, [id, done] { PostTask(id, [done] { done->Signal(); }); })) return false;
    if (!done->TimedWait(nbase::TimeDelta::FromSeconds(10))) return false;
  }
  return true;
}

// Shown by the tile (on screen once the page's list has laid it out).
bool IsShown(const QWidget* widget) { return !widget->isHidden(); }

StudentCaseInfo Demand(int id, bool isNew, int64_t seconds = 3600) {
  StudentCaseInfo info;
  info.id = id;
  info.parentName = L"家长" + std::to_wstring(id);
  info.isNew = isNew;
  info.remainSeconds = seconds;
  info.remainPicks = 1;
  return info;
}

class DemandPageTest : public hometest::HomepageServiceSuite {
 protected:
  void SetUp() override {
    HomepageServiceSuite::SetUp();
    LoginUserInfo::GetInstance()->SetApprovedForDemands(true);
    CaseManager::GetInstance()->StopNewDemandTimer();
    CaseManager::GetInstance()->ClearCache();
    page_ = std::make_unique<CaseMainForm>();
    page_->resize(809, 626);
    page_->show();
  }
  void TearDown() override {
    page_.reset();
    CaseManager::GetInstance()->StopNewDemandTimer();
    HomepageServiceSuite::TearDown();
  }
  // Moves the program's clock and lets the task threads and the UI loop run what fell due.
  void Step(int ms) {
    clock_.Advance(ms);
    ASSERT_TRUE(FlushTaskThread(kThreadApi));
    ASSERT_TRUE(FlushTaskThread(kThreadHeartbeat));
    QCoreApplication::sendPostedEvents();
  }
  void Load() {
    const int before = Count(kPage);
    page_->Refresh();
    ASSERT_TRUE(uitest::WaitUntil([&] { return Count(kPage) > before && !page_->isLoading(); }));
  }
  void ScrollToBottom() {
    QScrollBar* bar = page_->list()->verticalScrollBar();
    // The tiles show and the list lays them out through posted events.
    ASSERT_TRUE(uitest::WaitUntil([this, bar] {
      QCoreApplication::processEvents();
      return bar->maximum() > lastMaximum_;
    }));
    lastMaximum_ = bar->maximum();
    bar->setValue(bar->maximum());
  }
  // Turns the mouse wheel over the list: down until the bar stands at its bottom, or one
  // notch up.
  void WheelDown() {
    QScrollBar* bar = page_->list()->verticalScrollBar();
    ASSERT_TRUE(uitest::WaitUntil([bar] {
      QCoreApplication::processEvents();
      return bar->maximum() > 0;
    }));
    for (int turn = 0; turn < 400 && bar->value() < bar->maximum(); ++turn) Wheel(-120);
    ASSERT_EQ(bar->value(), bar->maximum());
  }
  void Wheel(int delta) {
    QWidget* viewport = page_->list()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
  }
  static int Held(const char* path) {
    return Control("GET", std::string("/__test/held?path=") + path)["held"].asInt();
  }
  static void Release(const char* path) { Control("POST", std::string("/__test/release?path=") + path); }
  static void HoldAnswers(const char* path) {
    Control("POST", std::string("/__test/fault?path=") + path + "&kind=hold_answer");
  }
  CaseItem* OpenTile() const {
    for (CaseItem* t : page_->tiles())
      if (t->grabButton()->isEnabled()) return t;
    return nullptr;
  }
  CaseItem* TileOf(int64_t id) const {
    for (CaseItem* t : page_->tiles())
      if (t->demandId() == id) return t;
    return nullptr;
  }
  // The double's record of one demand.
  static Json::Value DemandAtService(int64_t id) {
    const Json::Value demands = Control("GET", "/__test/demands")["demands"];
    for (const Json::Value& d : demands)
      if (d["id"].asInt64() == id) return d;
    return Json::Value();
  }

  std::vector<int64_t> Ids() const {
    std::vector<int64_t> ids;
    for (CaseItem* tile : page_->tiles()) ids.push_back(tile->demandId());
    return ids;
  }

  uitest::ManualClock clock_;
  std::unique_ptr<CaseMainForm> page_;
  int lastMaximum_ = 0;  // the list's height when it was last scrolled to the bottom
};

TEST_F(DemandPageTest, NewDemandsComeFirstThenTheRestNewestFirst) {
  StudentCaseInfoMap page;
  for (int id = 5; id <= 24; ++id) page.emplace(id, Demand(id, id == 7 || id == 9));
  page_->AppendDemands(page);
  std::vector<int64_t> expected{9, 7};
  for (int id = 24; id >= 5; --id)
    if (id != 7 && id != 9) expected.push_back(id);
  EXPECT_EQ(Ids(), expected);
  EXPECT_EQ(page_->pageCount(), 1);
  EXPECT_TRUE(IsShown(page_->tiles()[0]->newCorner()));
  EXPECT_FALSE(IsShown(page_->tiles()[2]->newCorner()));
}

// The NEW corner of a listed demand is its vector picture drawn at the screen's density,
// never a pixmap of its own size stretched over more pixels (the binary runs at a scale
// of two as well, where that one's edges are blurred and jagged).
TEST_F(DemandPageTest, TheNewCornerIsDrawnAtTheScreensDensity) {
  Load();
  ASSERT_FALSE(page_->tiles().empty());
  QLabel* corner = page_->tiles()[0]->newCorner();
  ASSERT_TRUE(IsShown(corner));
  // The list lays its tiles out through posted events.
  ASSERT_TRUE(uitest::WaitUntil([corner] {
    QCoreApplication::processEvents();
    return corner->isVisible();
  }));
  drawn_picture::Shot(page_.get(), QStringLiteral("demand-page"));
  const double distance =
      drawn_picture::DistanceFromVector(corner, QStringLiteral(":/case/images/case/new_corner.svg"));
  EXPECT_GE(distance, 0.0);
  EXPECT_LT(distance, 0.25) << "at " << corner->devicePixelRatioF() << " pixels to the point";
}

TEST_F(DemandPageTest, PagesFollowTheScrollUntilTheListEnds) {
  Load();
  EXPECT_EQ(page_->tiles().size(), 20);
  EXPECT_EQ(Ids().front(), 1045) << "newest first";
  EXPECT_TRUE(IsShown(page_->tiles()[0]->newCorner())) << "a refresh lists every demand as new";
  EXPECT_EQ(LastField(kPage, "start"), "0");
  EXPECT_EQ(LastField(kPage, "limit"), "20");

  ScrollToBottom();
  ASSERT_TRUE(uitest::WaitUntil([&] { return page_->tiles().size() == 40; }));
  EXPECT_EQ(LastField(kPage, "start"), "1");
  ScrollToBottom();
  ASSERT_TRUE(uitest::WaitUntil([&] { return page_->tiles().size() == 45; }));
  EXPECT_EQ(LastField(kPage, "start"), "2");
  EXPECT_EQ(page_->pageCount(), 3);
  // The end of the list: an empty page adds nothing and does not count.
  ScrollToBottom();
  ASSERT_TRUE(uitest::WaitUntil([&] { return Count(kPage) == 4; }));
  EXPECT_EQ(LastField(kPage, "start"), "3");
  ASSERT_TRUE(uitest::WaitUntil([&] { return page_->pageCount() == 3; }));
  EXPECT_EQ(page_->tiles().size(), 45);
}

TEST_F(DemandPageTest, AnEmptyFirstPageShowsTheEmptyState) {
  Control("POST", "/__test/demands?action=clear");
  Load();
  EXPECT_TRUE(page_->blankPage()->isVisible());
  EXPECT_FALSE(page_->list()->isVisible());
  EXPECT_TRUE(page_->tiles().isEmpty());
}

TEST_F(DemandPageTest, ThePollAnnouncesNewDemandsAndTheNoticeReloadsThem) {
  Control("POST", "/__test/demands?action=interval&seconds=0");
  Load();
  EXPECT_FALSE(page_->refreshNotice()->isVisible());
  const int loads = Count(kPage);
  Step(59 * 1000);
  EXPECT_EQ(Count(kPage), loads) << "no poll before a full minute";

  Control("POST", "/__test/demands?action=add&count=3");
  Step(1000);
  ASSERT_TRUE(uitest::WaitUntil([&] { return page_->refreshNotice()->isVisible(); }));
  EXPECT_EQ(LastField(kPage, "start"), "0");
  EXPECT_EQ(LastField(kPage, "limit"), "20");
  EXPECT_EQ(page_->noticeCount()->text(), QStringLiteral("3条"));

  // The same demands seen by the next poll are not counted twice.
  Step(60 * 1000);
  ASSERT_TRUE(uitest::WaitUntil([&] { return Count(kPage) == loads + 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(page_->newDemandCount(), 3);

  QTest::mouseClick(page_->refreshButton(), Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([&] { return !page_->isLoading() && !page_->refreshNotice()->isVisible(); }));
  EXPECT_EQ(Ids()[0], 1048);
  EXPECT_EQ(page_->newDemandCount(), 0);
}

TEST_F(DemandPageTest, TilesCountDownEachSecondAndEnd) {
  StudentCaseInfoMap page;
  page.emplace(1, Demand(1, false, 2));
  page.emplace(2, Demand(2, false, 125));
  Load();  // starts the ticker
  page_->ClearDemandItems();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  page_->AppendDemands(page);
  CaseItem* shortOne = page_->tiles()[1];
  CaseItem* longOne = page_->tiles()[0];
  ASSERT_EQ(shortOne->demandId(), 1);
  EXPECT_EQ(longOne->ring()->timeLabel()->text(), "00:02");
  Step(1000);
  EXPECT_EQ(shortOne->remainSeconds(), 1);
  EXPECT_TRUE(shortOne->grabButton()->isEnabled());
  Step(1000);
  EXPECT_EQ(shortOne->grabButton()->text(), QStringLiteral("已结束"));
  EXPECT_FALSE(shortOne->grabButton()->isEnabled());
  EXPECT_EQ(longOne->remainSeconds(), 123);
  for (int i = 0; i < 4; ++i) Step(1000);
  EXPECT_EQ(longOne->remainSeconds(), 119);
  EXPECT_EQ(longOne->ring()->timeLabel()->text(), "00:01");
}

TEST_F(DemandPageTest, APickSucceedsOnceAndLaterPicksAreTaken) {
  Load();
  CaseItem* tile = nullptr;
  for (CaseItem* t : page_->tiles())
    if (t->grabButton()->isEnabled()) {
      tile = t;
      break;
    }
  ASSERT_NE(tile, nullptr);
  const int count = tile->countLabel()->text().toInt();
  QTest::mouseClick(tile->grabButton(), Qt::LeftButton);
  EXPECT_EQ(tile->grabButton()->text(), QStringLiteral("正在抢单"));
  EXPECT_FALSE(tile->grabButton()->isEnabled());
  QTest::mouseClick(tile->grabButton(), Qt::LeftButton);  // a second press does nothing
  ASSERT_TRUE(uitest::WaitUntil([&] { return tile->grabButton()->text() == QStringLiteral("已抢单"); }));
  EXPECT_EQ(Count(kPick), 1);
  EXPECT_EQ(LastField(kPick, "demandId"), std::to_string(tile->demandId()));
  EXPECT_EQ(tile->countLabel()->text().toInt(), count + 1);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("抢单成功"));

  // Another tile whose demand someone else took first.
  CaseItem* other = nullptr;
  for (CaseItem* t : page_->tiles())
    if (t->grabButton()->isEnabled() && t != tile) {
      other = t;
      break;
    }
  ASSERT_NE(other, nullptr);
  std::atomic<int> code{-100};
  CaseManager::RequestPickDemand(other->demandId(), [&code](int c, std::wstring) { code = c; });
  ASSERT_TRUE(uitest::WaitUntil([&] { return code == 0; }));
  QTest::mouseClick(other->grabButton(), Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([&] { return other->grabButton()->isEnabled(); }));
  EXPECT_EQ(other->grabButton()->text(), QStringLiteral("正在抢单")) << "the teacher may try again";
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("手慢了，该单已被抢走"));
}

// A reload answered while a take is out replaces the tile that asked: the answer goes to
// the tile showing the demand then, and later lists that still offer it show it taken.
TEST_F(DemandPageTest, ATakeAnsweredAfterAReloadMarksTheNewTile) {
  Load();
  CaseItem* tile = nullptr;
  for (CaseItem* t : page_->tiles())
    if (t->grabButton()->isEnabled()) tile = t;
  ASSERT_NE(tile, nullptr);
  const int64_t id = tile->demandId();
  QTest::mouseClick(tile->grabButton(), Qt::LeftButton);
  // The list as the service answered it before it recorded the take.
  StudentCaseInfoMap stale;
  stale.emplace(id, Demand(static_cast<int>(id), false));
  page_->ClearDemandItems();
  page_->AppendDemands(stale);
  ASSERT_EQ(page_->tiles().size(), 1);
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return page_->tiles()[0]->grabButton()->text() == QStringLiteral("已抢单"); }));
  EXPECT_EQ(Count(kPick), 1);

  page_->ClearDemandItems();
  page_->AppendDemands(stale);
  ASSERT_EQ(page_->tiles().size(), 1);
  EXPECT_EQ(page_->tiles()[0]->grabButton()->text(), QStringLiteral("已抢单"));
  EXPECT_FALSE(page_->tiles()[0]->grabButton()->isEnabled());
}

// One state per demand, decided by the service's latest word: the answers to a take and
// the lists that show the demand, in every order they can arrive in. The teacher presses
// the grab button; the answers are those the manager hands the page.
TEST_F(DemandPageTest, ATakeIsShownOnceWhateverOrderTheAnswersComeIn) {
  // The real requests stay at the service: the rows give the answers.
  Control("POST", std::string("/__test/fault?path=") + kPick + "&kind=hold");
  const std::wstring kTakenMessage = L"手慢了，该单已被抢走";
  struct Row {
    const char* events;  // S success, T "taken", L a list that counts the take, R a list
                         // answered before the take was recorded, C the teacher presses again
    const char* button;
    bool enabled;
    int takers;
    const char* toast;  // "" when the row shows none
  };
  const Row rows[] = {
      {"S", "已抢单", false, 4, "抢单成功"},
      {"T", "正在抢单", true, 3, "手慢了，该单已被抢走"},
      {"TCS", "已抢单", false, 4, "抢单成功"},
      {"SL", "已抢单", false, 4, "抢单成功"},
      {"LS", "已抢单", false, 4, "抢单成功"},
      {"SR", "已抢单", false, 4, "抢单成功"},
      {"RS", "已抢单", false, 4, "抢单成功"},
      {"ST", "已抢单", false, 4, "抢单成功"},
      {"LT", "已抢单", false, 4, ""},
      {"SLT", "已抢单", false, 4, "抢单成功"},
      {"RT", "正在抢单", true, 3, "手慢了，该单已被抢走"},
      {"L", "已抢单", false, 4, ""},
      {"R", "正在抢单", false, 3, ""},
  };
  int id = 700;
  int presses = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.events);
    ++id;
    auto list = [&](bool countsTake) {
      StudentCaseInfo info = Demand(id, false);
      info.pickCount = countsTake ? 4 : 3;
      info.isPicked = countsTake;
      info.remainPicks = countsTake ? 1 : 2;
      StudentCaseInfoMap demands;
      demands.emplace(id, info);
      emit CaseManager::GetInstance()->SignalGetLatestDemandListEnd(0, L"", demands);
      ASSERT_EQ(page_->tiles().size(), 1);
    };
    list(false);
    ShowToast(L"·", 3);
    QTest::mouseClick(TileOf(id)->grabButton(), Qt::LeftButton);
    ++presses;
    EXPECT_EQ(TileOf(id)->grabButton()->text(), QStringLiteral("正在抢单"));
    for (const char* e = row.events; *e; ++e) {
      switch (*e) {
        case 'S': emit page_->SignalPickDemandEnd(id, 0, L"抢单成功"); break;
        case 'T': emit page_->SignalPickDemandEnd(id, 50003, kTakenMessage); break;
        case 'L': list(true); break;
        case 'R': list(false); break;
        case 'C':
          QTest::mouseClick(TileOf(id)->grabButton(), Qt::LeftButton);
          ++presses;
          break;
      }
      QCoreApplication::sendPostedEvents();
    }
    CaseItem* tile = TileOf(id);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->grabButton()->text().toStdString(), row.button);
    EXPECT_EQ(tile->grabButton()->isEnabled(), row.enabled);
    EXPECT_EQ(tile->countLabel()->text().toInt(), row.takers);
    EXPECT_EQ(SToast::Instance()->message().toStdString(), *row.toast ? row.toast : "·");
  }
  page_.reset();
  // The held requests end within this test, so that none reaches the next one's record;
  // those the client had still queued behind them are answered at once.
  Control("POST", std::string("/__test/fault?path=") + kPick + "&kind=none");
  Control("POST", "/__test/release");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Count(kPick) == presses; }));
}

// The pick's answer and a reload of the list, arriving in either order at the page as the
// service double answers them: the take is shown once, its taker counted once.
TEST_F(DemandPageTest, ATakeAndAReloadInEitherOrderCountTheTakeOnce) {
  Load();
  // The list first: it is answered after the service recorded the take, then the answer.
  HoldAnswers(kPick);
  CaseItem* tile = OpenTile();
  ASSERT_NE(tile, nullptr);
  const int64_t first = tile->demandId();
  const int before = tile->countLabel()->text().toInt();
  ShowToast(L"·", 3);
  QTest::mouseClick(tile->grabButton(), Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([&] { return Held(kPick) == 1; }));
  EXPECT_EQ(DemandAtService(first)["isPicked"].asBool(), true);
  Load();
  ASSERT_NE(TileOf(first), nullptr);
  EXPECT_FALSE(TileOf(first)->grabButton()->isEnabled());
  Release(kPick);
  ASSERT_TRUE(uitest::WaitUntil([&] { return SToast::Instance()->message() == QStringLiteral("抢单成功"); }));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(TileOf(first)->countLabel()->text().toInt(), before + 1) << "counted once";
  EXPECT_EQ(DemandAtService(first)["pickCount"].asInt(), before + 1);
  EXPECT_FALSE(TileOf(first)->grabButton()->isEnabled());

  // The answer first: the list was answered before the service recorded the take.
  Control("POST", std::string("/__test/fault?path=") + kPick + "&kind=none");
  HoldAnswers(kPage);
  const int pages = Count(kPage);
  page_->Refresh();
  ASSERT_TRUE(uitest::WaitUntil([&] { return Held(kPage) == 1; }));
  tile = OpenTile();  // a tile of the list before the reload
  ASSERT_NE(tile, nullptr);
  const int64_t second = tile->demandId();
  const int count = tile->countLabel()->text().toInt();
  ShowToast(L"·", 3);
  QTest::mouseClick(tile->grabButton(), Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([&] { return SToast::Instance()->message() == QStringLiteral("抢单成功"); }));
  EXPECT_EQ(tile->countLabel()->text().toInt(), count + 1);
  Release(kPage);
  ASSERT_TRUE(uitest::WaitUntil([&] { return Count(kPage) == pages + 1 && !page_->isLoading(); }));
  CaseItem* fresh = TileOf(second);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, tile);
  EXPECT_EQ(fresh->grabButton()->text(), QStringLiteral("已抢单"));
  EXPECT_FALSE(fresh->grabButton()->isEnabled());
  EXPECT_EQ(fresh->countLabel()->text().toInt(), count + 1);
  EXPECT_EQ(Count(kPick), 2);
}

// Scrolling to the bottom while new demands are announced reloads the first page once:
// a second scroll meanwhile neither reloads again nor lists the demands twice.
TEST_F(DemandPageTest, ReloadsByScrollingWhileNewDemandsAreAnnouncedListEachDemandOnce) {
  Control("POST", "/__test/demands?action=interval&seconds=0");
  Load();
  Control("POST", "/__test/demands?action=add&count=2");
  Step(60 * 1000);
  ASSERT_TRUE(uitest::WaitUntil([&] { return page_->refreshNotice()->isVisible(); }));
  HoldAnswers(kPage);
  const int pages = Count(kPage);
  // Each reload shows the main window's loading page.
  int reloads = 0;
  LoadingPageAdapter::SetMainLoadingHandler([&reloads](bool show) { reloads += show ? 1 : 0; });
  WheelDown();
  ASSERT_TRUE(uitest::WaitUntil([&] { return Held(kPage) == 1; }));
  EXPECT_TRUE(page_->isLoading());
  Wheel(120);
  WheelDown();
  EXPECT_EQ(reloads, 1) << "no second reload while the first is out";
  LoadingPageAdapter::SetMainLoadingHandler(nullptr);
  // Every answer comes now, also of a request that may still be on its way.
  Control("POST", std::string("/__test/fault?path=") + kPage + "&kind=none");
  Control("POST", "/__test/release");
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return Count(kPage) == pages + reloads && !page_->isLoading() && Held(kPage) == 0; }));
  QCoreApplication::processEvents();
  const std::vector<int64_t> ids = Ids();
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), ids.size());
  EXPECT_FALSE(page_->refreshNotice()->isVisible());
}

// The whole remark of a shortened one: framed, and never over the grab button.
TEST_F(DemandPageTest, TheRemarkTooltipIsFramedAndLeavesTheGrabButtonFree) {
  StudentCaseInfoMap demands;
  StudentCaseInfo info = Demand(5, false);
  info.comment = L"已学一年，开局比较弱，希望老师能系统讲解开局原理，每周两到三次课，最好晚上七点以后上课";
  demands.emplace(5, info);
  page_->AppendDemands(demands);
  CaseItem* tile = page_->tiles()[0];
  ASSERT_TRUE(uitest::WaitUntil([&] { QCoreApplication::processEvents(); return tile->isVisible(); }));
  HoverLabel* remark = tile->remarkLabel();
  ASSERT_NE(remark->text(), QString::fromStdWString(info.comment)) << "shortened";
  // The pointer comes to rest over the remark.
  const QPoint at(remark->width() - 4, remark->height() / 2);
  QCursor::setPos(remark->mapToGlobal(at));
  QTest::mouseMove(remark, at);
  QHelpEvent rest(QEvent::ToolTip, at, remark->mapToGlobal(at));
  QApplication::sendEvent(remark, &rest);
  CaseTooltipFormEx* tooltip = CaseTooltipFormEx::GetInstance();
  ASSERT_TRUE(tooltip->isVisible());
  const QRect grab(tile->grabButton()->mapToGlobal(QPoint(0, 0)), tile->grabButton()->size());
  EXPECT_FALSE(tooltip->frameGeometry().intersects(grab));
  // A frame of its own: the edge is not the paper's white.
  const QImage image = tooltip->grab().toImage();
  const QColor inside = image.pixelColor(image.width() / 2, 3);
  const QColor edge = image.pixelColor(image.width() / 2, 0);
  EXPECT_EQ(inside, QColor(Qt::white));
  EXPECT_NE(edge, inside);
  EXPECT_NE(image.pixelColor(0, image.height() / 2), inside);
  // The pointer leaves it.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(remark, &leave);
  EXPECT_FALSE(tooltip->isVisible());
}

TEST_F(DemandPageTest, ATeacherNotVerifiedSeesTheWarningAndCannotPick) {
  LoginUserInfo::GetInstance()->SetApprovedForDemands(false);
  CaseMainForm page;
  page.show();
  EXPECT_TRUE(page.warningStrip()->isVisible());
  StudentCaseInfoMap demands;
  demands.emplace(3, Demand(3, false));
  page.AppendDemands(demands);
  QTest::mouseClick(page.tiles()[0]->grabButton(), Qt::LeftButton);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("不能抢单\n审核暂未通过"));
  EXPECT_EQ(page.tiles()[0]->grabButton()->text(), QStringLiteral("我要抢单"));
  EXPECT_EQ(Count(kPick), 0);
  EXPECT_FALSE(page_->warningStrip()->isVisible()) << "decided when the page was made";
}

TEST_F(DemandPageTest, TileStatesFollowTheDemand) {
  struct Case {
    bool picked;
    int remainPicks;
    bool isNew;
    const char* button;
    bool enabled;
    bool corner;
  };
  const Case cases[] = {
      {false, 1, true, "我要抢单", true, true},
      {true, 1, true, "已抢单", false, false},
      {true, 0, false, "已满单", false, false},
      {false, 0, false, "已满单", false, false},
  };
  for (const Case& c : cases) {
    CaseItem tile(page_.get());
    StudentCaseInfo info = Demand(1, c.isNew);
    info.isPicked = c.picked;
    info.remainPicks = c.remainPicks;
    info.comment = L"";
    info.priceMin = "1.5";
    info.priceMax = "2";
    tile.SetCaseInfo(info);
    tile.show();
    EXPECT_EQ(tile.grabButton()->text(), QString::fromUtf8(c.button));
    EXPECT_EQ(tile.grabButton()->isEnabled(), c.enabled);
    EXPECT_EQ(IsShown(tile.newCorner()), c.corner);
    EXPECT_EQ(tile.remarkLabel()->text(), QStringLiteral("无"));
    EXPECT_EQ(tile.priceLabel()->text(), QStringLiteral("1.5~2元/分钟"));
  }
  CaseItem tile(page_.get());
  StudentCaseInfo info = Demand(2, false);
  info.comment = L"第一行\n第二行";
  tile.SetCaseInfo(info);
  EXPECT_EQ(tile.remarkLabel()->text(), QStringLiteral("第一行")) << "shortened at the line break";
  info.comment = L"\n";
  tile.SetCaseInfo(info);
  EXPECT_EQ(tile.remarkLabel()->text(), QStringLiteral("无"));
}

// A page reply is never trusted beyond the page asked for: 100 demands for a page of
// 20 give 20, 300 evaluations for a page of 5 give 5.
TEST_F(DemandPageTest, PagesKeepNoMoreThanThePageAsked) {
  auto body = [](int n, const char* element) {
    std::string text = R"({"code":0,"msg":"","data":[)";
    for (int i = 0; i < n; ++i) {
      std::string one = element;
      const size_t at = one.find("#");
      if (at != std::string::npos) one.replace(at, 1, std::to_string(i + 1));
      text += (i ? "," : "") + one;
    }
    return text + "]}";
  };
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=" + PATH_DEMAND_STATUS_PAGE + "&kind=body",
                            body(100, R"({"id":#,"parentName":"家长"})")).status,
            200);
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=" + PATH_COURSE_APPRAISE + "&kind=body",
                            body(300, R"({"comment":"好"})")).status,
            200);
  auto demands = std::make_shared<std::atomic<int>>(-1);
  CaseManager::RequestDemandPage(0, CaseManager::kPageSize,
                                 [demands](int, std::wstring, StudentCaseInfoMap page) {
                                   *demands = static_cast<int>(page.size());
                                 });
  auto evaluations = std::make_shared<std::atomic<int>>(-1);
  HomepageManager::RequestAppraiseList("4294967297", 1, 5, "",
                                       [evaluations](int, std::wstring, std::vector<EvaluateDetail> page) {
                                         *evaluations = static_cast<int>(page.size());
                                       });
  ASSERT_TRUE(uitest::WaitUntil([&] { return *demands >= 0 && *evaluations >= 0; }));
  EXPECT_EQ(*demands, CaseManager::kPageSize);
  EXPECT_EQ(*evaluations, 5);
}

}  // namespace
