#pragma once

#include <algorithm>
#include <vector>

namespace nbase {

// Lists that may be changed while they are being walked: removal during a walk leaves a
// null entry, squeezed out when the outermost walk ends.
class LazyEraser {
 public:
  virtual ~LazyEraser() = default;
  virtual void EraseNulls() = 0;

 protected:
  int depth_ = 0;
};

template <typename T>
class ObserverList : public LazyEraser {
 public:
  void AddObserver(T* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
      observers_.push_back(observer);
  }

  void RemoveObserver(T* observer) {
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end()) return;
    if (depth_ > 0)
      *it = nullptr;
    else
      observers_.erase(it);
  }

  // Calls `fn` on every observer; ones added during the walk are reached too.
  template <typename Fn>
  void Notify(Fn fn) {
    ++depth_;
    for (size_t i = 0; i < observers_.size(); ++i)
      if (T* observer = observers_[i]) fn(observer);
    if (--depth_ < 1) EraseNulls();
  }

  void EraseNulls() override {
    if (depth_ > 0) return;
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
    observers_.shrink_to_fit();
  }

  size_t size() const { return observers_.size(); }

 private:
  std::vector<T*> observers_;
};

}  // namespace nbase
