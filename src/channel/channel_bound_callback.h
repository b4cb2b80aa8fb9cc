#pragma once

#include <memory>
#include <utility>

// A closure that a channel hands to a service: it runs only while the channel is alive
// and not yet released by the holder, and keeps the channel alive for the call, so that
// a result arriving on a task thread never meets a channel being destroyed elsewhere.
template <typename Channel, typename F>
class ChannelBoundCallback {
 public:
  ChannelBoundCallback(std::weak_ptr<Channel> channel, F f)
      : channel_(std::move(channel)), f_(std::move(f)) {}

  template <typename... Args>
  void operator()(Args&&... args) const {
    std::shared_ptr<Channel> channel = channel_.lock();
    if (channel && !channel->IsReleased()) f_(std::forward<Args>(args)...);
  }

 private:
  std::weak_ptr<Channel> channel_;
  mutable F f_;
};
