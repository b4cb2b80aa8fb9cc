/*
 * Tests the lesson's video forms in two groups. VideoBarTest makes the channel holder hand out a
 * RecordingChatChannel, so sliders and camera buttons can be checked by the ordered calls they
 * cause, and it also checks the sizes in the right-hand bar. CameraPainterTest puts I420 frames
 * into the shared frame cache and calls the paint slots itself, reading the result from the
 * labels' pixmaps. Its clock is moved by hand, so a stream's silence can be tested without
 * waiting.
 */
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/time.h"
#include "channel/lesson_channel_holder.h"
#include "lesson/forms/class_online_extra_info_form_ex.h"
#include "lesson/forms/class_online_headbar_form_ex.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"
#include "lesson/forms/class_online_vedio_form_ex.h"
#include "lesson/forms/custom_camera_form_ex.h"
#include "nim/manager/vchat_manager.h"

namespace {

// Records the calls the video form makes of the lesson's chat channel.
class RecordingChatChannel : public BaseChatChannel {
 public:
  RecordingChatChannel() : BaseChatChannel(1) {}
  // Only volume changes, CloseCamera and ShowLocalVideo are written here. The other overrides are
  // silent stubs, so an exact comparison of this list says nothing about them.
  std::vector<std::string> calls;
  WId shown_window = 0;

  bool JoinChannel(ChatJoinCallback, int64_t, std::string, std::string) override { return true; }
  bool Prepare() override { return true; }
  void LeaveChannel() override {}
  void OpenDevices(int32_t, std::string, std::string) override {}
  void StartRecording(std::string) override {}
  void StopRecording() override {}
  void SetSpeakerVolume(int32_t v) override { calls.push_back("speaker " + std::to_string(v)); }
  void SetMicVolume(int32_t v) override { calls.push_back("mic " + std::to_string(v)); }
  int32_t GetSpeakerVolume() override { return 0; }
  int32_t GetMicVolume() override { return 0; }
  void CloseSpeaker() override {}
  void CloseMicrophone() override {}
  void CloseCamera() override { calls.push_back("CloseCamera"); }
  void SetSpeakerDevice(std::string) override {}
  void SetMicDevice(std::string) override {}
  void CloseVideo(WId, uint32_t) override {}
  void OpenCamera(WId, std::string) override {}
  bool ShowLocalVideo(WId window) override {
    calls.push_back("ShowLocalVideo");
    shown_window = window;
    return true;
  }
  void ShowRemoteVideo(WId, uint32_t) override {}
  int32_t SetClientRole(int32_t, const char*) override { return 0; }
  std::string GetRecordingKey() override { return std::string(); }
  int32_t GetType() override { return 1; }
};

class VideoBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* holder = LessonChannelHolder::GetInstance();
    // The maker keeps a second reference in channel_, so the test and the holder look at the same
    // object. It has to be set before CreateChatChannel, which uses it.
    holder->SetMakersForTesting(nullptr, [this](int32_t, int32_t) {
      channel_ = std::make_shared<RecordingChatChannel>();
      return channel_;
    });
    holder->CreateChatChannel(1, 1);
  }
  void TearDown() override {
    auto* holder = LessonChannelHolder::GetInstance();
    holder->ReleaseChatChannel();
    // The maker captures this fixture, so it must not outlive it.
    holder->SetMakersForTesting(nullptr, nullptr);
  }
  std::shared_ptr<RecordingChatChannel> channel_;
};

TEST_F(VideoBarTest, SlidersSendVolumesOnlyWhenMoved) {
  ClassOnlineVedioFormEx form;
  EXPECT_TRUE(channel_->calls.empty()) << "building the form sets no volume";
  EXPECT_EQ(form.audio_slider()->value(), 255);
  EXPECT_EQ(form.microphone_slider()->value(), 255);
  form.audio_slider()->setValue(0);
  // Each setValue here is a real change, as both sliders start at 255 and QSlider signals only
  // when the value differs. The 999 becomes 255, which differs from 128, and so sends one more
  // call.
  form.microphone_slider()->setValue(128);
  form.microphone_slider()->setValue(999);  // clamped by the slider's range
  EXPECT_EQ(channel_->calls,
            (std::vector<std::string>{"speaker 0", "mic 128", "mic 255"}));
}

TEST_F(VideoBarTest, CameraHideAndExchangeButtons) {
  ClassOnlineVedioFormEx form;
  form.show();
  CustomCameraFormEx* camera = form.camera();
  QLabel* own = camera->front_view();
  QLabel* peer = camera->back_view();
  EXPECT_EQ(peer->geometry(), QRect(4, 4, 152, 118));
  // The small view lies over the lower right corner of the large one, a pixel inside it: 97 + 58 =
  // 155 against 4 + 152 = 156, and 77 + 44 = 121 against 4 + 118 = 122.
  EXPECT_EQ(own->geometry(), QRect(97, 77, 58, 44));

  // Closing the camera hides the own view without changing the hide button's look.
  QTest::mouseClick(form.close_button(), Qt::LeftButton);
  EXPECT_TRUE(form.IsCameraClosed());
  EXPECT_FALSE(own->isVisible());
  EXPECT_EQ(form.close_button()->objectName(), QStringLiteral("btn_503"));
  EXPECT_EQ(form.hide_button()->objectName(), QStringLiteral("btn_504"));
  // Stopping or restarting the local video while closed does nothing.
  form.StopLocalVideo();
  form.StartLocalVideo();
  // The single entry comes from the button click; a second CloseCamera or a ShowLocalVideo would
  // mean that stop or start ignored the closed state.
  EXPECT_EQ(channel_->calls, std::vector<std::string>{"CloseCamera"});

  // Hide toggles back to shown while the camera stays closed.
  QTest::mouseClick(form.hide_button(), Qt::LeftButton);
  EXPECT_TRUE(own->isVisible());
  EXPECT_EQ(form.hide_button()->objectName(), QStringLiteral("btn_504"));

  // Opening shows the own view and hands the channel its window.
  QTest::mouseClick(form.close_button(), Qt::LeftButton);
  EXPECT_FALSE(form.IsCameraClosed());
  EXPECT_EQ(form.close_button()->objectName(), QStringLiteral("btn_502"));
  ASSERT_EQ(channel_->calls.back(), "ShowLocalVideo");
  EXPECT_EQ(channel_->shown_window, camera->GetOtherVideoWinId());
  form.StopLocalVideo();
  EXPECT_EQ(channel_->calls.back(), "CloseCamera");
  // Cleared so that the check below proves StartLocalVideo passed the window again, and is not met
  // by the value left from the button click.
  channel_->shown_window = 0;
  form.StartLocalVideo();
  ASSERT_EQ(channel_->calls.back(), "ShowLocalVideo");
  EXPECT_EQ(channel_->shown_window, camera->GetOtherVideoWinId());

  // After an exchange the own camera holds the large place; hiding hides it there.
  QTest::mouseClick(form.change_button(), Qt::LeftButton);
  // The labels themselves trade places, so own and peer still point to the same persons' views
  // after the exchange.
  EXPECT_EQ(own->geometry(), QRect(4, 4, 152, 118));
  EXPECT_EQ(peer->geometry(), QRect(97, 77, 58, 44));
  QTest::mouseClick(form.hide_button(), Qt::LeftButton);
  EXPECT_FALSE(own->isVisible());
  EXPECT_TRUE(peer->isVisible());
  EXPECT_EQ(form.hide_button()->objectName(), QStringLiteral("btn_505"));
  QTest::mouseClick(form.change_button(), Qt::LeftButton);
  // Exchanging back works while the own view is still hidden.
  EXPECT_EQ(peer->geometry(), QRect(4, 4, 152, 118));
}

TEST_F(VideoBarTest, WithoutAChannelButtonsStillChangeTheirLooks) {
  // The holder lets go of the channel, but channel_ still keeps it alive, so its call list can be
  // read at the end to show that nothing reached it.
  LessonChannelHolder::GetInstance()->ReleaseChatChannel();
  ClassOnlineVedioFormEx form;
  form.SlotCloseOrOpenVedio();
  form.SlotAudioValue(10);
  form.StopLocalVideo();
  EXPECT_EQ(form.close_button()->objectName(), QStringLiteral("btn_503"));
  EXPECT_TRUE(channel_->calls.empty() || channel_->calls == std::vector<std::string>{});
}

TEST_F(VideoBarTest, RightBarStacksItsFormsBySizeOfTheLesson) {
  for (const bool audition : {false, true}) {
    ClassOnlineRightVediobarFormEx bar(audition, "", "王小明", 30);
    EXPECT_EQ(bar.video_form()->size(), QSize(160, 229));
    // An audition lesson's panel is 50 pixels shorter, so the three forms add up to 229 + 119 + 41
    // = 389 in height, against 439 otherwise.
    EXPECT_EQ(bar.info_panel()->size(), audition ? QSize(160, 119) : QSize(160, 169));
    EXPECT_EQ(bar.head_bar()->size(), QSize(160, 41));
    // The plain window id belongs to the peer's view and the "other" one to the own camera, which
    // is the one handed to ShowLocalVideo.
    EXPECT_EQ(bar.GetVideoWinId(), bar.video_form()->camera()->back_view()->winId());
    EXPECT_EQ(bar.GetOtherVideoWinId(), bar.video_form()->camera()->front_view()->winId());
  }
}

// The peer painter against the real frame cache.
class CameraPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    cache().Clear();
  }
  void TearDown() override {
    // The cache is shared through the singleton manager, so frames stored under the manual clock
    // are dropped before the real clock comes back.
    cache().Clear();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }
  static nim_comp::VideoFrameCache& cache() {
    return nim_comp::VChatManager::GetInstance()->frame_cache();
  }
  // A grey I420 frame of the member `account` (empty: the own camera).
  static void AddFrame(const std::string& account, int w, int h, uint8_t luma) {
    // I420 holds w * h luma bytes followed by two quarter-size chroma planes, hence w * h * 3 / 2:
    // 320 x 240 takes 76800 + 38400 = 115200 bytes. Chroma 128 is neutral, so only luma sets the
    // grey. Sizes must be even for the planes to fit.
    std::vector<char> frame(static_cast<size_t>(w * h * 3 / 2), static_cast<char>(128));
    std::fill(frame.begin(), frame.begin() + w * h, static_cast<char>(luma));
    // An empty account marks the frame as the own camera's and leaves the JSON empty; otherwise
    // the JSON names the member the frame belongs to.
    cache().AddFrame(account.empty(), 0, frame.data(), static_cast<uint32_t>(frame.size()), w, h,
                     account.empty() ? "" : "{\"account\":\"" + account + "\"}", 0);
  }
  nbase::ManualTickClock clock_{1000};
};

TEST_F(CameraPainterTest, PaintsTheNewestFrameFittedAndFallsBackWhenItStops) {
  CustomCameraFormEx camera(160, 126, 58, 44);
  camera.StartOtherVideoRender("stu1");
  EXPECT_TRUE(camera.IsPeerPainting());
  EXPECT_FALSE(camera.IsOwnPainting());

  camera.OnPaintOtherVideoImage();  // nothing stored yet
  EXPECT_EQ(camera.back_view()->pixmap(Qt::ReturnByValue).isNull(), true);

  AddFrame("stu1", 320, 240, 200);
  // Stored later than the frame of "stu1" and much darker, so a painter that took the newest frame
  // of just anyone would fail both the size and the brightness check.
  AddFrame("other", 64, 64, 20);
  camera.OnPaintOtherVideoImage();
  QPixmap shown = camera.back_view()->pixmap(Qt::ReturnByValue);
  ASSERT_FALSE(shown.isNull());
  // The width is the limit: 152 * 3 / 4 = 114 fits into 118, while filling the height would need
  // about 157 of width.
  EXPECT_EQ(shown.size(), QSize(152, 114)) << "4:3 kept inside 152 x 118, sides even";
  // The middle of the 152 x 114 picture. Luma 200 comes out well above 150, whatever the exact
  // colour conversion.
  const QColor centre = shown.toImage().pixelColor(76, 57);
  EXPECT_GT(centre.red(), 150);
  EXPECT_EQ(centre.alpha(), 255);

  // The same frame again: the picture stays through a short gap.
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(500));
  camera.OnPaintOtherVideoImage();
  EXPECT_FALSE(camera.back_view()->pixmap(Qt::ReturnByValue).isNull());
  // A stream silent for a second leaves the plain background.
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(500));
  // Now 1000 ms have passed since the frame was added. The paint call itself notices the silence
  // and clears the label, so a stopped stream needs no event of its own.
  camera.OnPaintOtherVideoImage();
  EXPECT_TRUE(camera.back_view()->pixmap(Qt::ReturnByValue).isNull());
  EXPECT_TRUE(camera.front_view()->pixmap(Qt::ReturnByValue).isNull()) << "own view untouched";
}

TEST_F(CameraPainterTest, OwnPainterReadsTheOwnCameraAndClearsWhenStopped) {
  CustomCameraFormEx camera(160, 126, 58, 44);
  // Added before the painter starts, so a frame already waiting in the cache is painted too.
  AddFrame("", 64, 48, 90);
  camera.StartVideoRender(true);
  EXPECT_TRUE(camera.IsOwnPainting());
  camera.OnPaintVideoImage();
  // 58 wide gives 58 * 3 / 4 = 43.5 in height, which is brought down to the even 42.
  EXPECT_EQ(camera.front_view()->pixmap(Qt::ReturnByValue).size(), QSize(58, 42));
  camera.StartVideoRender(false);
  // Stopping clears the label at once, without another paint call.
  EXPECT_TRUE(camera.front_view()->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(CameraPainterTest, ViewsWithoutAreaAreSkipped) {
  // Without a small view the front label is hidden; a frame form of 8 x 8 leaves the
  // large view no area at all, and the painter must not ask the cache for it.
  CustomCameraFormEx no_small(160, 126, 0, 0);
  EXPECT_FALSE(no_small.front_view()->isVisibleTo(&no_small));
  // The hidden label still gives a window id, so callers can pass it on without checking whether a
  // small view exists.
  EXPECT_NE(no_small.GetOtherVideoWinId(), WId(0));

  // The large view is 8 pixels smaller than the form each way (160 to 152, 126 to 118), so 8 x 8
  // leaves 0 x 0.
  CustomCameraFormEx tiny(8, 8, 0, 0);
  AddFrame("stu1", 64, 48, 90);
  tiny.StartOtherVideoRender("stu1");
  tiny.OnPaintOtherVideoImage();
  EXPECT_TRUE(tiny.back_view()->pixmap(Qt::ReturnByValue).isNull());
  // The frame was not taken: a view with area still gets it.
  CustomCameraFormEx camera(160, 126, 58, 44);
  camera.StartOtherVideoRender("stu1");
  camera.OnPaintOtherVideoImage();
  EXPECT_FALSE(camera.back_view()->pixmap(Qt::ReturnByValue).isNull());
}

}  // namespace
