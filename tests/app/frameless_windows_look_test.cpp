// Frameless windows with see-through parts, with and without a compositing manager, and
// the close controls of the frameless dialogs against their title strips, and the board
// settings card's sides.
//
// Every source file that makes a window translucent is listed here: a window built here
// whose look is checked with compositing on and off, a window whose look test lives with
// its folder's tests, or a child widget (drawn inside its window, never a window of its
// own). A file that is none of these fails the listing test, so a new window cannot skip
// the one fallback nor its look test.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command/chess_cmd_info_vector.h"
#include "app/crash_form_ex.h"
#include "app/main_top_bar_form_ex.h"
#include "call/call_header.h"
#include "call/missed_call_form.h"
#include "class_course/classcourse_about_form_ex.h"
#include "class_course/classcourse_balance_form.h"
#include "im/ui/add_members_form_ex.h"
#include "lesson/forms/change_price_form.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_msg_box_muteable_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "login/forget_pwd_form_ex.h"
#include "login/login_form_ex.h"
#include "login/pwd_modify_succ_form_ex.h"
#include "login/update_form_ex.h"
#include "login/verify_code_widget.h"
#include "my_student/audition_tip_form_ex.h"
#include "my_student/change_remark.h"
#include "setting/service_protocol_form_ex.h"
#include "ui/msg_box.h"
#include "account/account_balance_info_form_ex.h"
#include "class_course/qr_code_form_ex.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "homepage/bill_form_ex.h"
#include "homepage/evaluate_form_ex.h"
#include "my_student/popup_student_form.h"
#include "courseware/image_tools/image_view_form.h"
#include "im/ui/capture_screen.h"
#include "im/ui/emoji_form.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/ui/cancel_confirm_form.h"
#include "manual/ui/chess_manual_create_file_form_ex.h"
#include "manual/ui/chess_manual_create_form_ex.h"
#include "manual/ui/chess_manual_delete_file_form_ex.h"
#include "manual/ui/chess_manual_select_move_form_ex.h"
#include "manual/ui/chess_manual_load_form_ex.h"
#include "manual/ui/import_game_record.h"
#include "manual/ui/leading_in_form.h"
#include "manual/ui/load_failed_form.h"
#include "manual/ui/select_athletics_dialog.h"
#include "records/ui/board_record_windows.h"
#include "records/ui/chess_setting_dialog.h"
#include "records/ui/create_chess_board_dialog.h"
#include "records/ui/select_confirm_form.h"
#include "records/ui/select_history_dialog.h"
#include "setting/device_detect_pop_form_ex.h"
#include "sdk/webview/q_cef_view.h"
#include "setting/feedback_form_ex.h"
#include "ui/s_toast.h"
#include "support/wait_for.h"
#include "support/window_shape_check.h"
#include "ui/resource_init.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"

namespace {

// Deletes the top-level widgets a test made, and only those (the application's own, such
// as the toast, stay).
class NewWindowsSweeper {
 public:
  NewWindowsSweeper() {
    for (QWidget* w : QApplication::topLevelWidgets()) before_.insert(w);
  }
  ~NewWindowsSweeper() {
    // Later, not now: a window deletes the shadow window it owns itself.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!before_.count(w)) w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  std::set<QWidget*> before_;
};

// ---- the windows ---------------------------------------------------------------------

// A shown top-level window of one kind; the test owns it.
struct WindowCase {
  const char* name;
  // The source file that makes the window translucent, from the source root.
  const char* file;
  std::function<QWidget*()> make;
  // The visible card of the window (the window itself when it has no margins).
  std::function<QWidget*(QWidget*)> card;
  bool rounded;
};

QWidget* Shown(QWidget* window) {
  window->show();
  return window;
}

// The only shown top-level window of a class (the show functions keep theirs).
QWidget* ShownWindowOfClass(const char* className) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && QString::fromLatin1(w->metaObject()->className()) == className) return w;
  return nullptr;
}

QWidget* Itself(QWidget* window) { return window; }

std::function<QWidget*(QWidget*)> ChildNamed(const char* name) {
  return [name](QWidget* window) {
    // The card is the window's own frame, not one of a page inside it of the same name.
    QWidget* direct = window->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    return direct ? direct : window->findChild<QWidget*>(QLatin1String(name));
  };
}

QDialog* Modeless(QDialog* dialog) {
  dialog->setModal(false);
  return dialog;
}

const WindowCase kWindows[] = {
    {"BoardSettings", "src/records/ui/chess_setting_dialog.cpp",
     [] { return Shown(Modeless(new ChessSettingDialog(1, SettingInfo(), nullptr, nullptr))); },
     Itself, true},
    {"HistoryConfirmation", "src/records/ui/select_confirm_form.cpp",
     [] { return Shown(Modeless(new SelectConfirmForm(nullptr, nullptr))); }, ChildNamed("wid_1"),
     true},
    {"History", "src/records/ui/select_history_dialog.cpp",
     [] {
       SelectHistoryDialog::SetHistoryReaderForTesting([](std::vector<HistoryBoardEntry>*) {});
       return Shown(Modeless(new SelectHistoryDialog(nullptr, nullptr, nullptr)));
     },
     Itself, true},
    {"NewBoard", "src/records/ui/create_chess_board_dialog.cpp",
     [] {
       CreateChessBoardDialog::SetBoardNameReaderForTesting([](std::vector<BoardNameEntry>*) {});
       return Shown(Modeless(new CreateChessBoardDialog(1, CreateResult(), false, nullptr, nullptr)));
     },
     Itself, true},
    {"GoRecord", "src/records/ui/board_record_windows.cpp",
     [] {
       ShowGoBoardRecordWindow({}, -1, -1);
       return ShownWindowOfClass("GoBoardRecordWindow");
     },
     Itself, false},
    {"ChessRecord", "src/records/ui/board_record_windows.cpp",
     [] {
       ShowChessBoardRecordWindow(ChessCmdInfoVector(), -1, -1);
       return ShownWindowOfClass("ChessBoardRecordWindow");
     },
     Itself, false},
    {"ManualPlayers", "src/manual/ui/select_athletics_dialog.cpp",
     [] { return Shown(Modeless(new SelectAthleticsDialog(true, nullptr, nullptr))); },
     ChildNamed("fr_22"), true},
    {"ManualLoad", "src/manual/ui/chess_manual_load_form_ex.cpp",
     [] {
       auto* dialog = new ChessManualLoadFormEx(true, nullptr, nullptr);
       dialog->setWindowModality(Qt::NonModal);
       return Shown(dialog);
     },
     ChildNamed("fr_22"), true},
    {"PictureViewer", "src/courseware/image_tools/image_view_form.cpp",
     [] {
       auto* viewer = new ImageViewForm(nullptr);
       viewer->InitWindow();
       return Shown(viewer);
     },
     ChildNamed("frame"), true},
    {"Feedback", "src/setting/feedback_form_ex.cpp", [] { return static_cast<QWidget*>(ShowFeedbackForm()); },
     ChildNamed("frame_main"), true},
    {"DeviceCheck", "src/setting/device_detect_pop_form_ex.cpp",
     [] {
       ShowDeviceDetectPopForm(0, 0, nullptr, nullptr);
       return ShownWindowOfClass("DeviceDetectPopFormEx");
     },
     ChildNamed("fr_10"), true},
    {"EmojiPanel", "src/im/ui/emoji_form.cpp", [] { return Shown(new EmojiForm); },
     ChildNamed("wid_emoji"), true},
    {"CaptureToolBar", "src/im/ui/capture_screen.cpp", [] { return Shown(new CaptureIconsForm); },
     ChildNamed("wid_capture_bar"), true},
    {"Bill", "src/homepage/bill_form_ex.cpp",
     [] {
       BillFormEx::ShowBill(12.5, 2.5, 15);
       return ShownWindowOfClass("BillFormEx");
     },
     ChildNamed("BillForm"), true},
    {"LessonEvaluation", "src/homepage/evaluate_form_ex.cpp",
     [] {
       LargeEvaluateFormEx::ShowForLesson(AppraiseFormInfo());
       return ShownWindowOfClass("LargeEvaluateFormEx");
     },
     ChildNamed("EvaluateForm"), true},
    {"CashUnavailable", "src/account/account_balance_info_form_ex.cpp",
     [] { return static_cast<QWidget*>(ShowGetCashUnavailableWindow(L"look")); }, ChildNamed("wid_card"),
     false},
    {"ShareCode", "src/class_course/qr_code_form_ex.cpp",
     [] {
       auto* popup = new QRCodeFormEx(nullptr);
       popup->SetShareUrl("https://example.com/share/1");
       return Shown(popup);
     },
     ChildNamed("fr_main"), true},
    {"StudentDetails", "src/my_student/popup_student_form.cpp",
     [] {
       ShowPopupStudentWindow(PeerInfo());
       return ShownWindowOfClass("PopupStudentForm");
     },
     ChildNamed("frame"), false},
    {"StudentSelection", "src/classroom/panels/classroom_stu_select_form_ex.cpp",
     [] { return Shown(new ClassroomStuSelectFormEx(0)); }, ChildNamed("fr_17"), true},
};

// Windows through the fallback whose look tests stand with their folders' tests.
const char* const kWindowsTestedElsewhere[][2] = {
    {"src/ui/msg_box.cpp", "WindowCompositingTest.MessageBoxIsTranslucentOrCutToItsCard"},
    {"src/ui/s_toast.cpp", "WindowCompositingTest.ToastIsTranslucentOrCutToItsPanel"},
    {"src/ui/shadow_box.cpp", "WindowCompositingTest.ShadowBoxIsTranslucentOrAThinOutline"},
    {"src/ui/u_popup_window.cpp",
     "WindowCompositingTest.SearchPopupIsTranslucentOrCutToItsCardAndArrow"},
    {"src/ui/my_menu.cpp", "WindowCompositingTest.MenuIsTranslucentOrCutToItsCard"},
    {"src/app/popup_main_form.cpp",
     "ShellWindowsLookTest.UserPopupIsTranslucentOrCutToItsCardAndArrow"},
    {"src/app/crash_form_ex.cpp", "ShellWindowsLookTest.CrashWindowIsTranslucentOrCutToItsCard"},
    {"src/game/target_chess_to_promote_dialog.cpp",
     "PromoteDialogLookTest.ChooserIsTranslucentOrCutToItsCard"},
    {"src/call/call_window.cpp",
     "CallWindowTest.CardWindowsShowNoBlackMarginsWithOrWithoutCompositing"},
    {"src/call/missed_call_form.cpp",
     "CallWindowTest.CardWindowsShowNoBlackMarginsWithOrWithoutCompositing"},
    {"src/login/large_login_form_ex.cpp", "LoginWindowTest.WindowIsTranslucentOrCutToItsPicture"},
    {"src/login/update_form_ex.cpp", "UpdateFormExTest.WindowIsTranslucentOrCutToItsPage"},
};

// Child widgets that skip their background: they are drawn inside their window.
const char* const kTranslucentChildren[] = {
    "src/ui/custom_menu_item.cpp",                  // a row of the menu
    "src/game/base_mark_form.cpp",                  // the mark layer over a board
    "src/app/main_shadow_form_ex.cpp",              // the main window's dimming layer
    "src/manual/ui/main_chess_manual_form.cpp",     // the library page
    "src/manual/ui/folder_pop_up_form.cpp",         // the library page's new-item menu
    "src/manual/ui/base_file_form.cpp",             // a tile of the library page
    "src/call/call_header.cpp",                     // the call window's head picture
    "src/lesson/class_online_agora_out_toast.cpp",  // the lesson's reconnection notice
    "src/courseware/whiteboard/paint_image.cpp",    // a picture page of the whiteboard
    "src/courseware/image_tools/image_view_tool_box.cpp",  // the viewer's tool strip
    "src/class_course/class_course_cards.cpp",             // a course card of its page
    "src/class_course/create/classcourse_dialog_msg_form_ex.cpp",  // a notice in the overlay
    "src/account/account_balance_info_form_ex.cpp",        // the balance card of the account page
    "src/my_student/change_remark.cpp",                    // the remark dialog in the overlay
    "src/homepage/evaluate_form_ex.cpp",                   // the star bar of an evaluation
    "src/class_course/class_course_detail_frame.cpp",      // the class-course detail page
    "src/class_course/class_detail_left_frame.cpp",        // its left frame
    "src/class_course/class_detail_right_frame.cpp",       // its right frame
    "src/class_course/course_detail_lessons.cpp",          // its description and lesson list
    "src/class_course/class_course_detail_style.cpp",      // its popups, shown in the overlay
    "src/class_course/classcourse_about_form_ex.cpp",      // the questions, shown in the overlay
};

class FramelessWindowsLookTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    InitUiResources();
    const bool composited = GetParam();
    SetWindowCompositingCheckForTesting([composited] { return composited; });
  }
  void TearDown() override {
    sweeper_.reset();
    SetWindowCompositingCheckForTesting(nullptr);
  }
  std::unique_ptr<NewWindowsSweeper> sweeper_ = std::make_unique<NewWindowsSweeper>();
};

TEST_P(FramelessWindowsLookTest, EveryWindowIsTranslucentOrCutToItsCard) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    QWidget* window = c.make();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isWindow());
    ASSERT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    QCoreApplication::processEvents();
    testenv::ExpectCardWindow(window, c.card(window), GetParam(), c.rounded);
    window->close();
  }
}

INSTANTIATE_TEST_SUITE_P(Compositing, FramelessWindowsLookTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "on" : "off"; });

// Every source file of the program with its text, by its path from the source root.
std::vector<std::pair<std::string, QString>> ProgramSources() {
  std::vector<std::pair<std::string, QString>> sources;
  const QDir root(QStringLiteral(KMV_SOURCE_DIR));
  QDirIterator it(root.filePath(QStringLiteral("src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile source(path);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << path.toStdString();
    sources.emplace_back(root.relativeFilePath(path).toStdString(), QString::fromUtf8(source.readAll()));
  }
  EXPECT_FALSE(sources.empty());
  return sources;
}

// Every file that makes something translucent is one of the three kinds above.
TEST(FramelessWindowsListTest, EveryTranslucentWindowIsListed) {
  std::set<std::string> windows, elsewhere, children;
  for (const WindowCase& c : kWindows) windows.insert(c.file);
  for (const auto& entry : kWindowsTestedElsewhere) elsewhere.insert(entry[0]);
  for (const char* file : kTranslucentChildren) children.insert(file);

  const QRegularExpression fallback(QStringLiteral("MakeTranslucent(Card)?Window\\("));
  std::set<std::string> seen;
  for (const auto& [file, text] : ProgramSources()) {
    if (file.rfind("src/ui/window_compositing.", 0) == 0) continue;
    const bool direct = text.contains(QStringLiteral("WA_TranslucentBackground"));
    const bool through = text.contains(fallback);
    if (!direct && !through) continue;
    seen.insert(file);
    if (direct) {
      EXPECT_TRUE(children.count(file))
          << file << " makes a widget translucent itself: a window must take MakeTranslucentWindow "
                     "(and a case here), a child widget belongs in the list of children";
    }
    if (through) {
      EXPECT_TRUE(windows.count(file) || elsewhere.count(file))
          << file << " makes a translucent window without a look test listed here";
    }
  }
  // Nothing listed that is gone.
  for (const auto* list : {&windows, &elsewhere, &children})
    for (const std::string& file : *list) EXPECT_TRUE(seen.count(file)) << file << " is listed but makes nothing translucent";
}

// ---- the close controls --------------------------------------------------------------

// WCAG relative luminance and contrast.
double Luminance(const QColor& c) {
  auto channel = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct CloseCase {
  const char* name;
  // The source file that makes the close control, from the source root.
  const char* file;
  std::function<QWidget*()> make;  // shown; the test owns it
};

ClassOnlineMsgBoxMuteableInfo MuteableNotice() {
  ClassOnlineMsgBoxMuteableInfo info;
  info.title = L"提示";
  info.line_1 = L"学生已断开连接";
  info.left_button_name = "确定";
  return info;
}

// Every window and dialog with a close control the program can open.
const CloseCase kCloseControls[] = {
    {"ManualImport", "src/manual/ui/manual_dialog_parts.cpp",
     [] { return Shown(new LeadingInForm(0, 4)); }},
    {"ManualFailedFiles", "src/manual/ui/manual_dialog_parts.cpp",
     [] {
       ImportRecordMap records;
       records[L"坏棋谱"] = {{L"第一局", false, L"格式错误"}};
       records[L"残局集"] = {{L"残局一", true, L""}, {L"残局二", false, L""}};
       return Shown(new LoadFailedForm(records, nullptr));
     }},
    {"ManualLoad", "src/manual/ui/chess_manual_load_form_ex.cpp",
     [] {
       auto* dialog = new ChessManualLoadFormEx(true, nullptr, nullptr);
       dialog->setWindowModality(Qt::NonModal);
       return Shown(dialog);
     }},
    {"ManualEditor", "src/manual/ui/chess_manual_create_form_ex.cpp",
     [] { return Shown(new ChessManualCreateFormEx(L"新棋谱", std::string(), nullptr)); }},
    {"NewBoard", "src/records/ui/create_chess_board_dialog.cpp",
     [] {
       CreateChessBoardDialog::SetBoardNameReaderForTesting([](std::vector<BoardNameEntry>*) {});
       return Shown(Modeless(new CreateChessBoardDialog(1, CreateResult(), false, nullptr, nullptr)));
     }},
    {"History", "src/records/ui/select_history_dialog.cpp",
     [] {
       SelectHistoryDialog::SetHistoryReaderForTesting([](std::vector<HistoryBoardEntry>*) {});
       return Shown(Modeless(new SelectHistoryDialog(nullptr, nullptr, nullptr)));
     }},
    {"BoardSettings", "src/records/ui/chess_setting_dialog.cpp",
     [] { return Shown(Modeless(new ChessSettingDialog(1, SettingInfo(), nullptr, nullptr))); }},
    {"GoRecord", "src/records/ui/record_form_layouts.cpp",
     [] {
       ShowGoBoardRecordWindow({}, -1, -1);
       return ShownWindowOfClass("GoBoardRecordWindow");
     }},
    {"DeviceCheck", "src/setting/device_detect_pop_form_ex.cpp",
     [] {
       ShowDeviceDetectPopForm(0, 0, nullptr, nullptr);
       return ShownWindowOfClass("DeviceDetectPopFormEx");
     }},
    {"ServiceAgreement", "src/setting/service_protocol_form_ex.cpp",
     [] {
       auto* window = new ServiceProtocolFormEx(QString(), QString(), true);
       window->InitWindow();
       return Shown(window);
     }},
    {"CashUnavailable", "src/account/account_balance_info_form_ex.cpp",
     [] { return static_cast<QWidget*>(ShowGetCashUnavailableWindow(L"look")); }},
    {"Crash", "src/app/crash_form_ex.cpp",
     [] {
       auto* window = new CrashFormEx(QStringLiteral("11"), L"", L"0");
       window->InitWindow();
       return Shown(window);
     }},
    {"MainTopBar", "src/app/main_top_bar_form_ex.cpp", [] { return Shown(new MainTopBarFormEx); }},
    {"MissedCall", "src/call/missed_call_form.cpp",
     [] {
       ShowMissedCallsForm(PeerCallBasicInfo(), 0);
       return ShownWindowOfClass("MissedCallsFormEx");
     }},
    {"CallHead", "src/call/call_header.cpp",
     [] { return Shown(new CallGifHeadFormEx("学生", std::string(), false, 0)); }},
    {"ClassCourseIncome", "src/class_course/class_course_detail_style.cpp",
     [] { return Shown(new ClasscourseBalanceFormEx(880001, nullptr)); }},
    {"ClassCourseQuestions", "src/class_course/classcourse_about_form_ex.cpp",
     [] { return Shown(new ClasscourseAboutFormEx(nullptr)); }},
    {"PictureViewer", "src/courseware/image_tools/image_view_form.cpp",
     [] {
       auto* viewer = new ImageViewForm(nullptr);
       viewer->InitWindow();
       return Shown(viewer);
     }},
    {"Bill", "src/homepage/bill_form_ex.cpp",
     [] {
       BillFormEx::ShowBill(12.5, 2.5, 15);
       return ShownWindowOfClass("BillFormEx");
     }},
    {"AddMembers", "src/im/ui/add_members_form_ex.cpp", [] { return Shown(new AddMembersFormEx); }},
    {"PriceChange", "src/lesson/forms/change_price_form.cpp",
     [] { return static_cast<QWidget*>(ShowChangePriceForm(1, 100.0, nullptr, nullptr)); }},
    {"LessonNotice", "src/lesson/forms/class_online_msg_box.cpp",
     [] { return Shown(new ClassOnlineMsgBox(nullptr)); }},
    {"LessonMuteableNotice", "src/lesson/forms/class_online_msg_box_muteable_form_ex.cpp",
     [] { return Shown(new ClassOnlineMsgBoxMuteableFormEx(MuteableNotice(), nullptr)); }},
    {"LessonTopBar", "src/lesson/forms/class_online_topbar_form_ex.cpp",
     [] { return Shown(new ClassOnlineTopbarFormEx(0)); }},
    {"Login", "src/login/login_form_ex.cpp", [] { return Shown(new LoginFormEx); }},
    {"ForgottenPassword", "src/login/forget_pwd_form_ex.cpp", [] { return Shown(new ForgetPwdFormEx); }},
    {"PasswordChanged", "src/login/pwd_modify_succ_form_ex.cpp",
     [] { return Shown(new PwdModifySuccFormEx); }},
    {"Update", "src/login/update_form_ex.cpp",
     [] {
       auto* window = new UpdateFormEx(UpdateInfo(), nullptr);
       window->InitWindow();
       return Shown(window);
     }},
    {"Captcha", "src/login/verify_code_widget.cpp",
     [] { return Shown(new VerifyCodeWidget("https://example.com/captcha", nullptr)); }},
    {"AuditionTip", "src/my_student/audition_tip_form_ex.cpp",
     [] { return Shown(new AuditionTipFormEx([](bool) {}, [] {}, false, 30, nullptr)); }},
    {"Remark", "src/my_student/change_remark.cpp", [] { return Shown(new ChangeRemark(1)); }},
    {"StudentDetails", "src/my_student/popup_student_form.cpp",
     [] {
       ShowPopupStudentWindow(PeerInfo());
       return ShownWindowOfClass("PopupStudentForm");
     }},
    {"MessageBox", "src/ui/msg_box.cpp",
     [] {
       auto* box = new MsgBox(nullptr);
       box->setModal(false);
       return Shown(box);
     }},
};

// Files whose close control is made for the windows of the cases above.
const char* const kCloseControlsMadeForOthers[][2] = {
    {"src/records/ui/dialog_parts.cpp", "NewBoard"},
    {"src/manual/ui/manual_dialog_parts.h", "ManualImport"},
};

// The program's own style sheet over the whole application, as start-up sets it.
bool ApplyProgramStyleSheet() {
  QFile sheet(QString::fromLatin1(kDefaultStyleSheet));
  if (!sheet.open(QIODevice::ReadOnly)) return false;
  qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  return true;
}

// A web page that shows nothing.
class BlankPage : public QCefView {
 public:
  BlankPage(const QString& url, QWidget* parent) : QCefView(url, parent) {}
};

class CloseControlLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitUiResources();
    ASSERT_TRUE(ApplyProgramStyleSheet());
    // The windows with a web page get a blank one: no browser is needed here, and in the
    // program a window always gets a page (one that says when the browser is missing).
    QCefView::SetFactoryForTesting(
        [](const QString& url, QWidget* parent) -> QCefView* { return new BlankPage(url, parent); });
  }
  void TearDown() override {
    sweeper_.reset();
    QCefView::SetFactoryForTesting(nullptr);
    qApp->setStyleSheet(QString());
  }
  // The toast is one window for the whole process (a window may show one): made before the
  // sweeper looks, so that it is not swept away under its owner.
  SToast* toast_ = SToast::Instance();
  std::unique_ptr<NewWindowsSweeper> sweeper_ = std::make_unique<NewWindowsSweeper>();
};

// The close cross must stand out from the strip it sits on: at least 3:1, as any control.
// Every visible close control of the window is checked.
TEST_F(CloseControlLookTest, EveryDialogsCloseControlStandsOutFromItsStrip) {
  for (const CloseCase& c : kCloseControls) {
    SCOPED_TRACE(c.name);
    QWidget* dialog = c.make();
    ASSERT_NE(dialog, nullptr);
    QCoreApplication::processEvents();
    std::vector<QAbstractButton*> closes;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
      if (button->objectName().startsWith(QLatin1String("btn_close")) && button->isVisible())
        closes.push_back(button);
    ASSERT_FALSE(closes.empty()) << "no visible close control";
    const QImage shot = dialog->grab().toImage();
    for (QAbstractButton* close : closes) {
      SCOPED_TRACE(close->objectName().toStdString());
      ASSERT_FALSE(close->size().isEmpty());
      const QRect button(close->mapTo(dialog, QPoint(0, 0)), close->size());
      // The strip just left of the button, on the button's middle line.
      const QColor strip = shot.pixelColor(std::max(0, button.left() - 4), button.center().y());
      EXPECT_EQ(strip.alpha(), 255);
      double best = 1.0;
      int drawn = 0;
      for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x) {
          const double contrast = Contrast(shot.pixelColor(x, y), strip);
          best = std::max(best, contrast);
          if (contrast >= 3.0) ++drawn;
        }
      EXPECT_GE(best, 3.0) << "strip " << strip.name().toStdString();
      // A cross, not a speck.
      EXPECT_GE(drawn, 8);
    }
    dialog->close();
  }
}

// The windows above that are not boxes: bars and pages of bigger windows, whose close
// control ends the program, a call or a lesson, a panel the program never opens, and the
// picture viewer, whose Escape leaves its full screen and does nothing more.
const std::set<std::string> kNotBoxes = {"MainTopBar", "CallHead", "LessonTopBar", "Login",
                                         "ForgottenPassword", "PasswordChanged", "AddMembers",
                                         "PictureViewer"};

// The boxes that their cancel button closes, having no close control of their own.
struct CancelCase {
  const char* name;
  std::function<QWidget*()> make;  // shown; the test owns it
  std::function<QAbstractButton*(QWidget*)> cancel;
};
const CancelCase kCancelledBoxes[] = {
    {"NewManual",
     [] { return Shown(new ChessManualCreateFileFormEx(0, kChessCreateManual, nullptr)); },
     [](QWidget* w) { return static_cast<ChessManualCreateFileFormEx*>(w)->cancelButton(); }},
    {"DeleteManuals",
     [] { return Shown(new ChessManualDeleteFileFormEx({1}, nullptr)); },
     [](QWidget* w) { return static_cast<ChessManualDeleteFileFormEx*>(w)->cancelButton(); }},
    {"MoveManuals",
     [] { return Shown(new ChessManualSelectMoveFormEx({1}, nullptr)); },
     [](QWidget* w) { return static_cast<ChessManualSelectMoveFormEx*>(w)->cancelButton(); }},
    {"StopImport", [] { return Shown(new CancelConfirmForm(nullptr)); },
     [](QWidget* w) { return static_cast<CancelConfirmForm*>(w)->CancelButton(); }},
};

// Escape, wherever the focus is in the box's window: the box goes, or its close control
// takes the click (the path by which the box closes, which may ask first).
void ExpectEscapeCloses(QWidget* box, const std::vector<QAbstractButton*>& closes) {
  QPointer<QWidget> guard(box);
  QWidget* window = box->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ASSERT_WAIT_TRUE(QApplication::activeWindow() == window, 5000);
  std::vector<std::unique_ptr<QSignalSpy>> clicks;
  for (QAbstractButton* close : closes)
    clicks.push_back(std::make_unique<QSignalSpy>(close, &QAbstractButton::clicked));
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Escape);
  QCoreApplication::processEvents();
  const bool clicked = std::any_of(clicks.begin(), clicks.end(),
                                   [](const std::unique_ptr<QSignalSpy>& spy) {
                                     return spy->isValid() && spy->count() > 0;
                                   });
  EXPECT_TRUE(clicked || guard.isNull() || !guard->isVisible())
      << "Escape neither closed the box nor clicked its close control";
}

// Every box of the program's own that a close control closes closes on Escape too, as
// Qt's dialogs do.
TEST_F(CloseControlLookTest, EveryBoxClosesOnEscape) {
  for (const CloseCase& c : kCloseControls) {
    if (kNotBoxes.count(c.name)) continue;
    SCOPED_TRACE(c.name);
    QWidget* dialog = c.make();
    ASSERT_NE(dialog, nullptr);
    QPointer<QWidget> guard(dialog);
    std::vector<QAbstractButton*> closes;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
      if (button->objectName().startsWith(QLatin1String("btn_close")) && button->isVisible())
        closes.push_back(button);
    ExpectEscapeCloses(dialog, closes);
    if (guard) guard->close();
  }
  for (const CancelCase& c : kCancelledBoxes) {
    SCOPED_TRACE(c.name);
    QWidget* box = c.make();
    ASSERT_NE(box, nullptr);
    QPointer<QWidget> guard(box);
    ExpectEscapeCloses(box, {c.cancel(box)});
    if (guard) guard->close();
  }
}

// Every source file that names a close control is a case above, or makes the control
// for one: a new window with a close control cannot skip the check.
TEST(CloseControlListTest, EveryCloseControlIsChecked) {
  std::set<std::string> listed;
  for (const CloseCase& c : kCloseControls) listed.insert(c.file);
  for (const auto& entry : kCloseControlsMadeForOthers) listed.insert(entry[0]);
  const QRegularExpression name(QStringLiteral("\"btn_close[a-z0-9_]*\""));
  std::set<std::string> seen;
  for (const auto& [file, text] : ProgramSources()) {
    if (!text.contains(name)) continue;
    seen.insert(file);
    EXPECT_TRUE(listed.count(file)) << file << " makes a close control no look test checks";
  }
  for (const std::string& file : listed) EXPECT_TRUE(seen.count(file)) << file << " is listed but names no close control";
}

// ---- the board settings card -----------------------------------------------------------

// The board settings dialog's card, below its title strip, is one white sheet down to its
// rounded bottom corners: no line where one of its frames meets the next, and no notch
// cut into its sides where a frame that does not end the card rounds its corners. Every
// kind: one board or the other, with or without the classroom's volumes below the options.
class BoardSettingsLookTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    InitUiResources();
    SetWindowCompositingCheckForTesting([] { return true; });
    ASSERT_TRUE(ApplyProgramStyleSheet());
  }
  void TearDown() override {
    sweeper_.reset();
    qApp->setStyleSheet(QString());
    SetWindowCompositingCheckForTesting(nullptr);
  }
  std::unique_ptr<NewWindowsSweeper> sweeper_ = std::make_unique<NewWindowsSweeper>();
};

TEST_P(BoardSettingsLookTest, CardSidesAreWholeAndUnbroken) {
  auto* dialog = Modeless(new ChessSettingDialog(GetParam(), SettingInfo(), nullptr, nullptr));
  Shown(dialog);
  QCoreApplication::processEvents();
  const QImage shot = dialog->grab().toImage();
  constexpr int kRadius = 4, kTitle = 50, kEdge = 4;
  ASSERT_GT(shot.height(), kTitle + 2 * kRadius);
  // The four outermost columns on each side, from below the title strip's divider to just
  // above the bottom corners' curve.
  std::vector<int> columns;
  for (int i = 0; i < kEdge; ++i) {
    columns.push_back(i);
    columns.push_back(shot.width() - 1 - i);
  }
  int wrong = 0;
  for (int y = kTitle; y < shot.height() - kRadius; ++y) {
    for (int x : columns) {
      const QColor pixel = shot.pixelColor(x, y);
      if (pixel == QColor(Qt::white)) continue;
      if (++wrong <= 4)
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << pixel.name(QColor::HexArgb).toStdString()
                      << ", not the card's white";
    }
  }
  EXPECT_EQ(wrong, 0);
  // The bottom corners stay rounded: the very corner pixels are see-through.
  EXPECT_EQ(shot.pixelColor(0, shot.height() - 1).alpha(), 0);
  EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1).alpha(), 0);
}

std::string BoardSettingsKindName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Chess", "Go", "ChessClassroom", "GoClassroom"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Kinds, BoardSettingsLookTest, ::testing::Values(0, 1, 2, 3),
                         BoardSettingsKindName);

}  // namespace
