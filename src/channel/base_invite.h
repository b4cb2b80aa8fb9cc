#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/weak_callback.h"
#include "common/call_records.h"

// One invitation of a one-to-one call, over one signalling service. Owned by the call
// session alone, which creates it (CreateInvite), hands it the call record, calls its
// operations and deletes it after StopTasks. It reports only into the call session.
class BaseInvite : public nbase::SupportWeakCallback {
 public:
  ~BaseInvite() override = default;

  virtual void SetCallInfo(One2OneCallInfo info) = 0;
  virtual void JoinChannels(One2OneCallInfo info, bool join) = 0;
  virtual void Invite() = 0;
  virtual void Reinvite(std::string account) = 0;
  virtual void Accept() = 0;
  virtual void Refuse() = 0;
  virtual void Hangup() = 0;
  virtual void DropInvite(std::string account) = 0;
  virtual void End(bool isCaller) = 0;
  virtual void StopTasks() = 0;
  virtual bool GetChannelId(std::string& out) = 0;

 protected:
  // A result closure for a service: it takes the call session's lock, then runs only
  // while this invitation lives. The session deletes invitations under that lock, so a
  // running result never meets a deleted invitation.
  template <typename F>
  auto BindResult(F f) {
    return SessionBound<F>{GetWeakFlag(), std::move(f)};
  }

  template <typename F>
  struct SessionBound {
    std::weak_ptr<nbase::WeakFlag> flag;
    mutable F f;
    template <typename... Args>
    void operator()(Args&&... args) const {
      auto lock = LockSession();
      if (!flag.expired()) f(std::forward<Args>(args)...);
    }
  };

  static std::unique_lock<std::recursive_mutex> LockSession();
};

// 0: NIM real-time session, 1: Agora signalling; null for any other method.
std::unique_ptr<BaseInvite> CreateInvite(int method);
