#include "channel/lesson_channel_holder.h"

#include <utility>

#include "channel/channel_factory.h"
#include "channel/channel_kind.h"
#include "common/log.h"

LessonChannelHolder* LessonChannelHolder::GetInstance() {
  // Never destroyed: channels still held at exit are not torn down during static
  // destruction, after the services under them are gone.
  static LessonChannelHolder* const instance = new LessonChannelHolder;
  return instance;
}

template <typename Channel, typename Maker>
std::shared_ptr<Channel> LessonChannelHolder::ReplaceChannel(std::shared_ptr<Channel>* slot,
                                                             const Maker& testMaker,
                                                             const Maker& maker, int32_t kind,
                                                             int32_t callerFlag) {
  Maker make;
  std::shared_ptr<Channel> previous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    make = testMaker ? testMaker : maker;
    previous = std::move(*slot);
  }
  // The old channel goes before the new one exists, as the lesson expects.
  if (previous) previous->MarkReleased();
  previous.reset();

  std::shared_ptr<Channel> channel = make(kind, callerFlag);
  if (!channel) LOG_WAR(L"LessonChannelHolder no channel of kind {0}") << kind;
  std::lock_guard<std::mutex> lock(mutex_);
  *slot = channel;
  return channel;
}

std::shared_ptr<BaseDataChannel> LessonChannelHolder::CreateDataChannel(int32_t kind,
                                                                        int32_t callerFlag) {
  return ReplaceChannel(&dataChannel_, dataMaker_, DataChannelMaker(&MakeDataChannel), kind,
                        callerFlag);
}

std::shared_ptr<BaseChatChannel> LessonChannelHolder::CreateChatChannel(int32_t kind,
                                                                        int32_t callerFlag) {
  return ReplaceChannel(&chatChannel_, chatMaker_, ChatChannelMaker(&MakeChatChannel), kind,
                        callerFlag);
}

std::shared_ptr<BaseDataChannel> LessonChannelHolder::GetDataChannel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dataChannel_;
}

std::shared_ptr<BaseChatChannel> LessonChannelHolder::GetChatChannel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chatChannel_;
}

std::shared_ptr<BaseDataChannel> LessonChannelHolder::TakeDataChannel() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::move(dataChannel_);
}

void LessonChannelHolder::ReleaseDataChannel() {
  // Taken out first: no new sender finds it while it leaves.
  std::shared_ptr<BaseDataChannel> channel = TakeDataChannel();
  if (!channel) return;
  channel->LeaveChannel(channel->GetChannelName(), std::string(), DataJoinCallback());
  channel->MarkReleased();
}

void LessonChannelHolder::LeaveDataChannel(std::string peerAccount,
                                           std::string peerExtraAccount) {
  std::shared_ptr<BaseDataChannel> channel = TakeDataChannel();
  if (!channel) return;
  const std::string name = channel->GetChannelName();
  channel->LeaveChannel(name, peerAccount, DataJoinCallback());
  if (channel->GetType() == kDataChannelAgora)
    channel->LeaveChannel(name, peerExtraAccount, DataJoinCallback());
  channel->MarkReleased();
}

void LessonChannelHolder::ReleaseChatChannel() {
  std::shared_ptr<BaseChatChannel> channel;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    channel = std::move(chatChannel_);
  }
  if (!channel) return;
  channel->LeaveChannel();
  channel->MarkReleased();
}

void LessonChannelHolder::SetMakersForTesting(DataChannelMaker dataMaker,
                                              ChatChannelMaker chatMaker) {
  std::lock_guard<std::mutex> lock(mutex_);
  dataMaker_ = std::move(dataMaker);
  chatMaker_ = std::move(chatMaker);
}
