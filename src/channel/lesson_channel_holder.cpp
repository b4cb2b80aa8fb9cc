/*
 * Swaps the lesson's channels in and out under one mutex, but makes the calls into makers and
 * channels with the mutex free. Creating or leaving first moves the shared_ptr out of its member,
 * so two threads cannot both release the same channel, and marks the old object released before
 * letting go of it. The Get methods hand out copies under the same mutex and may return null.
 */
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

std::shared_ptr<BaseDataChannel> LessonChannelHolder::CreateDataChannel(int32_t kind,
                                                                        int32_t callerFlag) {
  // The maker is copied under the lock and run outside it: the mutex is not recursive, so a maker
  // that called back into the holder would otherwise deadlock.
  DataChannelMaker maker;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    maker = dataMaker_;
  }
  // The old channel goes before the new one exists, as the lesson expects.
  std::shared_ptr<BaseDataChannel> previous = TakeDataChannel();
  // reset() below drops only this reference. A reader that called GetDataChannel earlier may still
  // hold the channel, and the mark is what tells that reader's object to refuse sends.
  if (previous) previous->MarkReleased();
  previous.reset();

  std::shared_ptr<BaseDataChannel> channel =
      maker ? maker(kind, callerFlag) : MakeDataChannel(kind, callerFlag);
  if (!channel) LOG_WAR(L"LessonChannelHolder::CreateDataChannel no channel of kind {0}") << kind;
  std::lock_guard<std::mutex> lock(mutex_);
  // A null channel is stored too, so after an unknown kind GetDataChannel returns null rather than
  // the previous channel.
  dataChannel_ = channel;
  return channel;
}

std::shared_ptr<BaseChatChannel> LessonChannelHolder::CreateChatChannel(int32_t kind,
                                                                        int32_t callerFlag) {
  ChatChannelMaker maker;
  std::shared_ptr<BaseChatChannel> previous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    maker = chatMaker_;
    previous = std::move(chatChannel_);
  }
  if (previous) previous->MarkReleased();
  previous.reset();

  std::shared_ptr<BaseChatChannel> channel =
      maker ? maker(kind, callerFlag) : MakeChatChannel(kind, callerFlag);
  if (!channel) LOG_WAR(L"LessonChannelHolder::CreateChatChannel no channel of kind {0}") << kind;
  std::lock_guard<std::mutex> lock(mutex_);
  chatChannel_ = channel;
  return channel;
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
  // Moving from a shared_ptr leaves the member null, so a second take gets null and its caller
  // returns early.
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
  // Read once, before the first leave, so that both leaves address the same channel.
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
  // With nothing held this is a no-op, so a repeated release does no harm.
  if (!channel) return;
  channel->LeaveChannel();
  channel->MarkReleased();
}

void LessonChannelHolder::SetMakersForTesting(DataChannelMaker dataMaker,
                                              ChatChannelMaker chatMaker) {
  // Only later Create calls see the new makers; channels already held stay.
  std::lock_guard<std::mutex> lock(mutex_);
  dataMaker_ = std::move(dataMaker);
  chatMaker_ = std::move(chatMaker);
}
