// The program run as a child process for the end-to-end test of the teacher's account and
// my-students pages. It records each step in the file named by KMV_APP_TRACE (one line each) and, once
// the event loop runs, acts on the windows with the mouse and the keyboard as a teacher:
//   signs the demo teacher in on the login window;
//   opens "通讯录" in the left bar, reads the trial-lesson tip and closes it with "我知道了";
//   waits for the first twenty students, scrolls to the bottom for the next twenty;
//   searches a student by name;
//   changes a student's remark name in the remark dialog, refreshes the list and finds the
//   new remark name kept, then searches by it;
//   calls a student with trial time left from the student's tile: chooses "正常辅导" in the
//   tip, waits for the call window and cancels the call;
//   opens the chats, right-clicks a student's session and chooses "查看学生详情" in its
//   menu: the student's detail popup opens (a picture of the screen is taken then when
//   KMV_DEMO_SCREENSHOT names a file) and is closed with its close button;
//   opens a class-course group from the "班课群" tab, right-clicks its session, chooses
//   "查看班课详情", and enters the course's classroom with "进入教室" on the course's detail;
//   opens the main window's user menu, clicks its log-out entry, answers the exit question
//   and lets the program exit in order.
// Every wait is for a state, with a generous bound: a step that does not come within it
// ends the run with a "failed <what>" line.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "account/account_balance_info_form_ex.h"
#include "account/account_outer_page_form_ex.h"
#include "account/main_bill_detail_form_ex.h"
#include "app/main_left_bar_form_ex.h"
#include "app/main_shadow_form_ex.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "class_course/class_course_detail_frame.h"
#include "class_course/class_course_management_entrance_form.h"
#include "classroom/classroom_window.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "my_student/address_list_team_item_form_ex.h"
#include "my_student/popup_student_form.h"
#include "my_student/student_item.h"
#include "my_student/address_list_entrance_form_ex.h"
#include "my_student/address_list_scroll_form_ex.h"
#include "my_student/audition_tip_form_ex.h"
#include "my_student/change_remark.h"
#include "my_student/student_item_form_ex.h"
#include "testing/app/child_program.h"
#include "testing/app/child_trace.h"
#include "testing/app/child_ui.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/screen_picture.h"
#include "ui/custom_menu_item.h"
#include "ui/my_menu.h"
#include "ui/msg_box.h"
#include "ui/window_registry.h"

namespace {

constexpr qint64 kStepBoundMs = 60000;
constexpr int64_t kRemarkStudent = 2003;
constexpr int64_t kCalledStudent = 2013;  // uncharged: has trial minutes left
constexpr char kChatStudent[] = "kmvstu2001";
constexpr char kGroup[] = "31001";
constexpr uint32_t kGroupCourse = 880001;

void Trace(const std::string& line) { child_trace::Write(line); }

using child_ui::AnswerMsgBox;
using child_ui::Click;
using child_ui::Shown;
using child_ui::ShownButtonWithText;
using child_ui::TypeText;


// An entry of the main window's left bar.
QToolButton* LeftBarEntry(const char* name) {
  MainWindow* main = GetMainWindow();
  QToolButton* entry = main ? main->findChild<QToolButton*>(QLatin1String(name)) : nullptr;
  return entry && entry->isVisible() ? entry : nullptr;
}

// One notch of the wheel, turned down over the middle of a list.
void WheelDown(QAbstractScrollArea* list) {
  QWidget* viewport = list->viewport();
  const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
  QWheelEvent wheel(at, viewport->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
}

class StudentsRun {
 public:
  void Start() {
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_->start(20);
  }

 private:
  enum Stage {
    kSignIn,
    kSignedIn,
    kAccountShown,
    kBillsPaged,
    kCashNotice,
    kCashNoticeClosed,
    kTip,
    kFirstPage,
    kSecondPage,
    kSearchName,
    kRemarkOpen,
    kRemarkDialog,
    kRemarkSent,
    kRemarkKept,
    kSearchRemark,
    kCallTile,
    kCallTip,
    kCallWindow,
    kCallClosed,
    kChats,
    kStudentMenu,
    kStudentPopup,
    kStudentPopupClosed,
    kGroupsTab,
    kGroupChat,
    kGroupMenu,
    kCourseDetail,
    kClassroom,
    kClassroomLeave,
    kClassroomClosed,
    kLogout,
    kDone,
  };

  void Next(Stage stage, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage_ = stage;
    clock_.restart();
  }

  // Past the bound the step failed: the run goes on to the log-out.
  void Late(const std::string& what) {
    if (clock_.elapsed() < kStepBoundMs) return;
    Trace("failed " + what);
    Next(kLogout, "");
  }

  AddressListEntranceFormEx* Page() const {
    MainWindow* main = GetMainWindow();
    return main ? qobject_cast<AddressListEntranceFormEx*>(main->page(kFormStudents)) : nullptr;
  }

  MainAccountFormEx* Account() const {
    MainWindow* main = GetMainWindow();
    auto* outer =
        main ? qobject_cast<AccountOuterPageFormEx*>(main->page(kFormAccount)) : nullptr;
    return outer ? outer->mainPage() : nullptr;
  }

  static GetCashUnavailableFormEx* CashNotice() {
    auto* window = dynamic_cast<GetCashUnavailableFormEx*>(WindowRegistry::GetInstance()->GetWindow(
        GetCashUnavailableFormEx::kClassName, GetCashUnavailableFormEx::kClassName));
    return window && window->isVisible() ? window : nullptr;
  }

  // The tiles built for the rows in sight (the list builds no others).
  static std::vector<StudentItemFormEx*> Tiles(AddressListScrollFormEx* list) {
    std::vector<StudentItemFormEx*> tiles;
    if (!list) return tiles;
    for (StudentItemFormEx* tile : list->findChildren<StudentItemFormEx*>())
      if (tile->isVisible()) tiles.push_back(tile);
    return tiles;
  }

  // The tile of a student in sight, or null.
  static StudentItemFormEx* Tile(AddressListScrollFormEx* list, int64_t id) {
    for (StudentItemFormEx* tile : Tiles(list))
      if (tile->info().id == id) return tile;
    return nullptr;
  }

  // How the first cards stand under the page's header, as shown: "cards below header <the
  // space between the header and the first row's cards> rows apart <the space between the
  // first two rows' cards> stars <in: every star badge of the first row lies inside its
  // card and the list's view; else the student of the first that does not>".
  static std::string CardsInPlace(AddressListEntranceFormEx* page) {
    auto place = [](QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    AddressListScrollFormEx* list = page->studentList();
    const QRect header = place(page->findChild<QFrame*>("top_frame"));
    const QRect view = place(list->scrollArea()->viewport());
    std::map<int, std::vector<StudentItemFormEx*>> rows;  // by the cards' top
    for (StudentItemFormEx* tile : Tiles(list)) rows[place(tile->findChild<QFrame*>("fr_416")).top()].push_back(tile);
    if (rows.size() < 2) return "cards below header: fewer than two rows";
    const auto first = rows.begin();
    const int firstBottom = place(first->second.front()->findChild<QFrame*>("fr_416")).bottom();
    std::string stars = "in";
    for (StudentItemFormEx* tile : first->second) {
      QLabel* star = tile->findChild<QLabel*>("lb_star_icon");
      const QRect card = place(tile->findChild<QFrame*>("fr_416"));
      if (stars == "in" && star && star->isVisible() &&
          !(card.contains(place(star)) && view.contains(place(star))))
        stars = "out of " + std::to_string(tile->info().id);
    }
    return "cards below header " + std::to_string(first->first - header.bottom() - 1) +
           " rows apart " + std::to_string(std::next(first)->first - firstBottom - 1) + " stars " + stars;
  }

  static QString NameShown(StudentItemFormEx* tile) {
    QLabel* name = tile ? tile->findChild<QLabel*>("lb_text_462") : nullptr;
    return name ? name->text() : QString();
  }

  // A click on the "我的学员" tab, which reloads the students.
  bool ClickStudentsTab() {
    AddressListEntranceFormEx* page = Page();
    return page && Click(ShownButtonWithText(page, QString::fromUtf8("我的学员")));
  }

  void Search(const QString& text) {
    auto* box = Page()->findChild<QLineEdit*>("le_100");
    box->setFocus();
    box->clear();
    TypeText(box, text);
    QTest::keyClick(box, Qt::Key_Return);
  }

  AuditionTipFormEx* Tip() const {
    MainWindow* main = GetMainWindow();
    if (!main) return nullptr;
    for (AuditionTipFormEx* tip : main->findChildren<AuditionTipFormEx*>())
      if (tip->isVisible()) return tip;
    return nullptr;
  }

  static MessageMainForm* ChatPage() {
    MainWindow* main = GetMainWindow();
    auto* page = main ? main->findChild<MessageMainForm*>() : nullptr;
    return page && page->isVisible() ? page : nullptr;
  }

  // A right click on a chat session's row, as the mouse gives it.
  static bool RightClickSession(const std::string& id) {
    MessageMainForm* chats = ChatPage();
    SessionItemForm* row = chats ? chats->session_list()->FindRow(id) : nullptr;
    if (!row || !row->isVisible()) return false;
    QTest::mouseClick(row, Qt::RightButton, Qt::NoModifier, row->rect().center());
    return true;
  }

  // A left click on the entry of the open session menu that reads `text`.
  static bool ClickMenuEntry(const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<MyMenu*>(window);
      if (!menu || !menu->isVisible()) continue;
      for (CustomMenuItem* item : menu->findChildren<CustomMenuItem*>()) {
        for (QLabel* label : item->findChildren<QLabel*>()) {
          if (label->text() != text || !item->isVisible()) continue;
          QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, item->rect().center());
          return true;
        }
      }
    }
    return false;
  }

  static PopupStudentForm* StudentPopup() {
    auto* popup = qobject_cast<PopupStudentForm*>(
        WindowRegistry::GetInstance()->GetWindow(L"ClassPopupStudent", L"ClassPopupStudent"));
    return popup && popup->isVisible() ? popup : nullptr;
  }

  static ClassCourseManagementEntranceForm* CoursePage() {
    MainWindow* main = GetMainWindow();
    return main ? qobject_cast<ClassCourseManagementEntranceForm*>(main->page(kFormClassCourses))
                : nullptr;
  }

  static QWidget* CallWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget->inherits("CallWindow")) return widget;
    return nullptr;
  }

  void Tick() {
    AddressListEntranceFormEx* page = Page();
    switch (stage_) {
      case kSignIn:
        if (demo_sign_in::ClickLogin()) Next(kSignedIn, "login clicked");
        else Late("login page");
        break;
      case kSignedIn:
        if (demo_sign_in::MainWindowStands() &&
            Click(GetMainWindow()->leftBar()->button(kFormAccount)))
          Next(kAccountShown, "signed_in account clicked");
        else
          Late("main window");
        break;
      case kAccountShown: {
        MainAccountFormEx* account = Account();
        MainBillDetailFormEx* bills = account ? account->bills() : nullptr;
        if (bills && GetMainWindow()->CurrentStackIndex() == kFormAccount &&
            account->balanceInfo()->balanceLabel()->text() == "1234.50" &&
            bills->list()->count() == MainBillDetailFormEx::kPageSize && !bills->requestPending()) {
          Next(kBillsPaged, "account balance " +
                                account->balanceInfo()->balanceLabel()->text().toStdString() +
                                " total " +
                                account->balanceInfo()->totalLabel()->text().toStdString() +
                                " bills " + std::to_string(bills->list()->count()));
        } else {
          Late("account page");
        }
        break;
      }
      case kBillsPaged: {
        MainBillDetailFormEx* bills = Account()->bills();
        if (bills->list()->count() == 2 * MainBillDetailFormEx::kPageSize &&
            !bills->requestPending()) {
          Next(kCashNotice, "bills " + std::to_string(bills->list()->count()));
          Click(Account()->balanceInfo()->withdrawButton());
        } else {
          // A notch a tick, as a hand turns it, until the list reaches its bottom.
          if (!bills->requestPending()) WheelDown(bills->list());
          Late("next bills");
        }
        break;
      }
      case kCashNotice:
        if (GetCashUnavailableFormEx* notice = CashNotice()) {
          Next(kCashNoticeClosed, "cash notice shown");
          Click(notice->closeButton());
        } else {
          Late("cash notice");
        }
        break;
      case kCashNoticeClosed:
        if (!CashNotice() && Click(LeftBarEntry("tbtn_mystu")))
          Next(kTip, "cash notice closed my_students clicked");
        else
          Late("cash notice to close");
        break;
      case kTip:
        if (AuditionTipFormEx* tip = Tip()) {
          if (Click(ShownButtonWithText(tip, QString::fromUtf8("我知道了"))))
            Next(kFirstPage, "trial tip closed");
        } else {
          Late("trial tip");
        }
        break;
      case kFirstPage:
        if (page && page->studentList()->count() == 20 &&
            page->CurrentWidget() == page->studentList()) {
          QScrollBar* bar = page->studentList()->scrollArea()->verticalScrollBar();
          if (bar->maximum() > 0) {
            Trace(CardsInPlace(page));
            if (!qEnvironmentVariableIsEmpty("KMV_CARDS_SHOT"))
              GetMainWindow()->grab().save(qEnvironmentVariable("KMV_CARDS_SHOT"));
            bar->setValue(bar->maximum());
            Next(kSecondPage, "students 20");
          }
        } else {
          Late("first page");
        }
        break;
      case kSecondPage:
        if (page->studentList()->count() == 40) {
          Search(QString::fromUtf8("林小雨"));
          Next(kSearchName, "students 40");
        } else {
          Late("second page");
        }
        break;
      case kSearchName: {
        const auto found = Tiles(page->searchList());
        if (page->CurrentWidget() == page->searchList() && found.size() == 1) {
          Next(kRemarkOpen, "search name found " + std::to_string(found[0]->info().id));
          ClickStudentsTab();
        } else {
          Late("search by name");
        }
        break;
      }
      case kRemarkOpen:
        if (StudentItemFormEx* tile = Tile(page->studentList(), kRemarkStudent)) {
          if (Click(Shown<QPushButton>(tile, "btn_modify_remark"))) Next(kRemarkDialog, "remark clicked");
        } else {
          Late("remark tile");
        }
        break;
      case kRemarkDialog: {
        ChangeRemark* dialog = GetMainWindow()->shadowForm()->findChild<ChangeRemark*>();
        if (dialog && dialog->isVisible()) {
          dialog->input()->setFocus();
          TypeText(dialog->input(), QString::fromUtf8("小棋迷"));
          Click(ShownButtonWithText(dialog, QString::fromUtf8("确定")));
          Next(kRemarkSent, "remark typed " + dialog->input()->text().toStdString());
        } else {
          Late("remark dialog");
        }
        break;
      }
      case kRemarkSent:
        // The reply closes the overlay and reloads the page; then the teacher reloads it again.
        if (!GetMainWindow()->shadowForm()->isVisible() &&
            NameShown(Tile(page->studentList(), kRemarkStudent)) == QString::fromUtf8("小棋迷")) {
          Next(kRemarkKept, "remark shown");
          ClickStudentsTab();
        } else {
          Late("remark reply");
        }
        break;
      case kRemarkKept: {
        StudentItemFormEx* tile = Tile(page->studentList(), kRemarkStudent);
        if (tile && page->studentList()->count() == 20) {
          Next(kSearchRemark, "remark after refresh " + NameShown(tile).toStdString());
          Search(QString::fromUtf8("棋迷"));
        } else {
          Late("refresh after remark");
        }
        break;
      }
      case kSearchRemark: {
        const auto found = Tiles(page->searchList());
        if (page->CurrentWidget() == page->searchList() && found.size() == 1) {
          Next(kCallTile, "search remark found " + std::to_string(found[0]->info().id));
          ClickStudentsTab();
        } else {
          Late("search by remark");
        }
        break;
      }
      case kCallTile:
        if (StudentItemFormEx* tile = Tile(page->studentList(), kCalledStudent)) {
          if (Click(Shown<QPushButton>(tile, "btn_start_call_type_401"))) Next(kCallTip, "call clicked");
        } else {
          // Further down the list: a notch a tick until its tile is in sight.
          if (page->studentList()->count() == 20) WheelDown(page->studentList()->scrollArea());
          Late("call tile");
        }
        break;
      case kCallTip:
        if (AuditionTipFormEx* tip = Tip()) {
          if (Click(ShownButtonWithText(tip, QString::fromUtf8("正常辅导"))))
            Next(kCallWindow, "normal lesson chosen");
        } else {
          Late("lesson kind tip");
        }
        break;
      case kCallWindow:
        if (QWidget* window = CallWindow()) {
          Next(kCallClosed, "call window open");
          Click(ShownButtonWithText(window, QString::fromUtf8("取消")));
        } else {
          Late("call window");
        }
        break;
      case kCallClosed:
        if (!CallWindow() && Click(LeftBarEntry("tbtn_message")))
          Next(kChats, "call window closed chats clicked");
        else
          Late("call window to close");
        break;
      case kChats:
        if (RightClickSession(kChatStudent)) Next(kStudentMenu, "student session right-clicked");
        else Late("student session");
        break;
      case kStudentMenu:
        if (ClickMenuEntry(QString::fromUtf8("查看学生详情"))) Next(kStudentPopup, "student detail chosen");
        else Late("student session menu");
        break;
      case kStudentPopup:
        if (PopupStudentForm* popup = StudentPopup()) {
          QPushButton* name = popup->card() ? popup->card()->findChild<QPushButton*>("btn_name") : nullptr;
          if (popup->card() && popup->card()->info().accId == kChatStudent && name &&
              !name->text().isEmpty()) {
            Next(kStudentPopupClosed, "student popup " + popup->card()->info().accId + " " +
                                          name->text().toStdString());
            screenshot_.SaveOnce("student popup");
            Click(Shown<QPushButton>(popup, "btn_close"));
          }
        } else {
          Late("student popup");
        }
        break;
      case kStudentPopupClosed:
        if (!StudentPopup() && Click(LeftBarEntry("tbtn_mystu")))
          Next(kGroupsTab, "student popup closed my_students clicked");
        else
          Late("student popup to close");
        break;
      case kGroupsTab:
        if (page && page->CurrentWidget() == page->studentList() &&
            Click(ShownButtonWithText(page, QString::fromUtf8("班课群")))) {
          Next(kGroupChat, "groups clicked");
        } else {
          Late("groups tab");
        }
        break;
      case kGroupChat: {
        AddressListTeamItemFormEx* group = nullptr;
        for (auto* row : page->teamList()->findChildren<AddressListTeamItemFormEx*>())
          if (row->isVisible() && row->GetTeamId() == kGroup) group = row;
        if (group && Click(Shown<QPushButton>(group, "btn_start_chat_type_401"))) {
          Next(kGroupMenu, "group message clicked");
        } else {
          std::string rows;
          for (auto* row : page->teamList()->findChildren<AddressListTeamItemFormEx*>())
            rows += " " + row->GetTeamId() + (row->isVisible() ? "" : "(hidden)");
          Late("group row:" + rows + (page->teamList()->isVisible() ? "" : " list hidden"));
        }
        break;
      }
      case kGroupMenu: {
        // The menu opens the course once the chat knows it, which the chat shows as the
        // course's dates above the messages: until then it only asks for it.
        MessageMainForm* chats = ChatPage();
        QLabel* dates = chats ? chats->findChild<QLabel*>("lb_class_time") : nullptr;
        if (dates && dates->isVisible() && !dates->text().isEmpty() && RightClickSession(kGroup) &&
            ClickMenuEntry(QString::fromUtf8("查看班课详情")))
          Next(kCourseDetail, "group course detail chosen");
        else
          Late("group session");
        break;
      }
      case kCourseDetail: {
        ClassCourseManagementEntranceForm* courses = CoursePage();
        if (courses && courses->isVisible() && courses->CurrentPage() == 1 &&
            courses->Detail()->CourseIdShown() == kGroupCourse &&
            Click(Shown<QPushButton>(courses->Detail(), "btn_get_in_class"))) {
          Next(kClassroom, "course detail " + std::to_string(kGroupCourse) + " enter clicked");
        } else {
          std::string state = "course detail of the group:";
          if (!courses || !courses->isVisible()) {
            state += " page hidden";
          } else {
            state += " page " + std::to_string(courses->CurrentPage()) + " course " +
                     std::to_string(courses->Detail()->CourseIdShown());
            auto* enter = courses->Detail()->findChild<QPushButton*>("btn_get_in_class");
            state += enter ? std::string(" enter ") + (enter->isVisible() ? "shown" : "hidden") +
                                 (enter->isEnabled() ? " enabled" : " disabled")
                           : " no enter";
          }
          Late(state);
        }
        break;
      }
      case kClassroom: {
        auto* room = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow());
        // Out again as a teacher leaves a room whose lesson never began: the top bar's close.
        if (room && room->isVisible() && Click(Shown<QPushButton>(room, "btn_close")))
          Next(kClassroomLeave, "classroom open close clicked");
        else
          Late("classroom");
        break;
      }
      case kClassroomLeave:
        if (AnswerMsgBox(QString::fromUtf8("确定要离开教室吗？"), QString::fromUtf8("确认")))
          Next(kClassroomClosed, "classroom leave confirmed");
        else
          Late("classroom leave question");
        break;
      case kClassroomClosed:
        if (!FindClassRoomWindow()) Next(kLogout, "classroom closed");
        else Late("classroom to close");
        break;
      case kLogout:
        logOut_.Tick();
        break;
      case kDone:
        break;
    }
  }

  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  Stage stage_ = kSignIn;
  screen_picture::Screenshot screenshot_;
  child_ui::LogOut logOut_{kStepBoundMs, [this] {
    Next(kDone, "");
    timer_->stop();
  }};
};

}  // namespace

int main(int argc, char** argv) {
  static StudentsRun run;
  return child_program::Run(argc, argv, [] { run.Start(); });
}
