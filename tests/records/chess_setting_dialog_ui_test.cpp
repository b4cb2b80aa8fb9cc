// The board settings dialog: options saved and reported at once, volumes through the
// lesson's chat channel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>
#include <vector>

#include "channel/lesson_channel_holder.h"
#include "common/global_setting.h"
#include "records/ui/chess_setting_dialog.h"
#include "tests/channel/fake_channels.h"

namespace {

// A chat channel whose volumes are plain numbers.
class VolumeChannel : public FakeChatChannel {
 public:
  explicit VolumeChannel(std::shared_ptr<RecordingCalls> calls)
      : FakeChatChannel(1, 0, std::move(calls)) {}
  void SetSpeakerVolume(int32_t v) override { speaker = v; ++speakerSets; }
  void SetMicVolume(int32_t v) override { mic = v; ++micSets; }
  int32_t GetSpeakerVolume() override { return speaker; }
  int32_t GetMicVolume() override { return mic; }
  int speaker = 100;
  int mic = 60;
  int speakerSets = 0;
  int micSets = 0;
};

const char* const kKeys[] = {kSettingChessMusic,    kSettingChessLayoutMark, kSettingChessCount,
                             kSettingChessLastMark, kSettingChessRangeTip,   kSettingChessLastTip};

class ChessSettingDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* key : kKeys) SetGlobalSettingValue(GetGlobalSetting(), key, "unset");
  }
  void TearDown() override {
    LessonChannelHolder::GetInstance()->ReleaseChatChannel();
    LessonChannelHolder::GetInstance()->SetMakersForTesting(nullptr, nullptr);
  }
  std::unique_ptr<ChessSettingDialog> Open(int kind, SettingInfo flags) {
    return std::make_unique<ChessSettingDialog>(kind, flags, [this](SettingInfo info) {
      reports_.push_back(info);
    });
  }
  static std::string Stored(const char* key) {
    return GetGlobalSettingValue(GetGlobalSetting(), key);
  }
  VolumeChannel* UseChannel() {
    auto calls = std::make_shared<RecordingCalls>();
    LessonChannelHolder::GetInstance()->SetMakersForTesting(
        nullptr, [calls](int32_t, int32_t) -> std::shared_ptr<BaseChatChannel> {
          return std::make_shared<VolumeChannel>(calls);
        });
    return static_cast<VolumeChannel*>(
        LessonChannelHolder::GetInstance()->CreateChatChannel(1, 0).get());
  }

  std::vector<SettingInfo> reports_;
};

TEST_F(ChessSettingDialogTest, OptionsOnAtOpeningAreSavedAndReportedOnce) {
  SettingInfo flags;
  flags.count = true;
  auto dialog = Open(1, flags);
  EXPECT_EQ(Stored(kSettingChessCount), "true");
  for (const char* key : kKeys)
    if (std::string(key) != kSettingChessCount) {
      EXPECT_EQ(Stored(key), "unset") << key;
    }
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_TRUE(reports_[0].count);
  EXPECT_FALSE(reports_[0].music);

  dialog->showNumBox()->setChecked(false);
  EXPECT_EQ(Stored(kSettingChessCount), "false");
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_FALSE(reports_[1].count);

  // Closing reports the options again and only hides the dialog.
  dialog->show();
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_FALSE(reports_[2].count);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ChessSettingDialogTest, EachBoxWritesItsOwnKey) {
  auto chess = Open(0, {});
  auto go = Open(1, {});
  const struct {
    QCheckBox* box;
    const char* key;
    bool SettingInfo::*field;
  } boxes[] = {{chess->musicBox(), kSettingChessMusic, &SettingInfo::music},
               {chess->markRuleBox(), kSettingChessLayoutMark, &SettingInfo::layoutMark},
               {go->showNumBox(), kSettingChessCount, &SettingInfo::count},
               {go->showLastRedBox(), kSettingChessLastMark, &SettingInfo::lastMark},
               {chess->zouZiTipBox(), kSettingChessRangeTip, &SettingInfo::rangeTip},
               {chess->lastPointBox(), kSettingChessLastTip, &SettingInfo::lastTip}};
  for (const auto& b : boxes) {
    b.box->setChecked(true);
    EXPECT_EQ(Stored(b.key), "true") << b.key;
    EXPECT_TRUE(reports_.back().*b.field) << b.key;
    b.box->setChecked(false);
    EXPECT_EQ(Stored(b.key), "false") << b.key;
    EXPECT_FALSE(reports_.back().*b.field) << b.key;
  }
}

TEST_F(ChessSettingDialogTest, KindsShowTheirOptionsAndTheVolumesOnlyInAClassroom) {
  const struct {
    int kind;
    bool go;
    bool classroom;
    int height;
  } cases[] = {{0, false, false, 200}, {1, true, false, 200}, {2, false, true, 287},
               {3, true, true, 287}};
  for (const auto& c : cases) {
    auto d = Open(c.kind, {});
    d->show();
    EXPECT_EQ(d->size(), QSize(400, c.height)) << c.kind;
    EXPECT_EQ(d->showNumBox()->isVisible(), c.go) << c.kind;
    EXPECT_EQ(d->zouZiTipBox()->isVisible(), !c.go) << c.kind;
    EXPECT_TRUE(d->musicBox()->isVisible());
    EXPECT_EQ(d->deviceFrame()->isVisible(), c.classroom) << c.kind;
    EXPECT_FALSE(d->buttonFrame()->isVisible()) << c.kind;  // no save, no cancel
    d->hide();
  }
}

TEST_F(ChessSettingDialogTest, VolumesFollowTheChannelAndAClickJumpsTheSlider) {
  VolumeChannel* channel = UseChannel();
  auto d = Open(3, {});
  EXPECT_EQ(d->micSlider()->value(), 60);
  EXPECT_EQ(d->audioSlider()->value(), 100);
  channel->speaker = 30;
  d->show();  // refreshed each time it is shown
  EXPECT_EQ(d->audioSlider()->value(), 30);
  ASSERT_EQ(d->audioSlider()->width(), 166);

  // Each click moves the handle under the pointer and hands the volume to the channel
  // exactly once; a click on the current position reaches it not at all.
  struct Case {
    QSlider* slider;
    int* volume;
    int* sets;
    int x;
    int calls;
  } cases[] = {{d->audioSlider(), &channel->speaker, &channel->speakerSets, 83, 1},
               {d->audioSlider(), &channel->speaker, &channel->speakerSets, 83, 0},
               {d->audioSlider(), &channel->speaker, &channel->speakerSets, 1, 1},
               {d->micSlider(), &channel->mic, &channel->micSets, 165, 1},
               {d->micSlider(), &channel->mic, &channel->micSets, 40, 1}};
  int previous_audio = d->audioSlider()->value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const int before = *c.sets;
    QTest::mouseClick(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(c.x, 10));
    EXPECT_EQ(*c.sets - before, c.calls);
    EXPECT_EQ(*c.volume, c.slider->value());
    // Under the pointer: the value of the clicked point, within half a handle.
    EXPECT_NEAR(c.slider->value(), c.x * 255 / 166, 20);
    if (c.slider == d->audioSlider()) {
      if (c.calls == 0) {
        EXPECT_EQ(c.slider->value(), previous_audio);
      }
      previous_audio = c.slider->value();
    }
  }
  // The ends of the groove reach the ends of the range.
  QTest::mouseClick(d->micSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(165, 10));
  EXPECT_EQ(channel->mic, 255);
  QTest::mouseClick(d->micSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 10));
  EXPECT_EQ(channel->mic, 0);
  QTest::mouseClick(d->micSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
  const int start = channel->mic;
  // The keyboard moves a slider too, one call per step.
  const int before = channel->micSets;
  d->micSlider()->setFocus();
  QTest::keyClick(d->micSlider(), Qt::Key_Right);
  EXPECT_EQ(channel->mic, start + 1);
  EXPECT_EQ(channel->micSets - before, 1);
}

// A slider moved while no channel exists reaches none: not the channel of a lesson that
// ended before, nor the one that a later lesson makes.
TEST_F(ChessSettingDialogTest, WithoutAChannelTheSlidersReachNothing) {
  VolumeChannel* ended = UseChannel();
  // Kept alive past its release, as a window of the ended lesson might keep it.
  const auto ended_alive = LessonChannelHolder::GetInstance()->GetChatChannel();
  auto d = Open(2, {});
  d->show();
  const int mic_sets = ended->micSets, speaker_sets = ended->speakerSets;
  LessonChannelHolder::GetInstance()->ReleaseChatChannel();
  ASSERT_EQ(LessonChannelHolder::GetInstance()->GetChatChannel(), nullptr);

  QTest::mouseClick(d->micSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  QTest::mouseClick(d->audioSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
  d->micSlider()->setFocus();
  QTest::keyClick(d->micSlider(), Qt::Key_End);
  EXPECT_EQ(d->micSlider()->value(), 255) << "the sliders keep their values";
  EXPECT_GT(d->audioSlider()->value(), 200);
  EXPECT_EQ(ended->micSets, mic_sets);
  EXPECT_EQ(ended->speakerSets, speaker_sets);
  EXPECT_EQ(LessonChannelHolder::GetInstance()->GetChatChannel(), nullptr)
      << "the dialog makes no channel of its own";

  VolumeChannel* next = UseChannel();
  EXPECT_EQ(next->micSets, 0);
  EXPECT_EQ(next->speakerSets, 0);
  // Shown again, the sliders follow the new channel.
  d->hide();
  d->show();
  EXPECT_EQ(d->micSlider()->value(), next->mic);
}

}  // namespace
