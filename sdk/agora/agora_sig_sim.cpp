// The simulated signalling service and the process's one instance over it.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sdk/agora/agora_sig_sdk.h"
#include "sdk/agora/agora_sig_sim_control.h"

namespace agora_sig_sim {
namespace {

using agora_sdk_win::ICallBack;

std::string Text(const char* data, size_t size) {
  return data ? std::string(data, size) : std::string();
}

struct Peer {
  uint32_t uid = 0;
  Answer answer = Answer::kNone;
  std::string answer_extra;
  std::vector<PeerEvent> inbox;
};

// An invitation between the client and a peer, by (channel, peer).
struct Invitation {
  bool from_client = true;
  std::string extra;
};

class Service final : public agora_sdk_win::ISignallingInstance {
 public:
  explicit Service(std::string app_id) : app_id_(std::move(app_id)) {}

  // ---- the instance ----
  void callbackSet(ICallBack* handler) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Log("callbackSet", {});
    handler_ = handler;
  }
  ICallBack* callbackGet() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return handler_;
  }

  void login(const char* vendor_key, size_t vendor_key_size, const char* account,
             size_t account_size, const char* token, size_t token_size, uint32_t uid,
             const char* device_id, size_t device_id_size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string acc = Text(account, account_size);
    Log("login", {Text(vendor_key, vendor_key_size), acc, Text(token, token_size),
                  std::to_string(uid), Text(device_id, device_id_size)});
    const uint64_t generation = ++login_generation_;
    int fail = 0;
    if (acc.empty() || token_size == 0)
      fail = agora_sdk_win::kSigInvalidArgument;
    else if (fail_login_) {
      fail = fail_login_;
      fail_login_ = 0;
    }
    if (state_ != 2) state_ = 1;
    if (fail) {
      Queue(
          [this, generation] {
            if (generation == login_generation_) state_ = 0;
          },
          [fail](ICallBack* h) { h->onLoginFailed(fail); });
      return;
    }
    const uint32_t new_uid = uid ? uid : ++next_uid_;
    Queue(
        [this, generation, acc, new_uid] {
          if (generation != login_generation_) return false;
          state_ = 2;
          account_ = acc;
          uid_ = new_uid;
          return true;
        },
        [new_uid, generation](ICallBack* h) { h->onLoginSuccess(new_uid, int(generation)); });
  }

  void logout() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Log("logout", {});
    ++login_generation_;  // a login under way is dropped
    const bool was_online = state_ == 2;
    EndLogin();
    if (was_online) Queue(nullptr, [](ICallBack* h) { h->onLogout(agora_sdk_win::kSigOk); });
  }

  void channelJoin(const char* channel, size_t channel_size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string ch = Text(channel, channel_size);
    Log("channelJoin", {ch});
    int fail = 0;
    if (state_ != 2)
      fail = agora_sdk_win::kSigNotLoggedIn;
    else if (ch.empty())
      fail = agora_sdk_win::kSigInvalidArgument;
    else if (fail_join_)
      fail = std::exchange(fail_join_, 0);
    if (fail) {
      Queue(nullptr, [ch, fail](ICallBack* h) { h->onChannelJoinFailed(ch.data(), ch.size(), fail); });
      return;
    }
    channels_[ch].insert(account_);
    for (auto& peer : MembersBut(ch, account_))
      peers_[peer].inbox.push_back({"user_joined", ch, account_, ""});
    Queue(nullptr, [ch](ICallBack* h) { h->onChannelJoined(ch.data(), ch.size()); });
  }

  void channelLeave(const char* channel, size_t channel_size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string ch = Text(channel, channel_size);
    Log("channelLeave", {ch});
    if (state_ != 2 || !IsMember(ch, account_)) return;
    RemoveMember(ch, account_);
    Queue(nullptr, [ch](ICallBack* h) { h->onChannelLeaved(ch.data(), ch.size(), 0); });
  }

  void channelInviteUser2(const char* channel, size_t channel_size, const char* account,
                          size_t account_size, const char* extra, size_t extra_size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string ch = Text(channel, channel_size), acc = Text(account, account_size),
                ex = Text(extra, extra_size);
    Log("channelInviteUser2", {ch, acc, ex});
    int fail = 0;
    if (state_ != 2)
      fail = agora_sdk_win::kSigNotLoggedIn;
    else if (ch.empty() || acc.empty())
      fail = agora_sdk_win::kSigInvalidArgument;
    else if (fail_invite_)
      fail = std::exchange(fail_invite_, 0);
    else if (!peers_.count(acc))
      fail = agora_sdk_win::kSigPeerOffline;
    if (fail) {
      Queue(nullptr, [ch, acc, ex, fail](ICallBack* h) {
        h->onInviteFailed(ch.data(), ch.size(), acc.data(), acc.size(), 0, fail, ex.data(),
                          ex.size());
      });
      return;
    }
    Peer& peer = peers_[acc];
    invitations_[{ch, acc}] = {true, ex};
    peer.inbox.push_back({"invite", ch, account_, ex});
    const uint32_t uid = peer.uid;
    Queue(nullptr, [ch, acc, uid](ICallBack* h) {
      h->onInviteReceivedByPeer(ch.data(), ch.size(), acc.data(), acc.size(), uid);
    });
    if (peer.answer == Answer::kAccept) AnswerLocked(acc, ch, peer.answer_extra, true);
    if (peer.answer == Answer::kRefuse) AnswerLocked(acc, ch, peer.answer_extra, false);
  }

  void channelInviteAccept(const char* channel, size_t channel_size, const char* account,
                           size_t account_size, uint32_t uid, const char* extra,
                           size_t extra_size) override {
    ReplyToPeer("channelInviteAccept", "accept", channel, channel_size, account, account_size,
                uid, extra, extra_size);
  }

  void channelInviteRefuse(const char* channel, size_t channel_size, const char* account,
                           size_t account_size, uint32_t uid, const char* extra,
                           size_t extra_size) override {
    ReplyToPeer("channelInviteRefuse", "refuse", channel, channel_size, account, account_size,
                uid, extra, extra_size);
  }

  void channelInviteEnd(const char* channel, size_t channel_size, const char* account,
                        size_t account_size, uint32_t uid) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string ch = Text(channel, channel_size), acc = Text(account, account_size);
    Log("channelInviteEnd", {ch, acc, std::to_string(uid)});
    if (state_ != 2) return;
    invitations_.erase({ch, acc});
    auto peer = peers_.find(acc);
    if (peer != peers_.end()) peer->second.inbox.push_back({"end", ch, account_, ""});
    Queue(nullptr, [ch, acc, uid](ICallBack* h) {
      h->onInviteEndByMyself(ch.data(), ch.size(), acc.data(), acc.size(), uid);
    });
  }

  void messageInstantSend(const char* account, size_t account_size, uint32_t uid,
                          const char* msg, size_t msg_size, const char* message_id,
                          size_t message_id_size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string acc = Text(account, account_size), text = Text(msg, msg_size),
                id = Text(message_id, message_id_size);
    Log("messageInstantSend", {acc, std::to_string(uid), text, id});
    int fail = SendCheck(text);
    if (!fail && acc != account_ && !peers_.count(acc)) fail = agora_sdk_win::kSigPeerOffline;
    if (fail) return SendFailed(id, fail);
    if (acc == account_) {
      const std::string from = account_;
      const uint32_t from_uid = uid_;
      Queue(nullptr, [from, from_uid, text](ICallBack* h) {
        h->onMessageInstantReceive(from.data(), from.size(), from_uid, text.data(), text.size());
      });
    } else {
      peers_[acc].inbox.push_back({"instant", "", account_, text});
    }
    Queue(nullptr, [id](ICallBack* h) { h->onMessageSendSuccess(id.data(), id.size()); });
  }

  void messageChannelSend(const char* channel, size_t channel_size, const char* msg,
                          size_t msg_size, const char* message_id,
                          size_t message_id_size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string ch = Text(channel, channel_size), text = Text(msg, msg_size),
                id = Text(message_id, message_id_size);
    Log("messageChannelSend", {ch, text, id});
    int fail = SendCheck(text);
    if (!fail && !IsMember(ch, account_)) fail = agora_sdk_win::kSigNotInChannel;
    if (fail) return SendFailed(id, fail);
    for (auto& peer : MembersBut(ch, account_))
      peers_[peer].inbox.push_back({"channel", ch, account_, text});
    // The sender gets its own message back, as every member does.
    DeliverChannelMessage(ch, account_, uid_, text);
    Queue(nullptr, [id](ICallBack* h) { h->onMessageSendSuccess(id.data(), id.size()); });
  }

  void start() override {
    std::unique_lock<std::mutex> lock(mutex_);
    Log("start", {});
    if (running_) return;
    running_ = true;
    stop_ = false;
    while (true) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) break;
      Event event = std::move(queue_.front());
      queue_.pop_front();
      const bool deliver = !event.apply || event.apply();
      ICallBack* handler = handler_;
      delivering_ = true;
      lock.unlock();
      if (deliver && handler && event.deliver) event.deliver(handler);
      lock.lock();
      delivering_ = false;
      idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
  }

  void stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Log("stop", {});
    stop_ = true;
    wake_.notify_all();
  }

  bool isOnline() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == 2;
  }
  int getStatus() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }

  // ---- control ----
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++login_generation_;
    EndLogin();
    peers_.clear();
    channels_.clear();
    invitations_.clear();
    calls_.clear();
    queue_.clear();
    fail_login_ = fail_join_ = fail_send_ = fail_invite_ = 0;
  }
  uint32_t ClientUid() {
    std::lock_guard<std::mutex> lock(mutex_);
    return uid_;
  }
  uint32_t AddPeer(const std::string& account, uint32_t uid) {
    std::lock_guard<std::mutex> lock(mutex_);
    Peer& peer = peers_[account];
    peer.uid = uid ? uid : ++next_uid_;
    return peer.uid;
  }
  void RemovePeer(const std::string& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!peers_.count(account)) return;
    std::vector<std::string> joined;
    for (auto& channel : channels_)
      if (channel.second.count(account)) joined.push_back(channel.first);
    for (auto& ch : joined) PeerLeaveLocked(account, ch);
    peers_.erase(account);
  }
  bool PeerJoin(const std::string& account, const std::string& ch) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto peer = peers_.find(account);
    if (peer == peers_.end() || ch.empty()) return false;
    channels_[ch].insert(account);
    if (IsMember(ch, account_)) {
      const uint32_t uid = peer->second.uid;
      Queue(nullptr, [account, uid](ICallBack* h) {
        h->onChannelUserJoined(account.data(), account.size(), uid);
      });
    }
    return true;
  }
  bool PeerLeave(const std::string& account, const std::string& ch) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!peers_.count(account) || !IsMember(ch, account)) return false;
    PeerLeaveLocked(account, ch);
    return true;
  }
  bool PeerSendChannel(const std::string& account, const std::string& ch,
                       const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto peer = peers_.find(account);
    if (peer == peers_.end() || !IsMember(ch, account)) return false;
    for (auto& other : MembersBut(ch, account))
      if (other != account_) peers_[other].inbox.push_back({"channel", ch, account, message});
    if (IsMember(ch, account_)) DeliverChannelMessage(ch, account, peer->second.uid, message);
    return true;
  }
  bool PeerSendInstant(const std::string& account, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto peer = peers_.find(account);
    if (peer == peers_.end() || state_ != 2) return false;
    const uint32_t uid = peer->second.uid;
    Queue(nullptr, [account, uid, message](ICallBack* h) {
      h->onMessageInstantReceive(account.data(), account.size(), uid, message.data(),
                                 message.size());
    });
    return true;
  }
  bool PeerInvite(const std::string& account, const std::string& ch, const std::string& extra) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto peer = peers_.find(account);
    if (peer == peers_.end() || state_ != 2 || ch.empty()) return false;
    invitations_[{ch, account}] = {false, extra};
    const uint32_t uid = peer->second.uid;
    Queue(nullptr, [ch, account, uid, extra](ICallBack* h) {
      h->onInviteReceived(ch.data(), ch.size(), account.data(), account.size(), uid,
                          extra.data(), extra.size());
    });
    return true;
  }
  bool PeerAnswer(const std::string& account, const std::string& ch, const std::string& extra,
                  bool accept) {
    std::lock_guard<std::mutex> lock(mutex_);
    return AnswerLocked(account, ch, extra, accept);
  }
  bool PeerEnd(const std::string& account, const std::string& ch, const std::string& extra) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto peer = peers_.find(account);
    if (peer == peers_.end() || !invitations_.erase({ch, account}) || state_ != 2) return false;
    const uint32_t uid = peer->second.uid;
    Queue(nullptr, [ch, account, uid, extra](ICallBack* h) {
      h->onInviteEndByPeer(ch.data(), ch.size(), account.data(), account.size(), uid,
                           extra.data(), extra.size());
    });
    return true;
  }
  void SetPeerAnswer(const std::string& account, Answer answer, const std::string& extra) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto peer = peers_.find(account);
    if (peer == peers_.end()) return;
    peer->second.answer = answer;
    peer->second.answer_extra = extra;
  }
  std::vector<PeerEvent> PeerInbox(const std::string& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto peer = peers_.find(account);
    return peer == peers_.end() ? std::vector<PeerEvent>() : peer->second.inbox;
  }
  void Fail(int* which, int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    *which = code;
  }
  int* fail_login() { return &fail_login_; }
  int* fail_join() { return &fail_join_; }
  int* fail_send() { return &fail_send_; }
  int* fail_invite() { return &fail_invite_; }
  void Kick(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != 2) return;
    ++login_generation_;
    EndLogin();
    Queue(nullptr, [code](ICallBack* h) { h->onLogout(code); });
  }
  bool WaitDelivered(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(ms),
                          [this] { return queue_.empty() && !delivering_; });
  }

 private:
  struct Event {
    std::function<bool()> apply;  // runs first, on the event thread; false drops the event
    std::function<void(ICallBack*)> deliver;
  };

  void Log(const char* op, std::vector<std::string> args) { calls_.push_back({op, std::move(args)}); }

  template <typename Apply>
  void Queue(Apply apply, std::function<void(ICallBack*)> deliver) {
    Event event;
    if constexpr (std::is_same<Apply, std::nullptr_t>::value) {
    } else if constexpr (std::is_same<decltype(apply()), bool>::value) {
      event.apply = apply;
    } else {
      event.apply = [apply] {
        apply();
        return true;
      };
    }
    event.deliver = std::move(deliver);
    queue_.push_back(std::move(event));
    wake_.notify_all();
  }

  // Logged out: the client leaves its channels without events.
  void EndLogin() {
    state_ = 0;
    if (account_.empty()) return;
    std::vector<std::string> joined;
    for (auto& channel : channels_)
      if (channel.second.count(account_)) joined.push_back(channel.first);
    for (auto& ch : joined) RemoveMember(ch, account_);
  }

  bool IsMember(const std::string& ch, const std::string& account) const {
    auto channel = channels_.find(ch);
    return !account.empty() && channel != channels_.end() && channel->second.count(account);
  }
  std::vector<std::string> MembersBut(const std::string& ch, const std::string& account) const {
    std::vector<std::string> members;
    auto channel = channels_.find(ch);
    if (channel == channels_.end()) return members;
    for (auto& member : channel->second)
      if (member != account && peers_.count(member)) members.push_back(member);
    return members;
  }
  void RemoveMember(const std::string& ch, const std::string& account) {
    auto channel = channels_.find(ch);
    if (channel == channels_.end()) return;
    channel->second.erase(account);
    for (auto& peer : MembersBut(ch, account))
      peers_[peer].inbox.push_back({"user_left", ch, account, ""});
    if (channel->second.empty()) channels_.erase(channel);
  }
  void PeerLeaveLocked(const std::string& account, const std::string& ch) {
    const bool client_in = state_ == 2 && IsMember(ch, account_);
    RemoveMember(ch, account);
    if (!client_in) return;
    const uint32_t uid = peers_[account].uid;
    Queue(nullptr, [account, uid](ICallBack* h) {
      h->onChannelUserLeaved(account.data(), account.size(), uid);
    });
  }
  void DeliverChannelMessage(const std::string& ch, const std::string& from, uint32_t uid,
                             const std::string& text) {
    Queue(nullptr, [ch, from, uid, text](ICallBack* h) {
      h->onMessageChannelReceive(ch.data(), ch.size(), from.data(), from.size(), uid,
                                 text.data(), text.size());
    });
  }
  int SendCheck(const std::string& text) {
    if (state_ != 2) return agora_sdk_win::kSigNotLoggedIn;
    if (text.empty()) return agora_sdk_win::kSigInvalidArgument;
    if (text.size() > agora_sdk_win::kSigMaxMessageBytes) return agora_sdk_win::kSigMessageTooLong;
    return std::exchange(fail_send_, 0);
  }
  void SendFailed(const std::string& id, int code) {
    Queue(nullptr, [id, code](ICallBack* h) { h->onMessageSendError(id.data(), id.size(), code); });
  }
  bool AnswerLocked(const std::string& account, const std::string& ch, const std::string& extra,
                    bool accept) {
    auto peer = peers_.find(account);
    auto invitation = invitations_.find({ch, account});
    if (peer == peers_.end() || invitation == invitations_.end() ||
        !invitation->second.from_client || state_ != 2)
      return false;
    if (!accept) invitations_.erase(invitation);
    const uint32_t uid = peer->second.uid;
    Queue(nullptr, [ch, account, uid, extra, accept](ICallBack* h) {
      if (accept)
        h->onInviteAcceptedByPeer(ch.data(), ch.size(), account.data(), account.size(), uid,
                                  extra.data(), extra.size());
      else
        h->onInviteRefusedByPeer(ch.data(), ch.size(), account.data(), account.size(), uid,
                                 extra.data(), extra.size());
    });
    return true;
  }
  void ReplyToPeer(const char* op, const char* kind, const char* channel, size_t channel_size,
                   const char* account, size_t account_size, uint32_t uid, const char* extra,
                   size_t extra_size) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string ch = Text(channel, channel_size), acc = Text(account, account_size),
                ex = Text(extra, extra_size);
    Log(op, {ch, acc, std::to_string(uid), ex});
    auto invitation = invitations_.find({ch, acc});
    if (state_ != 2 || invitation == invitations_.end() || invitation->second.from_client) return;
    if (std::string(kind) == "refuse") invitations_.erase(invitation);
    peers_[acc].inbox.push_back({kind, ch, account_, ex});
  }

  const std::string app_id_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  ICallBack* handler_ = nullptr;
  std::deque<Event> queue_;
  bool running_ = false;
  bool stop_ = false;
  bool delivering_ = false;

  int state_ = 0;  // 0 logged out, 1 logging in, 2 logged in
  uint64_t login_generation_ = 0;
  std::string account_;
  uint32_t uid_ = 0;
  uint32_t next_uid_ = 10000;
  std::map<std::string, Peer> peers_;
  std::map<std::string, std::set<std::string>> channels_;
  std::map<std::pair<std::string, std::string>, Invitation> invitations_;
  std::vector<Call> calls_;
  int fail_login_ = 0;
  int fail_join_ = 0;
  int fail_send_ = 0;
  int fail_invite_ = 0;
};

std::mutex g_instance_mutex;
// Never destroyed: the thread in start() may still be waiting when the process ends.
Service* g_instance = nullptr;

// Control calls before the instance exists act on a service made for them, which the
// instance then takes over.
Service& ControlService() {
  std::lock_guard<std::mutex> lock(g_instance_mutex);
  if (!g_instance) g_instance = new Service("");
  return *g_instance;
}

}  // namespace

std::vector<Call> Calls() { return ControlService().Calls(); }
void ClearCalls() { ControlService().ClearCalls(); }
void Reset() { ControlService().Reset(); }
uint32_t ClientUid() { return ControlService().ClientUid(); }
uint32_t AddPeer(const std::string& account, uint32_t uid) {
  return ControlService().AddPeer(account, uid);
}
void RemovePeer(const std::string& account) { ControlService().RemovePeer(account); }
bool PeerJoin(const std::string& account, const std::string& channel) {
  return ControlService().PeerJoin(account, channel);
}
bool PeerLeave(const std::string& account, const std::string& channel) {
  return ControlService().PeerLeave(account, channel);
}
bool PeerSendChannel(const std::string& account, const std::string& channel,
                     const std::string& message) {
  return ControlService().PeerSendChannel(account, channel, message);
}
bool PeerSendInstant(const std::string& account, const std::string& message) {
  return ControlService().PeerSendInstant(account, message);
}
bool PeerInvite(const std::string& account, const std::string& channel,
                const std::string& extra) {
  return ControlService().PeerInvite(account, channel, extra);
}
bool PeerAccept(const std::string& account, const std::string& channel,
                const std::string& extra) {
  return ControlService().PeerAnswer(account, channel, extra, true);
}
bool PeerRefuse(const std::string& account, const std::string& channel,
                const std::string& extra) {
  return ControlService().PeerAnswer(account, channel, extra, false);
}
bool PeerEnd(const std::string& account, const std::string& channel, const std::string& extra) {
  return ControlService().PeerEnd(account, channel, extra);
}
void SetPeerAnswer(const std::string& account, Answer answer, const std::string& extra) {
  ControlService().SetPeerAnswer(account, answer, extra);
}
std::vector<PeerEvent> PeerInbox(const std::string& account) {
  return ControlService().PeerInbox(account);
}
void FailNextLogin(int code) { ControlService().Fail(ControlService().fail_login(), code); }
void FailNextJoin(int code) { ControlService().Fail(ControlService().fail_join(), code); }
void FailNextSend(int code) { ControlService().Fail(ControlService().fail_send(), code); }
void FailNextInvite(int code) { ControlService().Fail(ControlService().fail_invite(), code); }
void Kick(int code) { ControlService().Kick(code); }
bool WaitDelivered(int ms) { return ControlService().WaitDelivered(ms); }

}  // namespace agora_sig_sim

extern "C" agora_sdk_win::ISignallingInstance* getAgoraSDKInstanceWin(const char* vendor_key,
                                                                      size_t vendor_key_size) {
  if (!vendor_key || vendor_key_size == 0) return nullptr;
  std::lock_guard<std::mutex> lock(agora_sig_sim::g_instance_mutex);
  if (!agora_sig_sim::g_instance)
    agora_sig_sim::g_instance =
        new agora_sig_sim::Service(std::string(vendor_key, vendor_key_size));
  return agora_sig_sim::g_instance;
}
