// The classroom window's top bar, clicked as the teacher clicks it: the device check of
// the lesson's chat channel and the right bar's preview after it, and the board settings
// dialog whose switches reach the board; and the session hub's other channel events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "channel/channel_kind.h"
#include "channel/class_manager.h"
#include "channel/lesson_channel_holder.h"
#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "classroom/lesson_traffic.h"
#include "command/lesson_command_frame.h"
#include "common/global_setting.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/board_log_rules.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "login/login_user_info.h"
#include "records/ui/chess_setting_dialog.h"
#include "setting/device_detect_pop_form_ex.h"
#include "setting/main_device_setting_form_ex.h"
#include "tests/channel/fake_channels.h"
#include "tests/setting/recording_device_detect.h"
#include "ui/window_registry.h"
#include "classroom_window_access.h"
#include "classroom_windows.h"

namespace {

constexpr int kGo = 1047;
constexpr int kChess = 1048;
const char* const kOptionKeys[] = {kSettingChessMusic,     kSettingChessLayoutMark,
                                   kSettingChessCount,     kSettingChessLastMark,
                                   kSettingChessRangeTip,  kSettingChessLastTip};

// The window's protected state and steps, as the tests look at them.
using TopBarWindow = ClassRoomWindowTestAccess;

// A chat channel that notes the camera and preview calls the window makes on it.
class CameraChannel : public FakeChatChannel {
 public:
  CameraChannel(int32_t kind, std::shared_ptr<RecordingCalls> calls)
      : FakeChatChannel(kind, 0, calls), calls_(std::move(calls)) {}
  void CloseCamera() override { calls_->Add("CloseCamera"); }
  bool ShowLocalVideo(WId window) override {
    calls_->Add("ShowLocalVideo " + std::to_string(static_cast<unsigned long long>(window)));
    return true;
  }

 private:
  std::shared_ptr<RecordingCalls> calls_;
};

DeviceDetectPopFormEx* DevicePopup() {
  return static_cast<DeviceDetectPopFormEx*>(WindowRegistry::GetInstance()->GetWindow(
      L"DeviceDetectPopFormEx", L"DeviceDetectPopFormEx"));
}

class ClassroomTopBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallBoardLogRules();
    ChessCommandManager::InstallAsBoardLog();
  }

  void SetUp() override {
    LoginUserInfo* me = LoginUserInfo::GetInstance();
    me->userId = 4294967297LL;
    me->SetAccId("tea1s");
    for (const char* key : kOptionKeys) SetGlobalSettingValue(GetGlobalSetting(), key, "true");
    MainDeviceSettingFormEx::SetDetectFactoryForTesting(
        [this](int, int) { return new RecordingDeviceDetect(&deviceLog_); });
    LessonChannelHolder::GetInstance()->SetMakersForTesting(
        nullptr, [this](int32_t kind, int32_t) -> std::shared_ptr<BaseChatChannel> {
          if (kind != kChatChannelNim && kind != kChatChannelAgora) return nullptr;
          return std::make_shared<CameraChannel>(kind, calls_);
        });
  }

  void TearDown() override {
    CloseDeviceDetectPopForm();
    CloseClassroomWindows();
    LessonChannelHolder::GetInstance()->SetMakersForTesting(nullptr, nullptr);
    LessonChannelHolder::GetInstance()->CreateChatChannel(-1, 0);
    MainDeviceSettingFormEx::SetDetectFactoryForTesting(nullptr);
    CommandManager::GetInstance()->Reset();
    ChessCommandManager::GetInstance()->Clear();
    for (const char* key : kOptionKeys) SetGlobalSettingValue(GetGlobalSetting(), key, "true");
  }

  TopBarWindow* Open(int subject) {
    ClassroomInfo info;
    info.courseId = 6000000778LL;
    info.subjectId = subject;
    info.boardSize = 19;
    info.dataChannelName = "room_778";
    TopBarWindow* window = TopBarWindow::Of(OpenTestClassRoomWindow("room_778", info));
    EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window->Window()));
    return window;
  }

  static void Click(QWidget* parent, const char* name) {
    auto* button = parent->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  static ChessSettingDialog* VisibleSettings(TopBarWindow* window) {
    for (ChessSettingDialog* dialog : window->findChildren<ChessSettingDialog*>())
      if (dialog->isVisible()) return dialog;
    return nullptr;
  }

  // The camera and preview calls made on the chat channels.
  std::vector<std::string> Calls() const {
    std::vector<std::string> camera;
    for (const std::string& call : calls_->Get())
      if (call.rfind("CloseCamera", 0) == 0 || call.rfind("ShowLocalVideo", 0) == 0)
        camera.push_back(call);
    return camera;
  }

  std::shared_ptr<RecordingCalls> calls_ = std::make_shared<RecordingCalls>();
  std::vector<std::string> deviceLog_;
};

// A NIM chat channel (kind 0) is checked on the NIM engine (1), an Agora one on Agora (0);
// the check is the classroom's and closing it hands the camera back to the right bar.
TEST_F(ClassroomTopBarTest, DeviceCheckOfTheChatChannelGivesThePreviewBackWhenClosed) {
  const struct {
    int channelKind;
    int engine;
  } cases[] = {{kChatChannelNim, 1}, {kChatChannelAgora, 0}};
  TopBarWindow* window = Open(kGo);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channelKind);
    calls_ = std::make_shared<RecordingCalls>();
    LessonChannelHolder::GetInstance()->CreateChatChannel(c.channelKind, 0);
    Click(window->topBar, "btn_detect");
    DeviceDetectPopFormEx* popup = DevicePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->in_lesson(), 2);
    EXPECT_EQ(popup->engine_type(), c.engine);
    EXPECT_TRUE(Calls().empty());

    Click(popup, "btn_close_type_1");
    ASSERT_TRUE(QTest::qWaitFor([] { return DevicePopup() == nullptr; }, 5000));
    const std::string preview =
        "ShowLocalVideo " +
        std::to_string(static_cast<unsigned long long>(window->rightBar->GetCameraWinId()));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CloseCamera", preview}));
  }
}

TEST_F(ClassroomTopBarTest, DeviceCheckNeedsAChatChannelAndLeavesAClosingRoomAlone) {
  TopBarWindow* window = Open(kChess);
  LessonChannelHolder::GetInstance()->CreateChatChannel(-1, 0);
  Click(window->topBar, "btn_detect");
  EXPECT_EQ(DevicePopup(), nullptr) << "no channel, no check";

  LessonChannelHolder::GetInstance()->CreateChatChannel(0, 0);
  Click(window->topBar, "btn_detect");
  DeviceDetectPopFormEx* popup = DevicePopup();
  ASSERT_NE(popup, nullptr);
  // The room started closing while the check was open: the closing window's camera and
  // preview are left alone.
  ClassRoomWindow::s_classRoomClosing = true;
  Click(popup, "btn_close_type_1");
  ASSERT_TRUE(QTest::qWaitFor([] { return DevicePopup() == nullptr; }, 5000));
  EXPECT_TRUE(Calls().empty());
}

// The dialog is made once and kept; what the teacher ticks reaches the board at once, is
// stored, and the next classroom starts with it.
TEST_F(ClassroomTopBarTest, GoSettingsDialogIsKeptAndItsSwitchesReachTheBoard) {
  TopBarWindow* window = Open(kGo);
  ASSERT_NE(window->goBoard, nullptr);
  EXPECT_TRUE(window->goBoard->rulerVisible());
  Click(window->topBar, "btn_setting");
  ChessSettingDialog* dialog = VisibleSettings(window);
  ASSERT_NE(dialog, nullptr);
  // The classroom's Go kind: Go switches and the lesson's volumes.
  EXPECT_TRUE(dialog->showNumBox()->isVisible());
  EXPECT_FALSE(dialog->zouZiTipBox()->isVisible());
  EXPECT_TRUE(dialog->deviceFrame()->isVisible());
  EXPECT_TRUE(dialog->markRuleBox()->isChecked());

  QTest::mouseClick(dialog->markRuleBox(), Qt::LeftButton);
  EXPECT_FALSE(window->goBoard->rulerVisible());
  EXPECT_EQ(GetGlobalSettingValue(GetGlobalSetting(), kSettingChessLayoutMark), "false");

  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
  Click(window->topBar, "btn_setting");
  EXPECT_EQ(VisibleSettings(window), dialog);
  EXPECT_EQ(window->findChildren<ChessSettingDialog*>().size(), 1);
  EXPECT_FALSE(dialog->markRuleBox()->isChecked()) << "the same dialog, as it was left";
  // The settings signal with a point opens the same dialog; the point plays no part.
  dialog->hide();
  emit window->topBar->SignalShowSettingForm(QPoint(900, 30));
  EXPECT_EQ(VisibleSettings(window), dialog);
  EXPECT_EQ(window->findChildren<ChessSettingDialog*>().size(), 1);
  QTest::mouseClick(dialog->markRuleBox(), Qt::LeftButton);
  EXPECT_TRUE(window->goBoard->rulerVisible());
  QTest::mouseClick(dialog->markRuleBox(), Qt::LeftButton);
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  TearDown();
  SetGlobalSettingValue(GetGlobalSetting(), kSettingChessLayoutMark, "false");

  TopBarWindow* next = Open(kGo);
  ASSERT_NE(next->goBoard, nullptr);
  EXPECT_FALSE(next->goBoard->rulerVisible()) << "the stored switch, read at the layout";
}

TEST_F(ClassroomTopBarTest, ChessSettingsShowTheChessSwitchesAndMoveTheCoordinates) {
  TopBarWindow* window = Open(kChess);
  ASSERT_NE(window->chessBoard, nullptr);
  auto* coordinates = window->chessBoard->findChild<QWidget*>("coordinatex_2");
  ASSERT_NE(coordinates, nullptr);
  Click(window->topBar, "btn_setting");
  ChessSettingDialog* dialog = VisibleSettings(window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->showNumBox()->isVisible());
  EXPECT_TRUE(dialog->zouZiTipBox()->isVisible());
  EXPECT_TRUE(dialog->lastPointBox()->isVisible());
  EXPECT_TRUE(dialog->deviceFrame()->isVisible());

  const bool shownBefore = !coordinates->isHidden();
  QTest::mouseClick(dialog->markRuleBox(), Qt::LeftButton);
  EXPECT_TRUE(coordinates->isHidden());
  QTest::mouseClick(dialog->markRuleBox(), Qt::LeftButton);
  EXPECT_FALSE(coordinates->isHidden());
  EXPECT_TRUE(shownBefore);
  QTest::mouseClick(dialog->zouZiTipBox(), Qt::LeftButton);
  EXPECT_EQ(GetGlobalSettingValue(GetGlobalSetting(), kSettingChessRangeTip), "false");
}

// The tool bar starts on the Go pointer only in a Go lesson; a subject the window does not
// know gets no seat panel, no board, no flying pieces, and its settings touch no board.
TEST_F(ClassroomTopBarTest, EachSubjectStartsOnItsOwnToolAndAnUnknownOneHasNoBoardSet) {
  const struct {
    int subject;
    int tool;
  } cases[] = {{kGo, 1}, {kChess, ClassOnlineToolBarFormEx::kNoToolId},
               {1049, ClassOnlineToolBarFormEx::kNoToolId}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject);
    TopBarWindow* window = Open(c.subject);
    EXPECT_EQ(window->toolBar->last_chosen_id(), c.tool);
    const bool go = c.subject == kGo, chess = c.subject == kChess;
    EXPECT_EQ(window->goSeatPanel != nullptr, go);
    EXPECT_EQ(window->goMovingStone != nullptr, go);
    EXPECT_EQ(window->chessSeatPanel != nullptr, chess);
    EXPECT_EQ(window->chessDragPiece != nullptr, chess);
    Click(window->topBar, "btn_setting");
    ChessSettingDialog* dialog = VisibleSettings(window);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->markRuleBox(), Qt::LeftButton);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    TearDown();
  }
}

}  // namespace

// A signalling logout is reported as the classroom's (class type 1); data of a NIM session
// reaches the command store as the message of the IM account the session names, and is
// given back to the hub's inbound bound; the log-only events change nothing.
TEST_F(ClassroomTopBarTest, TheSessionHubsChannelEventsAreReportedOrParsed) {
  std::vector<std::string> events;
  ClassOnlineWindowServices reports;
  reports.report_event = [&events](const std::string& name, const std::string& properties) {
    events.push_back(name + " " + properties);
  };
  SetClassOnlineWindowServices(std::move(reports));
  TopBarWindow* window = Open(kGo);
  ClassManager* hub = ClassManager::GetInstance();
  emit hub->SignalAgoraSignallingLogout(7);
  emit hub->SignalAgoraSignallingChannelJoinFailed("room_778", 3);
  emit hub->SignalNimMemberNotifyCallback("s1", 0, "stu7", 1);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "ClientLogTeaAgoraDataDisconnect {\"class_type\":\"1\"}"}));

  for (const auto& student : {std::make_pair("stu7", 7), std::make_pair("stu8", 8)}) {
    ChatRoomMemberInfo m;
    m.account = student.first;
    m.userId = student.second;
    m.isOnline = true;
    ChatRoomModule::GetInstance()->AddOrReplaceMember(m.account, m, false);
  }
  std::vector<std::string> hands;
  QObject::connect(CommandManager::GetInstance(), &CommandManager::SignalStuHandsUpSpeak, window->Window(),
                   [&hands](std::string account, int up) {
                     hands.push_back(account + " " + std::to_string(up));
                   });
  auto handOf = [](const char* account) {
    return lesson_traffic::Payload({{62, {CommandArg::Text(account), CommandArg::Int(1)}}});
  };
  const size_t before = hub->GetInboundBytes();
  const size_t refused = CommandManager::GetInstance()->RefusedPeerCommands();
  // A student's own hand shows; a classmate's, or one from an account the room does not
  // know, is refused.
  emit hub->SignalNimRecDataCallback("s1", 0, "stu7", handOf("stu7"));
  emit hub->SignalNimRecDataCallback("s1", 0, "stu7", handOf("stu8"));
  emit hub->SignalNimRecDataCallback("s1", 0, "stu9", handOf("stu9"));
  EXPECT_EQ(hands, std::vector<std::string>{"stu7 1"});
  EXPECT_EQ(CommandManager::GetInstance()->RefusedPeerCommands(), refused + 2);
  EXPECT_LE(hub->GetInboundBytes(), before);
  EXPECT_TRUE(window->isVisible());
  ChatRoomModule::GetInstance()->ClearMembers();
  SetClassOnlineWindowServices({});
}
