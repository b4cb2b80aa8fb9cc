#pragma once

#include <atomic>
#include <memory>
#include <type_traits>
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

// The release state both sorts of channel share. `Channel` is the interface that derives
// from this and from std::enable_shared_from_this<Channel>.
template <typename Channel>
class ChannelRelease {
 public:
  // Set by the holder when it lets the channel go; never cleared. The first call runs
  // OnReleased.
  void MarkReleased() {
    if (!released_.exchange(true, std::memory_order_acq_rel)) OnReleased();
  }
  bool IsReleased() const { return released_.load(std::memory_order_acquire); }

 protected:
  virtual ~ChannelRelease() = default;

  // For a kind that must stop work of its own (a connection thread, observers, a timer)
  // once released. Nothing by default.
  virtual void OnReleased() {}

  // Wraps a closure for a service: see ChannelBoundCallback. Only for channels owned by
  // a std::shared_ptr (the holder's); otherwise the closure never runs.
  template <typename F>
  ChannelBoundCallback<Channel, std::decay_t<F>> BindToChannel(F&& f) {
    return ChannelBoundCallback<Channel, std::decay_t<F>>(
        static_cast<Channel*>(this)->weak_from_this(), std::forward<F>(f));
  }

 private:
  std::atomic<bool> released_{false};
};
