/*
 * Lays the classroom's panels on one page and feeds them a made-up class, with no service behind
 * them. The members go into the shared ChatRoomModule, while seats, speech and raised hands come
 * from two fixed maps handed out through source functions. The change notice follows once members
 * and sources are in place. With a path, a list of save steps then runs one at a time on timers,
 * and a single failure makes the exit code 1.
 */
#include "tools/gallery/gallery_classroom_panels.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "classroom/model/chat_room_module.h"
#include "classroom/model/member_states.h"
#include "classroom/panels/classroom_bottom_bar_form_ex.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "login/login_user_info.h"
#include "tools/gallery/gallery_compose.h"
#include "ui/custom_head_form_ex.h"

namespace {

// The background is the lower colour of the backdrop's gradient, #3e2413, so a panel saved alone
// sits on a matching brown.
bool Save(QWidget* widget, const QString& path) {
  return SaveWidgetOn(widget, path, QColor(0x3e, 0x24, 0x13));
}

// Whether the member is a teacher is worked out from the account, not passed in, so the account's
// form matters. Everyone is online.
ChatRoomMemberInfo Member(const char* account, int64_t userId, const wchar_t* nick) {
  ChatRoomMemberInfo m;
  m.account = account;
  m.userId = userId;
  m.nickName = nick;
  m.isTeacher = ChatRoomModule::IsTeacherAccount(account);
  m.isOnline = true;
  return m;
}

// A class of seven students.
void SeedClass() {
  ChatRoomModule* model = ChatRoomModule::GetInstance();
  const ChatRoomMemberInfo members[] = {
      Member("tea1s", 1, L"王老师"),   Member("stu1", 101, L"李小明"), Member("stu2", 102, L"张可欣"),
      Member("stu3", 103, L"赵子涵"), Member("stu4", 104, L"陈一诺"), Member("stu5", 105, L"刘思远"),
      Member("stu6", 106, L"孙浩然同学"), Member("stu7", 107, L"周雨桐")};
  // The account is the key here and again in Room, so the two lists have to use the same spelling.
  for (const ChatRoomMemberInfo& m : members) model->AddOrReplaceMember(m.account, m, false);
}

// The room's states as a classroom window's apply would have them: on the Go board two
// students seated, one speaking, two hands raised; at the chess board the teacher on top.
MemberMap Room(bool chess) {
  MemberMap room;
  auto apply = [&room](const char* account, int operation, const wchar_t* nick) {
    // The wide nickname goes through QString to become UTF-8, which is what toStdString gives on
    // every platform.
    member_states::ApplyOperation(&room, account, operation, QString::fromWCharArray(nick).toStdString(), "");
  };
  // The chess room ends here with its two seats. In the Go room stu4 and stu7 get no operation, so
  // they stand for students who are just present.
  if (chess) {
    apply("tea1s", kTakeTopSeat, L"王老师");
    apply("stu4", kTakeBottomSeat, L"陈一诺");
    return room;
  }
  apply("stu1", kTakeTopSeat, L"李小明");
  apply("stu2", kTakeBottomSeat, L"张可欣");
  apply("stu3", kAllowSpeaking, L"赵子涵");
  apply("stu5", kRaiseHand, L"刘思远");
  apply("stu6", kRaiseHand, L"孙浩然同学");
  return room;
}

QWidget* Backdrop() {
  auto* page = new QWidget;
  // The style sheet selects by this name; a plain background rule would also spread to the panels
  // placed on the page.
  page->setObjectName("classroom_backdrop");
  page->setStyleSheet(
      "QWidget#classroom_backdrop{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #5b3820,"
      "stop:1 #3e2413);}");
  page->setWindowTitle(QStringLiteral("班课面板"));
  page->setFixedSize(1120, 720);
  return page;
}

}  // namespace

int RunClassroomPanelsGallery(const QString& screenshot) {
  // Replaces the download of head pictures with a stub that returns -1 and never calls back, so no
  // request leaves the gallery. It is set before the panels are made.
  CustomHeadFormEx::SetFetchFunction(
      [](const std::string&, const std::string&, std::function<void(std::string)>, bool) {
        return -1;
      });
  // The same account as the teacher in SeedClass, so the signed-in user is a member of the sample
  // class.
  LoginUserInfo::GetInstance()->SetAccId("tea1s");
  LoginUserInfo::GetInstance()->SetNickName("王老师");
  RegisterClassroomMetaTypes();

  QWidget* page = Backdrop();
  auto* go = new ClassroomLeftBasketFormEx(page);
  go->setGeometry(10, 10, 200, 594);
  auto* chess = new ClassroomChessLeftBasketFormEx(page);
  chess->setGeometry(225, 10, 205, 594);
  auto* right = new ClassroomRightBarFormEx(page);
  right->setGeometry(920, 10, 190, 700);
  auto* bottom = new ClassroomBottomBarFormEx(page);
  bottom->setGeometry(445, 620, 640, 90);
  auto* caption = new QLabel(QStringLiteral("围棋与国际象棋座位面板、学生栏、右栏"), page);
  caption->setStyleSheet("color:#f0c48c;font-size:13px;");
  caption->move(450, 20);

  SeedClass();
  ChatRoomModule* model = ChatRoomModule::GetInstance();
  const MemberMap goRoom = Room(false);
  const MemberMap chessRoom = Room(true);
  // The model holds one source, and it gets the Go room; the chess panel reads its own map below.
  // Each function keeps a copy of its map, so it does not depend on the locals here.
  model->SetStatesSource([goRoom] { return goRoom; });
  go->SetMembersSource([goRoom] { return goRoom; });
  chess->SetMembersSource([chessRoom] { return chessRoom; });
  go->SetCourseStarted(true);
  go->StartGame();
  go->ShowTurnMarker(0);
  chess->SetCourseStarted(true);
  // Sent after the sources are set, so a listener that reads the states now gets the sample rooms.
  model->NotifyMembersChanged();

  right->SetTitle(L"第三讲：围棋的死活与打劫");
  right->SetRoomId(1234);
  right->SetCourseStarted();
  right->StartLessonClock(1835);
  // One record serves for three lines, so isSystem, set for the second, has to be cleared again
  // for the third.
  ChatLineInfo line;
  line.account = "stu2";
  line.nickName = L"张可欣";
  line.text = L"老师好！";
  right->OnChatLine(line);
  line.account = "stu7";
  line.nickName = L"周雨桐";
  line.text = L"进入了教室";
  line.isSystem = true;
  right->OnChatLine(line);
  line.account = "stu6";
  line.nickName = L"孙浩然同学";
  line.text = L"老师，这个白棋是不是已经活了？我觉得还差一口气。";
  line.isSystem = false;
  right->OnChatLine(line);
  page->show();

  // Has no parent, so it is a window of its own and does not appear in the picture of the page;
  // the last step draws it separately.
  auto* select = new ClassroomStuSelectFormEx(1);
  select->move(1140, 10);
  select->show();

  if (screenshot.isEmpty()) return QApplication::exec();
  auto steps = std::make_shared<std::vector<std::function<bool()>>>();
  steps->push_back([=] { return Save(page, ShotPath(screenshot, "all")); });
  steps->push_back([=] { return Save(go, ShotPath(screenshot, "go_seats")); });
  steps->push_back([=] { return Save(chess, ShotPath(screenshot, "chess_seats")); });
  steps->push_back([=] { return Save(right, ShotPath(screenshot, "right_bar")); });
  steps->push_back([=] { return Save(bottom, ShotPath(screenshot, "bottom_bar")); });
  steps->push_back([=] {
    QImage shot(select->size(), QImage::Format_ARGB32);
    shot.fill(QColor(0x5b, 0x38, 0x20));
    QPainter painter(&shot);
    // DrawWindowAsShown paints at the window's position, so it has to stand at (0, 0) to fill an
    // image of its own size.
    select->move(0, 0);
    DrawWindowAsShown(painter, select);
    painter.end();
    const QString path = ShotPath(screenshot, "select");
    const bool ok = shot.save(path);
    std::fprintf(stderr, ok ? "saved %s\n" : "could not save %s\n", qPrintable(path));
    return ok;
  });
  // Turns false at the first failed save and stays so. The later steps still run, because each
  // step is called before the old value is looked at.
  auto ok = std::make_shared<bool>(true);
  // Shared so that the function can schedule itself: each timer holds a copy of the pointer, which
  // keeps it alive between steps.
  auto run = std::make_shared<std::function<void(size_t)>>();
  *run = [steps, ok, run](size_t i) {
    if (i == steps->size()) {
      QApplication::exit(*ok ? 0 : 1);
      return;
    }
    *ok = (*steps)[i]() && *ok;
    // Half a second passes between steps. The first starts after 1500 ms, so the sixth begins at
    // 4000 ms at the earliest and the exit follows 500 ms later.
    QTimer::singleShot(500, [run, i] { (*run)(i + 1); });
  };
  QTimer::singleShot(1500, [run] { (*run)(0); });
  return QApplication::exec();
}
