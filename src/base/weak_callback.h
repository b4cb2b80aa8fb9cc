#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// Closures bound to the life of their owner: once the owner is gone, calling the
// closure does nothing. Two families:
//  - nbase: the owner holds a liveness flag; closures test it before running. They do
//    not keep the owner alive while running, so an owner must be destroyed on the
//    thread that runs its closures (or reached from other threads only through queued
//    signals).
//  - wcb: for owners held by std::shared_ptr; the closure holds the owner for the
//    duration of the call.

namespace nbase {

// Never instantiated: only the control block of a shared_ptr<WeakFlag> over null is used.
class WeakFlag {};

template <typename T>
class WeakCallback {
 public:
  WeakCallback(const std::weak_ptr<WeakFlag>& weak_flag, const T& t)
      : weak_flag_(weak_flag), t_(t) {}
  WeakCallback(const std::weak_ptr<WeakFlag>& weak_flag, T&& t)
      : weak_flag_(weak_flag), t_(std::move(t)) {}

  // Re-wrapping into a closure type of the same signature (typically std::function):
  // the flag is kept, the callable is moved into the new type.
  template <typename U, typename = std::enable_if_t<!std::is_same<T, U>::value &&
                                                    std::is_constructible<T, const U&>::value>>
  WeakCallback(const WeakCallback<U>& other) : weak_flag_(other.weak_flag_), t_(other.t_) {}

  template <typename... Args>
  void operator()(Args&&... args) const {
    if (!weak_flag_.expired()) t_(std::forward<Args>(args)...);
  }

  // True once the owner is gone (or its flag was cancelled).
  bool Expired() const { return weak_flag_.expired(); }
  bool IsExpired() const { return Expired(); }

 private:
  template <typename U>
  friend class WeakCallback;

  std::weak_ptr<WeakFlag> weak_flag_;
  mutable T t_;
};

class SupportWeakCallback {
 public:
  using WeakFlag = nbase::WeakFlag;

  SupportWeakCallback() = default;
  // Copies share one flag: closures of either stay alive while either object lives.
  SupportWeakCallback(const SupportWeakCallback&) = default;
  SupportWeakCallback& operator=(const SupportWeakCallback&) = default;
  virtual ~SupportWeakCallback() = default;

  template <typename CallbackType>
  WeakCallback<std::decay_t<CallbackType>> ToWeakCallback(CallbackType&& closure) {
    return WeakCallback<std::decay_t<CallbackType>>(GetWeakFlag(),
                                                   std::forward<CallbackType>(closure));
  }

  // The flag is made on first use and made again once it has been released.
  std::weak_ptr<WeakFlag> GetWeakFlag() {
    if (weak_flag_.use_count() == 0) weak_flag_.reset(static_cast<WeakFlag*>(nullptr));
    return weak_flag_;
  }

 protected:
  void ReleaseWeakFlag() { weak_flag_.reset(); }

 private:
  std::shared_ptr<WeakFlag> weak_flag_;
};

// A member-sized owner: Cancel voids every closure made from it so far; closures made
// afterwards run.
class WeakCallbackFlag final : public SupportWeakCallback {
 public:
  void Cancel() { ReleaseWeakFlag(); }
  void Invalidate() { Cancel(); }
};

}  // namespace nbase

namespace wcb {

template <typename F, typename T>
class WeakCallback {
 public:
  WeakCallback(std::weak_ptr<T> owner, F f) : owner_(std::move(owner)), f_(std::move(f)) {}

  template <typename... Args>
  void operator()(Args&&... args) const {
    // The owner is held for the call; the last release may destroy it here.
    if (std::shared_ptr<T> owner = owner_.lock()) f_(std::forward<Args>(args)...);
  }

  bool Expired() const { return owner_.expired(); }

 private:
  std::weak_ptr<T> owner_;
  mutable F f_;
};

template <typename T>
class SupportWeakCallback : public std::enable_shared_from_this<T> {
 public:
  virtual ~SupportWeakCallback() = default;

  // Throws std::bad_weak_ptr when the object is not owned by a std::shared_ptr.
  template <typename F>
  WeakCallback<std::decay_t<F>, T> ToWeakCallback(F&& f) {
    return WeakCallback<std::decay_t<F>, T>(std::weak_ptr<T>(this->shared_from_this()),
                                            std::forward<F>(f));
  }
};

// A process-wide instance held by a std::shared_ptr, made once on first use.
template <typename T>
class SingletonSupportWeakCallback : public SupportWeakCallback<T> {
 public:
  static std::shared_ptr<T>& GetInstance() {
    static std::shared_ptr<T> instance;
    static std::once_flag once;
    std::call_once(once, [] {
      instance.reset(new T);
      instance->OnSingletonCreated();
    });
    return instance;
  }

  virtual void OnSingletonCreated() {}
};

}  // namespace wcb
