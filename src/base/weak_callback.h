#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

class QObject;
class QThread;

// Closures bound to the life of their owner: once the owner is gone, calling the
// closure does nothing. Two families:
//  - nbase: the owner holds a liveness flag; closures test it before running. They do
//    not keep the owner alive while running, so the test and the run must happen on the
//    thread that destroys the owner. For an owner that is a QObject living on the
//    application's thread (or a WeakCallbackFlag given such an owner) this holds
//    wherever the closure is called: called from another thread, it copies its
//    arguments, queues itself to the application's event loop and tests the flag there.
//    Other owners must be destroyed on the thread that runs their closures.
//  - wcb: for owners held by std::shared_ptr; the closure holds the owner for the
//    duration of the call.

namespace nbase {

// Never instantiated: only the control block of a shared_ptr<WeakFlag> over null is used.
class WeakFlag {};

namespace internal {
// The application's thread when `owner` lives on it, else null.
QThread* AppLoopThreadOf(const QObject* owner);
bool IsCurrentThread(const QThread* thread);
// Queues `task` to the application's event loop; false (task dropped) once there is no
// application any more.
bool PostToAppLoop(std::function<void()> task);

template <typename C>
struct IsCharType
    : std::integral_constant<bool, std::is_same<C, char>::value ||
                                       std::is_same<C, signed char>::value ||
                                       std::is_same<C, unsigned char>::value> {};

// How an argument travels on the queued path: by value, except a C string, whose
// characters are copied (the caller's buffer may be gone when the call runs); a null
// C string stays null.
template <typename A, typename = void>
struct QueuedArg {
  using Stored = std::decay_t<A>;
  static_assert(!std::is_pointer<Stored>::value ||
                    std::is_function<std::remove_pointer_t<Stored>>::value,
                "a weak callback called from another thread queues its arguments by value: "
                "a raw pointer would dangle by the time the call runs on the owner's thread; "
                "pass an owning value (std::string, QByteArray, a smart pointer) instead");
  template <typename U>
  static Stored Store(U&& u) {
    return Stored(std::forward<U>(u));
  }
  static const Stored& Pass(const Stored& s) { return s; }
};

template <typename A>
struct QueuedArg<A, std::enable_if_t<std::is_pointer<std::decay_t<A>>::value &&
                                     IsCharType<std::remove_cv_t<std::remove_pointer_t<
                                         std::decay_t<A>>>>::value>> {
  using Pointer = std::decay_t<A>;
  using Char = std::remove_cv_t<std::remove_pointer_t<Pointer>>;
  static_assert(std::is_const<std::remove_pointer_t<Pointer>>::value,
                "a weak callback called from another thread copies a C string argument: the "
                "callee would write into the copy, not the caller's buffer; take a const "
                "pointer or an owning value");
  struct Stored {
    bool null = true;
    std::basic_string<Char> text;
  };
  static Stored Store(Pointer p) {
    Stored s;
    if (p) {
      s.null = false;
      s.text = p;
    }
    return s;
  }
  static Pointer Pass(const Stored& s) { return s.null ? nullptr : s.text.c_str(); }
};

template <typename T, typename... Stored>
struct QueuedCallIsValid
    : std::integral_constant<bool, std::is_invocable<T&, const Stored&...>::value> {};
}  // namespace internal

template <typename T>
class WeakCallback {
 public:
  // `loop_thread`: the thread whose event loop must test the flag and run the closure
  // (null: wherever it is called).
  WeakCallback(const std::weak_ptr<WeakFlag>& weak_flag, const T& t,
               QThread* loop_thread = nullptr)
      : weak_flag_(weak_flag), t_(t), loop_thread_(loop_thread) {}
  WeakCallback(const std::weak_ptr<WeakFlag>& weak_flag, T&& t, QThread* loop_thread = nullptr)
      : weak_flag_(weak_flag), t_(std::move(t)), loop_thread_(loop_thread) {}

  // Re-wrapping into a closure type of the same signature (typically std::function):
  // the flag is kept, the callable is moved into the new type.
  template <typename U, typename = std::enable_if_t<!std::is_same<T, U>::value &&
                                                    std::is_constructible<T, const U&>::value>>
  WeakCallback(const WeakCallback<U>& other)
      : weak_flag_(other.weak_flag_), t_(other.t_), loop_thread_(other.loop_thread_) {}

  template <typename... Args>
  void operator()(Args&&... args) const {
    if (weak_flag_.expired()) return;
    if constexpr (std::is_copy_constructible<T>::value) {
      if (loop_thread_ && !internal::IsCurrentThread(loop_thread_)) {
        // The queued call sees copies: a callee that writes through a reference would
        // change the copy and never the caller's object, so it is refused here.
        static_assert(
            internal::QueuedCallIsValid<
                T, decltype(internal::QueuedArg<Args>::Pass(
                       std::declval<const typename internal::QueuedArg<Args>::Stored&>()))...>::
                value,
            "a weak callback called from another thread runs later on a copy of its "
            "arguments: its parameters must be values or references to const");
        auto params = std::make_shared<std::tuple<typename internal::QueuedArg<Args>::Stored...>>(
            internal::QueuedArg<Args>::Store(std::forward<Args>(args))...);
        internal::PostToAppLoop([flag = weak_flag_, t = t_, params]() mutable {
          if (flag.expired()) return;
          std::apply(
              [&t](const auto&... stored) {
                t(internal::QueuedArg<Args>::Pass(stored)...);
              },
              *params);
        });
        return;
      }
    }
    t_(std::forward<Args>(args)...);
  }

  // True once the owner is gone (or its flag was cancelled).
  bool Expired() const { return weak_flag_.expired(); }
  bool IsExpired() const { return Expired(); }

 private:
  template <typename U>
  friend class WeakCallback;

  std::weak_ptr<WeakFlag> weak_flag_;
  mutable T t_;
  QThread* loop_thread_ = nullptr;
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
    return WeakCallback<std::decay_t<CallbackType>>(
        GetWeakFlag(), std::forward<CallbackType>(closure),
        internal::AppLoopThreadOf(LoopOwner()));
  }

  // The flag is made on first use and made again once it has been released.
  std::weak_ptr<WeakFlag> GetWeakFlag() {
    if (weak_flag_.use_count() == 0) weak_flag_.reset(static_cast<WeakFlag*>(nullptr));
    return weak_flag_;
  }

 protected:
  void ReleaseWeakFlag() { weak_flag_.reset(); }
  // The QObject whose thread runs the closures: this object itself when it is one.
  virtual const QObject* LoopOwner() const;

 private:
  std::shared_ptr<WeakFlag> weak_flag_;
};

// A member-sized owner: Cancel voids every closure made from it so far; closures made
// afterwards run. A flag that is a member of a QObject names it as `owner`, so that its
// closures are tested and run on that object's thread.
class WeakCallbackFlag final : public SupportWeakCallback {
 public:
  WeakCallbackFlag() = default;
  explicit WeakCallbackFlag(const QObject* owner) : owner_(owner) {}
  // A copy is a new member of another object: it does not inherit the owner.
  WeakCallbackFlag(const WeakCallbackFlag&) = delete;
  WeakCallbackFlag& operator=(const WeakCallbackFlag&) = delete;

  void Cancel() { ReleaseWeakFlag(); }
  void Invalidate() { Cancel(); }

 protected:
  const QObject* LoopOwner() const override { return owner_; }

 private:
  const QObject* owner_ = nullptr;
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
