// The my-students page and its pieces, offscreen, over the service double: the audition
// tip, the remark dialog, the scroll lists, the group row and the page driven through its
// controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <json/json.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base_session_info.h"
#include "api/api_result.h"
#include "call/call_manager.h"
#include "my_student/address_list_controller.h"
#include "my_student/address_list_entrance_form_ex.h"
#include "my_student/address_list_scroll_form_ex.h"
#include "my_student/address_list_team_item_form_ex.h"
#include "my_student/audition_tip_form_ex.h"
#include "my_student/change_remark.h"
#include "my_student/my_student_shell_hooks.h"
#include "my_student/popup_student_form.h"
#include "my_student/student_item.h"
#include "my_student/student_actions.h"
#include "my_student/student_item_form_ex.h"
#include "nim/nim_http.h"
#include "support/service_suite.h"
#include "ui/msg_box.h"
#include "widget_test_util.h"

namespace {

// A main window as far as these pages see it: records what they ask of it.
struct FakeShell {
  QWidget window;
  QWidget overlay{&window};
  std::vector<bool> mask;
  std::vector<bool> loading;
  std::vector<std::pair<int, QVariant>> switches;
  int refreshes = 0;

  FakeShell() {
    window.resize(1000, 680);
    overlay.resize(1000, 680);
    window.show();
    MyStudentShellHooks hooks;
    hooks.main_window = [this]() -> QWidget* { return &window; };
    hooks.show_shadow_form = [this](QWidget* widget) {
      widget->setParent(&overlay);
      widget->show();
      overlay.show();
    };
    hooks.show_loading = [this](bool show) { loading.push_back(show); };
    hooks.set_mask_visible = [this](bool visible) { mask.push_back(visible); };
    hooks.switch_form = [this](int form, int, const QVariant& data) {
      switches.push_back({form, data});
    };
    hooks.refresh_current_form = [this] { ++refreshes; };
    SetMyStudentShellHooks(hooks);
  }
  ~FakeShell() { SetMyStudentShellHooks({}); }

  template <typename T>
  T* Child(const char* name = nullptr) const {
    for (T* child : window.findChildren<T*>())
      if (!name || child->objectName() == name) return child;
    return nullptr;
  }
};

QPushButton* ButtonWithText(QWidget* root, const QString& text) {
  for (QPushButton* button : root->findChildren<QPushButton*>())
    if (button->text() == text && button->isVisible()) return button;
  return nullptr;
}

class MyStudentWidgetsTest : public testenv::ServiceDoubleSuite {
 protected:
  static void SetUpTestSuite() {
    ServiceDoubleSuite::SetUpTestSuite();
    uitest::SetUpUi();
  }
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
    AddressListModel::GetInstance()->ResetForTesting();
  }
  void TearDown() override {
    AddressListModel::GetInstance()->ResetForTesting();
    // The tiles' head pictures download on the HTTP tools' thread, which the program
    // stops at its exit: stopped here too, a download still under way (the machine is
    // slow, the double's TLS handshake long) cannot outlive the test and run into the
    // process's exit, where the TLS library is torn down beneath it.
    UnloadNimHttpTools();
  }

  static size_t RemarkRequests() {
    return Service().Requests("/im/external/tea-stu/remark-name").size();
  }
};

TEST_F(MyStudentWidgetsTest, AuditionTipButtons) {
  struct Case {
    bool information;
    const char* button;  // object name
    std::vector<bool> starts;
  };
  const Case cases[] = {
      {false, "btn_orange_type_401", {true}},   // 免费试听
      {false, "btn_orange_type_404", {false}},  // 正常辅导
      {false, "btn_close_type_450", {}},
      {true, "btn_orange_type_404", {}},        // 我知道了
  };
  for (const Case& c : cases) {
    FakeShell shell;
    std::vector<bool> starts;
    int closed = 0;
    auto* tip = new AuditionTipFormEx([&starts](bool trial) { starts.push_back(trial); },
                                      [&closed] { ++closed; }, c.information, 45, &shell.window);
    QPointer<AuditionTipFormEx> alive(tip);
    tip->show();
    if (!c.information) {
      bool minutes = false;
      for (QLabel* label : tip->findChildren<QLabel*>())
        minutes |= label->text() == QString::fromUtf8("45分钟");
      EXPECT_TRUE(minutes);
    } else {
      EXPECT_FALSE(tip->findChild<QPushButton*>("btn_orange_type_401")->isVisible());
      EXPECT_EQ(tip->findChild<QPushButton*>("btn_orange_type_404")->text(),
                QString::fromUtf8("我知道了"));
    }
    QTest::mouseClick(tip->findChild<QPushButton*>(c.button), Qt::LeftButton);
    EXPECT_EQ(starts, c.starts) << c.button;
    EXPECT_EQ(closed, 1) << c.button;
    EXPECT_EQ(shell.mask, std::vector<bool>{false}) << c.button;
    EXPECT_TRUE(uitest::WaitUntil([&alive] { return alive.isNull(); }));
  }
}

TEST_F(MyStudentWidgetsTest, RemarkDialogTakesTwoToSixChineseCharacters) {
  FakeShell shell;
  auto* dialog = new ChangeRemark(2003);
  shell.overlay.show();
  GetMyStudentShellHooks().show_shadow_form(dialog);
  QLineEdit* input = dialog->input();
  QPushButton* ok = ButtonWithText(dialog, QString::fromUtf8("确定"));
  ASSERT_NE(ok, nullptr);

  QTest::keyClicks(input, "ab 1");
  EXPECT_EQ(input->text(), QString());
  input->insert(QString::fromUtf8("一二三四五六七"));  // a paste of seven
  EXPECT_EQ(input->text(), QString::fromUtf8("一二三四五六"));
  input->setText(QString::fromUtf8("棋"));
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(shell.overlay.isVisible());

  input->setText(QString::fromUtf8("小棋迷"));
  QTest::mouseClick(ok, Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([&shell] { return !shell.overlay.isVisible(); }));
  EXPECT_EQ(shell.refreshes, 1);
  // Only the second click was sent.
  const Json::Value sent = Service().Requests("/im/external/tea-stu/remark-name");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["fields"]["peerId"].asString(), "2003");
  EXPECT_EQ(sent[0]["fields"]["peerType"].asString(), "0");
}

TEST_F(MyStudentWidgetsTest, RemarkDialogCancelSendsNothing) {
  FakeShell shell;
  auto* dialog = new ChangeRemark(2003);
  shell.overlay.show();
  GetMyStudentShellHooks().show_shadow_form(dialog);
  dialog->input()->setText(QString::fromUtf8("小棋迷"));
  QTest::mouseClick(ButtonWithText(dialog, QString::fromUtf8("取消")), Qt::LeftButton);
  EXPECT_FALSE(shell.overlay.isVisible());
  EXPECT_EQ(shell.refreshes, 0);
  EXPECT_EQ(RemarkRequests(), 0u);
}

TEST_F(MyStudentWidgetsTest, ScrollListsAskForOnePageAtTheBottom) {
  FakeShell shell;
  std::vector<std::string> pages;
  AddressListObserver observer;
  observer.OnStudents = [&pages](std::vector<PeerInfo> s) {
    pages.push_back("students " + std::to_string(s.size()));
  };
  observer.OnTeams = [&pages](std::list<TeamItemInfo> t) {
    pages.push_back("teams " + std::to_string(t.size()));
  };
  AddressListModel::GetInstance()->AddObserver(observer);

  AddressListScrollFormEx list;
  std::vector<PeerInfo> students(12);
  for (size_t i = 0; i < students.size(); ++i) students[i].id = static_cast<int64_t>(i + 1);
  list.AddStudentItems(students);
  list.show();
  QScrollBar* bar = list.scrollArea()->verticalScrollBar();
  ASSERT_TRUE(uitest::WaitUntil([bar] { return bar->maximum() > 0; }));
  bar->setValue(bar->maximum() - 1);
  EXPECT_TRUE(pages.empty());
  bar->setValue(bar->maximum());
  // Page 1 comes from the model at once: an empty page, since nothing was fetched.
  EXPECT_EQ(pages, std::vector<std::string>{"students 0"});

  AddressListScrollFormEx search;
  search.SetListType(AddressListScrollFormEx::kSearchResults);
  search.AddStudentItems(students);
  search.show();
  QScrollBar* searchBar = search.scrollArea()->verticalScrollBar();
  ASSERT_TRUE(uitest::WaitUntil([searchBar] { return searchBar->maximum() > 0; }));
  searchBar->setValue(searchBar->maximum());
  EXPECT_EQ(pages.size(), 1u);
  EXPECT_FALSE(search.IsLoading());

  search.Clear();
  EXPECT_TRUE(search.IsEmpty());
  EXPECT_EQ(search.PagesShown(), 0);
}

// A long list builds tiles for the rows in sight only; as it scrolls, each tile handed a
// new entry shows that entry whole (no badge, trial line or name left from the one before),
// in the entry's own place.
TEST_F(MyStudentWidgetsTest, LongListShowsEachEntryInSightWhole) {
  FakeShell shell;
  AddressListScrollFormEx list;
  std::vector<PeerInfo> students(300);
  for (size_t i = 0; i < students.size(); ++i) {
    students[i].id = static_cast<int64_t>(5000 + i);
    students[i].name = "s" + std::to_string(i);
    students[i].isStar = i % 3 == 0;
    students[i].trialBalance = i % 2 ? 30 : 0;
  }
  list.SetListType(AddressListScrollFormEx::kSearchResults);
  list.AddStudentItems(students);
  list.show();
  QScrollBar* bar = list.scrollArea()->verticalScrollBar();
  ASSERT_TRUE(uitest::WaitUntil([bar] { return bar->maximum() > 0; }));
  EXPECT_EQ(list.count(), 300);

  size_t mostTiles = 0;
  for (int value : {0, bar->maximum() / 3, 7, bar->maximum() / 2 + 111, bar->maximum(), 0}) {
    SCOPED_TRACE(value);
    bar->setValue(value);
    mostTiles = std::max<size_t>(mostTiles, list.findChildren<StudentItemFormEx*>().size());
    const QRect inSight(0, value, list.scrollArea()->viewport()->width(),
                        list.scrollArea()->viewport()->height());
    int covering = 0;
    for (StudentItemFormEx* tile : list.findChildren<StudentItemFormEx*>()) {
      if (!tile->isVisible()) continue;
      const size_t index = static_cast<size_t>(tile->info().id - 5000);
      ASSERT_LT(index, students.size());
      // Two to a row, in list order.
      EXPECT_EQ(tile->y() / (StudentItemFormEx::kHeight + 22), static_cast<int>(index / 2));
      EXPECT_EQ(tile->x() > 100, index % 2 == 1);
      if (tile->geometry().intersects(inSight)) ++covering;
      EXPECT_EQ(tile->findChild<QLabel*>("lb_text_462")->text(),
                QString::fromStdString(students[index].name));
      QLabel* star = tile->findChild<QLabel*>("lb_star_icon");
      EXPECT_EQ(star && star->isVisible(), students[index].isStar);
      QStringList texts;
      for (QLabel* label : tile->findChildren<QLabel*>())
        if (label->isVisible()) texts << label->text();
      EXPECT_EQ(texts.contains(QString::fromUtf8("30分钟")), students[index].trialBalance != 0);
    }
    // Every place in sight has its tile: at least two full rows show in 550 pixels.
    EXPECT_GE(covering, 4);
  }
  EXPECT_LE(mostTiles, 14u);
}

TEST_F(MyStudentWidgetsTest, GroupRowShowsCountTimeAndOpensTheTeamChat) {
  FakeShell shell;
  AddressListScrollFormEx list;
  list.SetListType(AddressListScrollFormEx::kGroups);
  TeamItemInfo team;
  team.name = L"围棋班";
  team.teamId = "31001";
  list.AddTeamItems({team});
  list.UpdateTeamClassInfo({TeamExtInfo{L"t", L"2027.03.01 - 2027.05.31", "31001"},
                            TeamExtInfo{L"x", L"2000.01.01 - 2000.01.02", "310011"}});
  auto* row = list.findChild<AddressListTeamItemFormEx*>();
  ASSERT_NE(row, nullptr);
  QStringList texts;
  for (QLabel* label : row->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("围棋班(0)")));
  EXPECT_TRUE(texts.contains("2027.03.01 - 2027.05.31"));
  EXPECT_FALSE(texts.contains("2000.01.01 - 2000.01.02"));
  QTest::mouseClick(row->findChild<QPushButton*>("btn_start_chat_type_401"), Qt::LeftButton);
  ASSERT_EQ(shell.switches.size(), 1u);
  EXPECT_EQ(shell.switches[0].first, 2);
  const BaseSessionInfo session = shell.switches[0].second.value<BaseSessionInfo>();
  EXPECT_EQ(session.type, kSessionTypeTeam);
  EXPECT_EQ(session.sessionId, "31001");
}

TEST_F(MyStudentWidgetsTest, StudentRowAndCardShowTheStudent) {
  FakeShell shell;
  PeerInfo peer;
  peer.id = 2003;
  peer.accId = "kmvstu2003";
  peer.name = "小明";
  peer.priceOnline = 12.5;
  peer.isStar = true;
  peer.onlineStatus = true;
  StudentItemFormEx row;
  row.SetStudentInfo(peer);
  QStringList texts;
  for (QLabel* label : row.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("小明")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("12.5元")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("上课中")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("0-3岁/--")));
  EXPECT_FALSE(row.findChild<QLabel*>("lb_text_423") == nullptr);
  QLabel* star = row.findChild<QLabel*>("lb_star_icon");
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->geometry(), QRect(1, 1, 37, 37));

  // The remark button opens the dialog in the overlay; the message button the chat.
  QTest::mouseClick(row.findChild<QPushButton*>("btn_modify_remark"), Qt::LeftButton);
  EXPECT_NE(shell.overlay.findChild<ChangeRemark*>(), nullptr);
  QTest::mouseClick(row.findChild<QPushButton*>("btn_start_chat_type_401"), Qt::LeftButton);
  ASSERT_EQ(shell.switches.size(), 1u);
  EXPECT_EQ(shell.switches[0].second.value<BaseSessionInfo>().sessionId, "kmvstu2003");

  peer.remarkName = "明明";
  peer.remark = "";
  StudentItem card;
  card.SetStudentInfo(peer);
  EXPECT_EQ(card.findChild<QPushButton*>("btn_name")->text(), QString::fromUtf8("明明"));
  EXPECT_EQ(card.findChild<QLabel*>("lb_text_31")->text(), QString::fromUtf8("无"));
  EXPECT_EQ(card.findChild<QLabel*>("lb_status_inclass")->width(), 42);
}

// The lesson-kind question outlives the row that asked it (the list reloads under it):
// the teacher's choice still calls the student.
TEST_F(MyStudentWidgetsTest, ACallChosenAfterTheRowWasReplacedStillStarts) {
  FakeShell shell;
  std::vector<int> asked;
  CallManagerHooks hooks;
  // An open call window stops the call right after it was asked for: no request goes out.
  hooks.isCallWindowOpen = [&asked] {
    asked.push_back(1);
    return true;
  };
  CallManager::GetInstance()->SetHooks(hooks);
  PeerInfo peer;
  peer.id = 2013;
  peer.accId = "kmvstu2013";
  peer.trialBalance = 30;
  auto* row = new StudentItemFormEx;
  row->SetStudentInfo(peer);
  QTest::mouseClick(row->findChild<QPushButton*>("btn_start_call_type_401"), Qt::LeftButton);
  AuditionTipFormEx* tip = shell.Child<AuditionTipFormEx>();
  ASSERT_NE(tip, nullptr);
  delete row;
  QTest::mouseClick(ButtonWithText(tip, QString::fromUtf8("正常辅导")), Qt::LeftButton);
  EXPECT_EQ(asked.size(), 1u);
  CallManager::GetInstance()->SetHooks(CallManagerHooks());
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<MsgBox*>(widget)) widget->deleteLater();
}

TEST_F(MyStudentWidgetsTest, PopupIsOneWindowAndKeepsItsStudent) {
  PeerInfo a;
  a.name = "甲";
  PeerInfo b;
  b.name = "乙";
  ShowPopupStudentWindow(a);
  ShowPopupStudentWindow(b);
  std::vector<PopupStudentForm*> popups;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* popup = qobject_cast<PopupStudentForm*>(widget))
      if (popup->isVisible()) popups.push_back(popup);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0]->card()->info().name, "甲");
  QPointer<PopupStudentForm> first(popups[0]);
  QTest::mouseClick(popups[0]->findChild<QPushButton*>("btn_close"), Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([&first] { return first.isNull(); }));
  ShowPopupStudentWindow(b);
  PopupStudentForm* second = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* popup = qobject_cast<PopupStudentForm*>(widget)) second = popup;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->card()->info().name, "乙");
  second->close();
  QPointer<PopupStudentForm> gone(second);
  EXPECT_TRUE(uitest::WaitUntil([&gone] { return gone.isNull(); }));
}

// Each keystroke's search keeps the tiles in sight where they are and hands them the
// students of their places: none of them is hidden and shown again, and each shows the
// student the search found for its place.
TEST_F(MyStudentWidgetsTest, SearchAsTypedRebindsTheTilesInSight) {
  const char* const family[] = {"王", "李", "张"};
  const char* const given[] = {"小", "子", "一", "浩"};
  const char* const last[] = {"明", "轩", "诺", "然", "涵"};
  Json::Value root;
  root["code"] = 0;
  for (int i = 0; i < 300; ++i) {
    Json::Value s;
    s["id"] = 90000 + i;
    s["name"] = std::string(family[i % 3]) + given[(i / 3) % 4] + last[(i / 12) % 5] +
                std::to_string(i);
    s["remarkName"] = i % 7 == 0 ? "备注" + std::to_string(i) : "";
    s["trialBalance"] = i % 2 ? 30 : 0;
    root["data"][i % 4 ? "unchargedParent" : "chargedParent"].append(s);
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  ApiResult result;
  ParseApiResult(Json::writeString(writer, root), result);

  FakeShell shell;
  auto* page = new AddressListEntranceFormEx(&shell.window);
  page->show();
  AddressListModel::GetInstance()->OnMyStudents(0, result);
  auto* box = page->findChild<QLineEdit*>("le_100");
  auto* button = page->findChild<QPushButton*>("btn_search_icon");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(button, nullptr);
  AddressListScrollFormEx* results = page->searchList();

  // Hides of the result tiles, counted per tile.
  struct HideCounter : QObject {
    std::map<QObject*, int> hides;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Hide) ++hides[watched];
      return false;
    }
  } counter;
  auto tilesInSight = [&] {
    std::map<int, StudentItemFormEx*> byPlace;  // place in the list -> tile
    const int rowHeight = StudentItemFormEx::kHeight + 22;
    for (StudentItemFormEx* tile : results->findChildren<StudentItemFormEx*>()) {
      if (!tile->isVisible()) continue;
      tile->installEventFilter(&counter);
      byPlace[tile->y() / rowHeight * 2 + (tile->x() > 100 ? 1 : 0)] = tile;
    }
    return byPlace;
  };

  // The regions painted, per widget: a keystroke repaints the tiles that changed on their
  // ground, not the page, the list and the scroll area under it.
  struct PaintLog : QObject {
    std::map<QObject*, QRegion> painted;
    int groundPaints = 0;
    QObject* ground = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        painted[watched] += static_cast<QPaintEvent*>(event)->region();
        if (watched == ground) ++groundPaints;
      }
      return false;
    }
  } paints;
  QWidget* ground = results->scrollArea()->widget();
  paints.ground = ground;
  const std::vector<QWidget*> under = {page, results, results->scrollArea(),
                                       results->scrollArea()->viewport()};
  for (QWidget* widget : under) widget->installEventFilter(&paints);
  ground->installEventFilter(&paints);
  // A window shown late is painted whole: that paint is not a keystroke's.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.window));

  std::map<int, StudentItemFormEx*> before;
  bool first = true;
  for (const char* key : {"王", "王小", "王小明", "王小", "李", "李子轩", "张一", "备注", "王"}) {
    SCOPED_TRACE(key);
    box->setText(QString::fromUtf8(key));
    paints.painted.clear();
    const int groundPaints = paints.groundPaints;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(page->CurrentWidget(), results);
    ASSERT_TRUE(uitest::WaitUntil([&] { return paints.groundPaints > groundPaints; }));
    if (!first) {
      const QRect groundInSight(ground->mapTo(page, QPoint(0, 0)),
                                results->scrollArea()->viewport()->size());
      for (QWidget* widget : under) {
        const QRegion painted = paints.painted[widget].translated(widget->mapTo(page, QPoint(0, 0)));
        EXPECT_TRUE(painted.intersected(groundInSight).isEmpty())
            << widget->metaObject()->className() << " painted under the tiles";
      }
    }
    first = false;
    const StudentSelection expected = AddressListModel::GetInstance()->Search(key);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(results->count(), static_cast<int>(expected.size()));
    EXPECT_EQ(results->scrollArea()->verticalScrollBar()->value(), 0);
    const std::map<int, StudentItemFormEx*> after = tilesInSight();
    ASSERT_FALSE(after.empty());
    for (const auto& entry : after) {
      ASSERT_LT(static_cast<size_t>(entry.first), expected.size());
      const PeerInfo& student = expected[static_cast<size_t>(entry.first)];
      EXPECT_EQ(entry.second->info().id, student.id) << "place " << entry.first;
      EXPECT_EQ(entry.second->findChild<QLabel*>("lb_text_462")->text(),
                StudentDisplayName(student));
      QStringList texts;
      for (QLabel* label : entry.second->findChildren<QLabel*>())
        if (label->isVisible()) texts << label->text();
      EXPECT_EQ(texts.contains(QString::fromUtf8("30分钟")), student.trialBalance != 0);
      // A place that had a tile keeps it, never hidden on the way.
      const auto old = before.find(entry.first);
      if (old != before.end()) {
        EXPECT_EQ(old->second, entry.second) << "place " << entry.first;
        EXPECT_EQ(counter.hides[entry.second], 0) << "place " << entry.first;
      }
    }
    // Places the shorter result no longer has lose their tiles.
    for (StudentItemFormEx* tile : results->findChildren<StudentItemFormEx*>()) {
      if (tile->isVisible()) {
        EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                                [tile](const auto& e) { return e.second == tile; }));
      }
    }
    counter.hides.clear();
    before = after;
  }
  // The ground still shows its own colour between the tiles.
  const QImage shot = ground->grab().toImage();
  const QRect firstTile = before.begin()->second->geometry();
  EXPECT_EQ(shot.pixelColor(firstTile.right() + 10, firstTile.center().y()), QColor("#F5F6F8"));
}

// The students' page in the shell's window, its first refresh made: that explains the
// trial lessons, and closing the explanation loads the students.
AddressListEntranceFormEx* OpenStudentsPage(FakeShell& shell) {
  auto* page = new AddressListEntranceFormEx(&shell.window);
  page->show();
  shell.window.show();
  page->Refresh();
  auto* tip = shell.Child<AuditionTipFormEx>();
  if (!tip) return nullptr;
  QTest::mouseClick(ButtonWithText(tip, QString::fromUtf8("我知道了")), Qt::LeftButton);
  return page;
}

TEST_F(MyStudentWidgetsTest, PageListsPagesSearchesAndRefreshes) {
  FakeShell shell;
  AddressListEntranceFormEx* page = OpenStudentsPage(shell);
  ASSERT_NE(page, nullptr);
  AddressListScrollFormEx* students = page->studentList();
  // Entries listed, and tiles built for them: only the rows in sight have tiles, and
  // every tile shows an entry of the list.
  auto count = [](AddressListScrollFormEx* list) { return list->count(); };
  ASSERT_TRUE(uitest::WaitUntil([&] { return count(students) == 20; }));
  EXPECT_EQ(page->CurrentWidget(), students);
  QScrollBar* bar = students->scrollArea()->verticalScrollBar();
  ASSERT_TRUE(uitest::WaitUntil([bar] { return bar->maximum() > 0; }));
  bar->setValue(bar->maximum());
  ASSERT_TRUE(uitest::WaitUntil([&] { return count(students) == 40; }));
  std::vector<int64_t> inSight;
  for (StudentItemFormEx* tile : students->findChildren<StudentItemFormEx*>())
    if (tile->isVisible()) inSight.push_back(tile->info().id);
  EXPECT_FALSE(inSight.empty());
  EXPECT_LT(inSight.size(), 20u);
  EXPECT_FALSE(shell.loading.empty());
  EXPECT_FALSE(shell.loading.back());

  // Search by name (typed, then Return).
  auto* search = page->findChild<QLineEdit*>("le_100");
  ASSERT_NE(search, nullptr);
  search->setFocus();
  for (QChar c : QString::fromUtf8("林小雨"))
    QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(c), Qt::NoModifier);
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(page->CurrentWidget(), page->searchList());
  ASSERT_EQ(count(page->searchList()), 1);
  EXPECT_EQ(page->searchList()->findChild<StudentItemFormEx*>()->info().id, 2001);

  search->setText(QString::fromUtf8("无此人"));
  QTest::mouseClick(page->findChild<QPushButton*>("btn_search_icon"), Qt::LeftButton);
  EXPECT_NE(page->CurrentWidget(), page->searchList());
  EXPECT_NE(page->CurrentWidget(), students);

  // A refresh empties the box and shows the list again.
  page->Refresh();
  EXPECT_TRUE(search->text().isEmpty());
  ASSERT_TRUE(uitest::WaitUntil([&] { return page->CurrentWidget() == students && count(students) == 20; }))
      << count(students);
  EXPECT_EQ(students->scrollArea()->verticalScrollBar()->value(), 0);
}

// The students' first page answers after the teacher has turned to the groups: the groups
// stay listed, and the students' list takes its page alone.
TEST_F(MyStudentWidgetsTest, AStudentsPageAnsweredAfterTurningToTheGroupsLeavesTheGroups) {
  FakeShell shell;
  AddressListEntranceFormEx* page = OpenStudentsPage(shell);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(uitest::WaitUntil([&] { return page->studentList()->count() == 20; }));

  QTest::mouseClick(ButtonWithText(page, QString::fromUtf8("班课群")), Qt::LeftButton);
  std::list<nim::TeamInfo> teams;
  for (const char* id : {"31001", "31002"}) teams.emplace_back(id);
  AddressListModel::GetInstance()->OnAllTeamInfos(200, teams);
  ASSERT_EQ(page->teamList()->count(), 2);
  // Now a students' first page, asked for before the turn, arrives.
  AddressListModel::GetInstance()->NextStudentPage(0);
  EXPECT_EQ(page->teamList()->count(), 2);
  int shown = 0;
  for (auto* row : page->teamList()->findChildren<AddressListTeamItemFormEx*>())
    shown += row->isVisible();
  EXPECT_EQ(shown, 2);
  // The students' list starts again from that page.
  EXPECT_GT(page->studentList()->count(), 0);
  EXPECT_LE(page->studentList()->count(), 20);
}

}  // namespace
