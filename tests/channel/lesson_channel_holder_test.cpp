/*
 * Checks how the process-wide lesson channel holder creates, hands out, leaves and releases its
 * data and chat channels. The fixture swaps the holder's makers for ones that build fake channels,
 * which record joins, leaves and releases in a shared log that tests compare in order. Because the
 * holder is a singleton, TearDown must empty it and remove the makers, or state would leak into
 * the next test. One test races sending threads against a release, and the last runs without the
 * fixture on the holder's own makers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "channel/fake_channels.h"

namespace {

using Calls = std::vector<std::string>;

// The holder with recording channels of kinds 0 to 2 (data) and 0 to 1 (chat).
class LessonChannelHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls_ = std::make_shared<RecordingCalls>();
    // The makers capture the log's shared pointer by value, so channels built earlier keep writing
    // to their own log when SetUp runs again.
    holder()->SetMakersForTesting(
        [calls = calls_](int32_t kind, int32_t caller) -> std::shared_ptr<BaseDataChannel> {
          if (kind < 0 || kind > 2) return nullptr;
          return std::make_shared<FakeDataChannel>(kind, caller, calls);
        },
        [calls = calls_](int32_t kind, int32_t caller) -> std::shared_ptr<BaseChatChannel> {
          if (kind < 0 || kind > 1) return nullptr;
          return std::make_shared<FakeChatChannel>(kind, caller, calls);
        });
  }
  void TearDown() override {
    holder()->ReleaseDataChannel();
    holder()->ReleaseChatChannel();
    holder()->SetMakersForTesting(nullptr, nullptr);
  }

  static LessonChannelHolder* holder() { return LessonChannelHolder::GetInstance(); }

  std::shared_ptr<RecordingCalls> calls_;
};

TEST_F(LessonChannelHolderTest, CreatingReplacesWithoutLeavingAndUnknownKindLeavesNone) {
  std::shared_ptr<BaseDataChannel> first = holder()->CreateDataChannel(kDataChannelOwn, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->isCaller, 1);
  EXPECT_EQ(holder()->GetDataChannel(), first);

  // Kind 7 is outside 0 to 2, so the maker returns null; the old channel must be released all the
  // same and not stay in the holder.
  std::shared_ptr<BaseDataChannel> second = holder()->CreateDataChannel(7, 0);
  EXPECT_FALSE(second);
  EXPECT_FALSE(holder()->GetDataChannel());
  EXPECT_TRUE(first->IsReleased());
  // Released, never left.
  EXPECT_EQ(calls_->Get(), Calls({"Released"}));

  std::shared_ptr<BaseChatChannel> chat = holder()->CreateChatChannel(kChatChannelAgora, 0);
  ASSERT_TRUE(chat);
  EXPECT_FALSE(holder()->CreateChatChannel(2, 0));
  EXPECT_FALSE(holder()->GetChatChannel());
  EXPECT_TRUE(chat->IsReleased());
}

TEST_F(LessonChannelHolderTest, ReleasingWithNothingHeldDoesNothing) {
  holder()->ReleaseDataChannel();
  holder()->LeaveDataChannel("peer", "peer_ext");
  holder()->ReleaseChatChannel();
  EXPECT_TRUE(calls_->Get().empty());
}

TEST_F(LessonChannelHolderTest, LeavingEndsBothAgoraInvitationsButOnlyOneOfOtherKinds) {
  struct Case {
    int32_t kind;
    Calls expected;
  };
  const Case cases[] = {
      {kDataChannelNim, {"JoinChannel room k", "LeaveChannel room peer", "Released"}},
      {kDataChannelAgora,
       {"JoinChannel room k", "LeaveChannel room peer", "LeaveChannel room peer_ext",
        "Released"}},
      {kDataChannelOwn, {"JoinChannel room k", "LeaveChannel room peer", "Released"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A second SetUp within the test gives each kind an empty log, so one case's calls don't show
    // up in the next comparison.
    SetUp();
    std::shared_ptr<BaseDataChannel> channel = holder()->CreateDataChannel(c.kind, 0);
    ASSERT_TRUE(channel);
    channel->JoinChannel("room", DataJoinCallback(), "k");
    holder()->LeaveDataChannel("peer", "peer_ext");
    EXPECT_EQ(calls_->Get(), c.expected);
    EXPECT_FALSE(holder()->GetDataChannel());
  }
}

TEST_F(LessonChannelHolderTest, ReleasingLeavesWithTheChannelsOwnNameAndNoPeer) {
  holder()->CreateDataChannel(kDataChannelAgora, 0)->SetChannelName("lesson_9");
  holder()->ReleaseDataChannel();
  holder()->CreateChatChannel(kChatChannelNim, 1);
  holder()->ReleaseChatChannel();
  // The space after lesson_9 is what remains of the entry when the peer is empty.
  EXPECT_EQ(calls_->Get(), Calls({"LeaveChannel lesson_9 ", "Released", "LeaveChannel",
                                  "Released"}));
}

// A sender that still holds the channel after the holder let it go gets a refusal, not
// a destroyed object; the channel dies with the last sender's reference.
TEST_F(LessonChannelHolderTest, SendsRacingARelease) {
  std::shared_ptr<BaseDataChannel> created = holder()->CreateDataChannel(kDataChannelAgora, 0);
  // A raw pointer adds no reference, so it can read the counters without keeping the channel alive
  // and spoiling the expiry check; it is valid only while the holder, a sender or late owns the
  // channel.
  auto* fake = static_cast<FakeDataChannel*>(created.get());
  std::weak_ptr<BaseDataChannel> watch = created;
  created.reset();

  std::atomic<int> refused{0};
  std::atomic<int> running{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([&] {
      running.fetch_add(1);
      for (;;) {
        std::shared_ptr<BaseDataChannel> channel = holder()->GetDataChannel();
        if (!channel) return;
        if (!channel->SendData(channel->GetChannelName(), "cmd")) {
          refused.fetch_add(1);
          return;
        }
      }
    });
  }
  // Every sender is inside its loop and has sent before the release.
  while (running.load() < 4 || fake->sends.load() < 100) std::this_thread::yield();

  // Taken before the release, this reference makes one refused send certain, even if every sender
  // finds the holder empty and returns without a refusal.
  std::shared_ptr<BaseDataChannel> late = holder()->GetDataChannel();
  holder()->ReleaseDataChannel();
  EXPECT_FALSE(late->SendData(late->GetChannelName(), "after release"));
  // Joining drops the senders' references, so late is the last owner and its reset must destroy
  // the channel.
  for (std::thread& t : senders) t.join();
  EXPECT_GE(fake->refusedSends.load(), 1);
  EXPECT_FALSE(watch.expired());
  late.reset();
  EXPECT_TRUE(watch.expired());
}

// Without test makers the holder builds only the kinds that exist; others give null.
TEST(LessonChannelHolderFactoryTest, KindsOutsideTheTableGiveNoChannel) {
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  for (int32_t kind : {-1, 3, 7}) {
    EXPECT_FALSE(holder->CreateDataChannel(kind, 0)) << kind;
    EXPECT_FALSE(holder->CreateChatChannel(kind, 0)) << kind;
  }
  // Kind 2 is checked for chat alone, since it is a valid data kind but chat kinds end at 1.
  EXPECT_FALSE(holder->CreateChatChannel(2, 0));
}

}  // namespace
