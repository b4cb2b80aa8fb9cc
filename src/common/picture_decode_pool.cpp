#include "common/picture_decode_pool.h"

#include <pthread.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "common/walk_picture.h"

struct PictureDecodeTicket::Entry {
  PictureDecode decode;
  enum State { kWaiting, kRunning, kEnded };
  State state = kWaiting;
  bool ran = false;
  // Before its walk: the file's bytes (what the walk reads at most); after: the work.
  bool priced = false;
  qint64 rank = 0;
  uint64_t order = 0;
};

namespace {

using Entry = PictureDecodeTicket::Entry;

class PictureDecodePool {
 public:
  PictureDecodePool() {
    for (int i = 0; i < kPictureDecodeThreads; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~PictureDecodePool() { Stop(); }

  // Drops the decodes not begun and waits for those running; later posts are dropped.
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      for (const auto& entry : waiting_) entry->state = Entry::kEnded;
      waiting_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
  }

  void Post(const std::shared_ptr<Entry>& entry) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stopping_) {
        entry->state = Entry::kEnded;
        return;
      }
      entry->order = next_order_++;
      waiting_.push_back(entry);
    }
    wake_.notify_one();
  }

  void SetUrgency(Entry& entry, PictureUrgency urgency) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      entry.decode.urgency = urgency;
    }
    wake_.notify_all();
  }

  void Cancel(const std::shared_ptr<Entry>& entry) {
    std::lock_guard<std::mutex> hold(lock_);
    if (entry->state != Entry::kWaiting) return;
    entry->state = Entry::kEnded;
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), entry), waiting_.end());
  }

  bool Ran(const Entry& entry) {
    std::lock_guard<std::mutex> hold(lock_);
    return entry.ran;
  }

  Entry::State StateOf(const Entry& entry) {
    std::lock_guard<std::mutex> hold(lock_);
    return entry.state;
  }

  void WaitForIdle() {
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return stopping_ || (waiting_.empty() && busy_ == 0); });
  }

  void SetObserver(std::function<void(const std::wstring&, qint64)> observer) {
    std::lock_guard<std::mutex> hold(lock_);
    observer_ = std::move(observer);
  }

 private:
  static bool Costly(const Entry& entry) {
    return entry.priced && entry.rank > kCostlyPictureWork;
  }

  // The next entry a thread may take, out of the waiting list; null when none. Entries no
  // longer wanted are dropped on the way.
  std::shared_ptr<Entry> Take() {
    const auto key = [](const Entry& e) {
      return std::make_tuple(int(e.decode.urgency), e.priced, e.rank, e.order);
    };
    constexpr size_t kNone = size_t(-1);
    size_t best = kNone;
    for (size_t i = 0; i < waiting_.size();) {
      Entry& entry = *waiting_[i];
      if (entry.decode.wanted && !entry.decode.wanted()) {
        entry.state = Entry::kEnded;
        waiting_.erase(waiting_.begin() + i);
        continue;
      }
      const bool allowed = !Costly(entry) || costly_running_ < kCostlyPictureDecodes;
      if (allowed && (best == kNone || key(entry) < key(*waiting_[best]))) best = i;
      ++i;
    }
    if (best == kNone) return nullptr;
    std::shared_ptr<Entry> entry = waiting_[best];
    waiting_.erase(waiting_.begin() + best);
    return entry;
  }

  void Run() {
    pthread_setname_np(pthread_self(), "Picture Decode");
    for (;;) {
      std::shared_ptr<Entry> entry;
      std::function<void(const std::wstring&, qint64)> observer;
      bool costly = false;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [&] { return stopping_ || (entry = Take()) != nullptr; });
        if (stopping_) {
          if (entry) entry->state = Entry::kEnded;
          return;
        }
        ++busy_;
        if (entry->priced) {
          entry->state = Entry::kRunning;
          costly = Costly(*entry);
          if (costly) ++costly_running_;
          observer = observer_;
        }
      }
      if (!entry->priced) {
        // Its walk prices it; it then takes its place among the priced ones.
        const qint64 work =
            entry->decode.path.empty() ? 0 : PictureDecodeWork(entry->decode.path);
        {
          std::lock_guard<std::mutex> hold(lock_);
          entry->priced = true;
          entry->rank = work;
          if (entry->state == Entry::kWaiting && !stopping_) waiting_.push_back(entry);
          --busy_;
        }
        wake_.notify_all();
        idle_.notify_all();
        continue;
      }
      if (observer) observer(entry->decode.path, entry->rank);
      if (entry->decode.run) entry->decode.run();
      {
        std::lock_guard<std::mutex> hold(lock_);
        entry->state = Entry::kEnded;
        entry->ran = true;
        // The closures go with the decode: what they hold is its reader's.
        entry->decode = PictureDecode();
        if (costly) --costly_running_;
        --busy_;
      }
      if (costly) wake_.notify_all();
      idle_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<std::shared_ptr<Entry>> waiting_;
  int busy_ = 0;  // threads pricing or running a decode
  uint64_t next_order_ = 0;
  int costly_running_ = 0;
  bool stopping_ = false;
  std::function<void(const std::wstring&, qint64)> observer_;
  std::vector<std::thread> threads_;
};

PictureDecodePool& Pool() {
  static PictureDecodePool pool;
  return pool;
}

void StopPool() { Pool().Stop(); }

qint64 Pixels(const QSize& size) {
  return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

}  // namespace

void PictureDecodeTicket::SetUrgency(PictureUrgency urgency) {
  if (entry_) Pool().SetUrgency(*entry_, urgency);
}

void PictureDecodeTicket::Cancel() {
  if (!entry_) return;
  Pool().Cancel(entry_);
  entry_.reset();
}

bool PictureDecodeTicket::waiting() const {
  return entry_ && Pool().StateOf(*entry_) == Entry::kWaiting;
}

bool PictureDecodeTicket::pending() const {
  return entry_ && Pool().StateOf(*entry_) != Entry::kEnded;
}

bool PictureDecodeTicket::ran() const { return entry_ && Pool().Ran(*entry_); }

PictureDecodeTicket PostPictureDecode(PictureDecode decode) {
  // A decode must not outlive the application it decodes for (its decoders' plugins, the
  // loop its result goes to): the pool stops as the application object is destroyed.
  static const bool stops = (QCoreApplication::instance() && (qAddPostRoutine(StopPool), true));
  (void)stops;
  auto entry = std::make_shared<Entry>();
  if (!decode.path.empty()) entry->rank = QFileInfo(QString::fromStdWString(decode.path)).size();
  entry->decode = std::move(decode);
  Pool().Post(entry);
  return PictureDecodeTicket(entry);
}

qint64 PictureDecodeWork(const std::wstring& path) {
  QFile file(QString::fromStdWString(path));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const PictureWalk walk = WalkPicture(file, JpegWalkExtent::kWhole);
  if (walk.refused) return 0;
  // Every byte of the file is read by the decoder, a coded byte at about the cost of two
  // pixels.
  const qint64 base = Pixels(walk.size) + 2 * file.size();
  if (walk.format == PictureFormat::kJpeg) return base + walk.jpeg.scan_work;
  // A PNG's (or an icon's PNG's) rows, the most its decode inflates.
  return base + walk.inflated_bytes;
}

void WaitForIdlePictureDecodesForTesting() { Pool().WaitForIdle(); }

void SetPictureDecodeObserverForTesting(
    std::function<void(const std::wstring& path, qint64 work)> observer) {
  Pool().SetObserver(std::move(observer));
}
