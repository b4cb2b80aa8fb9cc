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

  QTest::mouseClick(d->audioSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(83, 10));
  EXPECT_EQ(channel->speaker, 127);
  EXPECT_EQ(d->audioSlider()->value(), 127);
  const int sets = channel->speakerSets;
  QTest::mouseClick(d->audioSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(83, 10));
  EXPECT_EQ(channel->speakerSets, sets);  // the current position changes nothing

  d->micSlider()->setValue(200);
  EXPECT_EQ(channel->mic, 200);
}

TEST_F(ChessSettingDialogTest, WithoutAChannelTheSlidersReachNothing) {
  auto d = Open(2, {});
  d->show();
  d->micSlider()->setValue(10);  // nothing to call, nothing breaks
  EXPECT_EQ(LessonChannelHolder::GetInstance()->GetChatChannel(), nullptr);
}

}  // namespace
