/*
 * Checks callbacks that turn into no-ops once their owner is gone, in two designs. The nbase kind
 * watches a shared flag without keeping the owner alive, and passes calls from other threads to
 * the owner's thread when that owner is a QObject. The wcb kind needs an owner held by shared_ptr
 * and keeps it alive for the length of a call. The Qt tests expect to run on the application's
 * thread with a QCoreApplication in place, and deliver queued calls by sending posted events
 * themselves.
 */
#include "base/weak_callback.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Owner : nbase::SupportWeakCallback {
  int value = 0;
};

}  // namespace

TEST(WeakCallbackTest, DeadOwnerDropsTheCallAndItsArguments) {
  int got = 0;
  std::function<void(int, const std::string&)> cb;
  {
    Owner owner;
    cb = owner.ToWeakCallback([&got](int v, const std::string& s) { got = v + int(s.size()); });
    // 1 plus the length of "ab" gives 3; a later run would give 13.
    cb(1, "ab");
    EXPECT_EQ(got, 3);
  }
  cb(10, "abc");  // returns normally, runs nothing
  EXPECT_EQ(got, 3);
}

TEST(WeakCallbackTest, CopiesStopTogetherAndCopiedOwnersShareTheFlag) {
  int runs = 0;
  auto* owner = new Owner;
  auto first = owner->ToWeakCallback([&runs] { ++runs; });
  auto second = first;
  // Copying an owner shares its flag instead of making a new one, so callbacks from the first
  // owner stay live until the last copy is deleted.
  auto* copy = new Owner(*owner);
  delete owner;
  first();
  second();
  EXPECT_EQ(runs, 2);  // the copy keeps the shared flag alive
  delete copy;
  first();
  second();
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(first.IsExpired());
}

TEST(WeakCallbackTest, CancelVoidsEarlierClosuresOnly) {
  nbase::WeakCallbackFlag flag;
  int before = 0, after = 0;
  auto old_cb = flag.ToWeakCallback([&before] { ++before; });
  // Cancel expires the closures made so far, yet the flag object remains usable: the next
  // ToWeakCallback starts from a fresh flag.
  flag.Cancel();
  auto new_cb = flag.ToWeakCallback([&after] { ++after; });
  old_cb();
  new_cb();
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 1);
  flag.Invalidate();  // the other name of Cancel
  new_cb();
  EXPECT_EQ(after, 1);
}

TEST(WeakCallbackTest, DoubleWrapRunsOnlyWhileBothAreAlive) {
  int runs = 0;
  // Each round calls once with both alive and once after either the flag or the owner has gone, so
  // two rounds make two runs.
  for (int which : {0, 1}) {
    auto owner = std::make_unique<Owner>();
    nbase::WeakCallbackFlag flag;
    auto cb = flag.ToWeakCallback(owner->ToWeakCallback([&runs] { ++runs; }));
    cb();
    if (which == 0)
      flag.Cancel();
    else
      owner.reset();
    cb();
  }
  EXPECT_EQ(runs, 2);
}

TEST(WeakCallbackTest, FlagIsSharedWhileAliveAndRemadeAfterRelease) {
  nbase::WeakCallbackFlag flag;
  std::weak_ptr<nbase::WeakFlag> a = flag.GetWeakFlag();
  std::weak_ptr<nbase::WeakFlag> b = flag.GetWeakFlag();
  // owner_before compares control blocks, not pointers, and so still works on expired weak
  // pointers. That lets the check after Cancel prove that c belongs to a new flag, not a revived
  // one.
  EXPECT_FALSE(a.owner_before(b) || b.owner_before(a));  // one control block
  flag.Cancel();
  EXPECT_TRUE(a.expired());
  std::weak_ptr<nbase::WeakFlag> c = flag.GetWeakFlag();
  EXPECT_FALSE(c.expired());
  EXPECT_TRUE(a.owner_before(c) || c.owner_before(a));
}

TEST(WeakCallbackTest, RewrappedIntoStdFunctionKeepsTheFlag) {
  int runs = 0;
  auto owner = std::make_unique<Owner>();
  // The conversion changes the stored callable's type but must carry the weak flag along;
  // otherwise the call after the reset would still run.
  nbase::WeakCallback<std::function<void()>> wrapped = owner->ToWeakCallback([&runs] { ++runs; });
  wrapped();
  EXPECT_FALSE(wrapped.IsExpired());
  owner.reset();
  wrapped();
  EXPECT_TRUE(wrapped.IsExpired());
  EXPECT_EQ(runs, 1);
}

namespace {

struct SharedOwner : wcb::SupportWeakCallback<SharedOwner> {
  explicit SharedOwner(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
  ~SharedOwner() override { ++*destroyed_; }
  std::atomic<int>* destroyed_;
};

}  // namespace

TEST(WcbWeakCallbackTest, NeedsASharedOwner) {
  std::atomic<int> destroyed{0};
  SharedOwner on_stack(&destroyed);
  // No shared_ptr manages this object, so there is nothing to take a weak reference from, and
  // making the callback throws at once. The plain heap object below fails in the same way.
  EXPECT_THROW(on_stack.ToWeakCallback([] {}), std::bad_weak_ptr);
  auto* raw = new SharedOwner(&destroyed);
  EXPECT_THROW(raw->ToWeakCallback([] {}), std::bad_weak_ptr);
  delete raw;
}

// The worker enters the closure and spins until the main thread has dropped its own reference. The
// call then holds the only one left, so the owner must survive the body and be destroyed as the
// call returns, before join does.
TEST(WcbWeakCallbackTest, CallHoldsTheOwnerAndMayDestroyItOnItsThread) {
  std::atomic<int> destroyed{0};
  auto owner = std::make_shared<SharedOwner>(&destroyed);
  std::atomic<bool> released{false};
  std::atomic<int> runs{0};
  std::thread::id destroyed_on;
  auto cb = owner->ToWeakCallback([&] {
    ++runs;
    while (!released.load()) std::this_thread::yield();
    EXPECT_EQ(destroyed.load(), 0);  // held for the call
    // A plain variable is enough, as it is read only after the join.
    destroyed_on = std::this_thread::get_id();
  });
  std::thread worker([&] { cb(); });
  const std::thread::id worker_id = worker.get_id();
  while (runs.load() == 0) std::this_thread::yield();
  owner.reset();  // the closure now holds the last reference
  released = true;
  worker.join();
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_EQ(destroyed_on, worker_id);
  // The owner is gone, so this must run nothing; another run would make the count 2.
  cb();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_TRUE(cb.Expired());
}

namespace {

// The counters are static because GetInstance makes the object itself, leaving the test no chance
// to pass one in.
struct CountedSingleton : wcb::SingletonSupportWeakCallback<CountedSingleton> {
  static std::atomic<int> constructed;
  static std::atomic<int> created_calls;
  CountedSingleton() { ++constructed; }
  void OnSingletonCreated() override { ++created_calls; }
};
std::atomic<int> CountedSingleton::constructed{0};
std::atomic<int> CountedSingleton::created_calls{0};

}  // namespace

TEST(WcbWeakCallbackTest, SingletonIsMadeOnceUnderARace) {
  std::vector<std::thread> threads;
  // Sized up front so that each thread writes its own element and no lock is needed.
  std::vector<CountedSingleton*> seen(8, nullptr);
  std::atomic<bool> go{false};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = CountedSingleton::GetInstance().get();
    });
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(CountedSingleton::constructed.load(), 1);
  EXPECT_EQ(CountedSingleton::created_calls.load(), 1);
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
  int runs = 0;
  auto cb = CountedSingleton::GetInstance()->ToWeakCallback([&runs] { ++runs; });
  cb();
  EXPECT_EQ(runs, 1);
}

namespace {

// A receiver as the program's windows and managers are: a QObject on the application's
// thread whose results arrive from task threads.
struct QtOwner : QObject, nbase::SupportWeakCallback {
  std::string got;
  QThread* ran_on = nullptr;
};

// Calls `cb` once from another thread and waits for that thread to end.
template <typename F>
void CallFromWorker(const F& cb) {
  std::thread worker([&cb] {
    std::string text = "from worker";  // dies with the worker's stack
    cb(7, text);
  });
  // The worker's string is gone after this, so a call still queued must carry its own copy of the
  // arguments.
  worker.join();
}

}  // namespace

TEST(WeakCallbackQtTest, ACallFromAnotherThreadRunsOnTheOwnersThread) {
  auto owner = std::make_unique<QtOwner>();
  QtOwner* raw = owner.get();
  std::function<void(int, const std::string&)> cb =
      owner->ToWeakCallback([raw](int n, const std::string& s) {
        raw->got = std::to_string(n) + " " + s;
        raw->ran_on = QThread::currentThread();
      });
  CallFromWorker(cb);
  EXPECT_EQ(raw->got, "");  // nothing touched the owner off its thread
  // Delivers the queued call without running an event loop; until here the owner must be
  // unchanged.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(raw->got, "7 from worker");
  EXPECT_EQ(raw->ran_on, QCoreApplication::instance()->thread());

  cb(8, "direct");  // on the owner's thread: runs at once
  EXPECT_EQ(raw->got, "8 direct");
}

TEST(WeakCallbackQtTest, OwnerDestroyedBeforeTheQueuedCallRunsDropsIt) {
  int runs = 0;
  for (bool via_flag : {false, true}) {
    auto owner = std::make_unique<QtOwner>();
    // Given the QObject, the separate flag also sends calls to that object's thread.
    auto flag = std::make_unique<nbase::WeakCallbackFlag>(owner.get());
    auto body = [&runs](int, const std::string&) { ++runs; };
    std::function<void(int, const std::string&)> cb;
    if (via_flag)
      cb = flag->ToWeakCallback(body);
    else
      cb = owner->ToWeakCallback(body);
    CallFromWorker(cb);  // the flag was alive when the worker called
    // Both are destroyed while the call is still queued, so being alive when the call was made is
    // not enough: it must be dropped at delivery.
    flag.reset();
    owner.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 0) << "via_flag=" << via_flag;
  }
}

TEST(WeakCallbackQtTest, PlainOwnersAndFlagsWithoutOwnerStillRunWhereCalled) {
  Owner plain;
  nbase::WeakCallbackFlag flag;
  for (int which : {0, 1}) {
    std::atomic<bool> ran_on_worker{false};
    auto body = [&ran_on_worker](int, const std::string&) {
      // Without a QObject there is no thread to pass the call to, so it runs directly on the
      // worker, before the join.
      ran_on_worker = QThread::currentThread() != QCoreApplication::instance()->thread();
    };
    std::function<void(int, const std::string&)> cb =
        which == 0 ? std::function<void(int, const std::string&)>(plain.ToWeakCallback(body))
                   : std::function<void(int, const std::string&)>(flag.ToWeakCallback(body));
    CallFromWorker(cb);
    EXPECT_TRUE(ran_on_worker) << which;
  }
}

TEST(WeakCallbackQtTest, AQueuedCStringIsCopiedBeforeTheCallersBufferGoes) {
  struct Case {
    const char* text;  // null: the caller passes a null C string
  };
  // An empty string must arrive as a pointer to "" and a null one as null; the copy may not merge
  // the two.
  for (const Case& c : {Case{"json {\"code\":200}"}, Case{""}, Case{nullptr}}) {
    auto owner = std::make_unique<QtOwner>();
    QtOwner* raw = owner.get();
    bool got_null = false;
    std::function<void(int, const char*)> cb =
        owner->ToWeakCallback([raw, &got_null](int n, const char* s) {
          got_null = s == nullptr;
          raw->got = std::to_string(n) + ":" + (s ? s : "");
        });
    std::thread worker([&cb, &c] {
      std::vector<char> buffer;  // freed and scribbled over before the call runs
      const char* arg = nullptr;
      if (c.text) {
        // The extra byte copies the terminator.
        buffer.assign(c.text, c.text + std::strlen(c.text) + 1);
        arg = buffer.data();
      }
      cb(3, arg);
      // Overwriting makes a queued bare pointer fail visibly, as freed memory might still hold the
      // old text.
      std::fill(buffer.begin(), buffer.end(), 'X');
    });
    worker.join();
    EXPECT_EQ(raw->got, "");
    QCoreApplication::sendPostedEvents();
    const std::string label = c.text ? c.text : "(null)";
    EXPECT_EQ(raw->got, "3:" + std::string(c.text ? c.text : "")) << label;
    EXPECT_EQ(got_null, c.text == nullptr) << label;
  }
}
