/*
 * Runs one WebSocket connection on the thread that calls Run, while other threads queue frames on
 * it. Each turn of Run reads, delivers messages and writes answers under clientLock_, then sleeps
 * in WaitForWork with the lock free, so that Send can get in. Queue takes the same lock and writes
 * at once; what the socket refuses is left to the run, woken through an eventfd. Delivery takes
 * messageLock_ inside clientLock_; closeLock_ is taken for the close callbacks once the client is
 * freed.
 */
#include "channel/ws_service.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>

#include "api/https_client.h"

namespace {

// Longest wait between two turns of a run, so that Stop and a closing connection are
// seen even if a wake-up were lost.
constexpr int kTurnMs = 10;

}  // namespace

WsService* WsService::GetInstance() {
  static WsService instance;
  return &instance;
}

// Non-blocking, so that the draining loop in WaitForWork ends when the counter is empty. Should
// eventfd fail, poll skips the negative descriptor and a turn still ends after kTurnMs.
WsService::WsService() { wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

WsService::~WsService() {
  std::lock_guard<std::recursive_mutex> guard(clientLock_);
  plainClient_.reset();
  tlsClient_.reset();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void WsService::Run(std::string url) {
  if (url.empty()) return;
  // Set before the open: the cancelled hook reads this flag and would end the handshake at once.
  running_ = true;
  url_ = url;
  isTls_ = url.find("wss://") != std::string::npos;

  easywsclient::OpenOptions options;
  options.caFile = CHttpClient::GetCaFile();
  options.timeoutMs = timeoutMs_;
  options.cancelled = [this] { return !running_.load(); };
  std::string error;
  easywsclient::WebSocketBase* client = nullptr;
  if (isTls_) {
    // Opened without clientLock_, since the handshake blocks; until the move below, Send and
    // IsConnected find no client and return.
    auto opened = easywsclient::WebSockets::openUrl(url, options, &error);
    std::lock_guard<std::recursive_mutex> guard(clientLock_);
    tlsClient_ = std::move(opened);
    client = tlsClient_.get();
  } else {
    auto opened = easywsclient::WebSocket::openUrl(url, options, &error);
    std::lock_guard<std::recursive_mutex> guard(clientLock_);
    plainClient_ = std::move(opened);
    client = plainClient_.get();
  }
  if (!client) std::fprintf(stderr, "WebSocket: cannot open %s: %s\n", url.c_str(), error.c_str());

  const auto deliver = [this](const std::string& text, easywsclient::MessageKind kind) {
    DispatchMessage(text, kind);
  };
  while (client && running_) {
    int fd;
    bool wantWrite;
    {
      std::lock_guard<std::recursive_mutex> guard(clientLock_);
      client->pumpIo(0);
      client->dispatch(deliver);
      // Answers (pongs, closes) go out in the same turn. Only written: bytes read now
      // would wait for the next turn while the poll below sleeps.
      client->flush();
      if (client->readyState() == easywsclient::WebSocketBase::CLOSED) {
        if (!client->failure().empty())
          std::fprintf(stderr, "WebSocket: %s: %s\n", url.c_str(), client->failure().c_str());
        break;
      }
      // Copied under the lock for use after it. A frame queued between here and the poll is not
      // missed: the eventfd stays readable until it is drained.
      fd = client->fd();
      wantWrite = client->hasPendingOutput();
    }
    WaitForWork(fd, wantWrite);
  }

  {
    std::lock_guard<std::recursive_mutex> guard(clientLock_);
    plainClient_.reset();
    tlsClient_.reset();
  }
  // Reached after a failed open too, so a caller waiting for the close callbacks is answered in
  // that case as well.
  NotifyClosed();
}

void WsService::WaitForWork(int fd, bool wantWrite) {
  // POLLOUT is asked for only with output pending: an idle socket is nearly always writable, and
  // the run would spin.
  pollfd fds[2] = {{fd, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {wakeFd_, POLLIN, 0}};
  if (poll(fds, 2, kTurnMs) > 0 && (fds[1].revents & POLLIN)) {
    uint64_t count;
    // The first read takes the whole count (three wakes read as 3) and resets it; the next one
    // fails and ends the loop.
    while (read(wakeFd_, &count, sizeof(count)) > 0) {
    }
  }
}

void WsService::Wake() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof(one));
}

void WsService::Stop() {
  running_ = false;
  Wake();
}

void WsService::Send(std::string text) {
  Queue([&text](easywsclient::WebSocketBase* client) { client->queueText(text); });
}

void WsService::SendPing() {
  Queue([](easywsclient::WebSocketBase* client) { client->queuePing(); });
}

void WsService::Queue(const std::function<void(easywsclient::WebSocketBase*)>& queue) {
  {
    std::lock_guard<std::recursive_mutex> guard(clientLock_);
    easywsclient::WebSocketBase* client =
        tlsClient_ ? static_cast<easywsclient::WebSocketBase*>(tlsClient_.get()) : plainClient_.get();
    if (!client) return;
    queue(client);
    // Written at once when the socket takes it (never waiting); the run writes the rest.
    client->flush();
    // With bytes left over, a run already asleep may not be polling for POLLOUT, so it must start
    // a new turn.
    if (!client->hasPendingOutput()) return;
  }
  Wake();
}

bool WsService::IsConnected() const {
  std::lock_guard<std::recursive_mutex> guard(clientLock_);
  const easywsclient::WebSocketBase* client =
      tlsClient_ ? static_cast<const easywsclient::WebSocketBase*>(tlsClient_.get())
                 : plainClient_.get();
  return client && client->readyState() == easywsclient::WebSocketBase::OPEN;
}

int WsService::AddMessageCallback(MessageFn callback) {
  return AddMessageKindCallback(
      [callback](const std::string& text, easywsclient::MessageKind) { callback(text); });
}

int WsService::AddMessageKindCallback(MessageKindFn callback) {
  // Message and close callbacks draw from one counter, so RemoveCallback can tell them apart by id
  // alone.
  const int id = nextId_++;
  std::lock_guard<std::recursive_mutex> guard(messageLock_);
  messageCallbacks_.push_back({id, std::move(callback)});
  return id;
}

int WsService::AddCloseCallback(CloseFn callback) {
  const int id = nextId_++;
  std::lock_guard<std::recursive_mutex> guard(closeLock_);
  closeCallbacks_.push_back({id, std::move(callback)});
  return id;
}

void WsService::RemoveCallback(int id) {
  {
    std::lock_guard<std::recursive_mutex> guard(messageLock_);
    for (auto it = messageCallbacks_.begin(); it != messageCallbacks_.end(); ++it)
      if (it->id == id) {
        messageCallbacks_.erase(it);
        return;
      }
  }
  std::lock_guard<std::recursive_mutex> guard(closeLock_);
  for (auto it = closeCallbacks_.begin(); it != closeCallbacks_.end(); ++it)
    if (it->id == id) {
      closeCallbacks_.erase(it);
      return;
    }
}

void WsService::DispatchMessage(const std::string& text, easywsclient::MessageKind kind) {
  std::lock_guard<std::recursive_mutex> guard(messageLock_);
  // A callback may add or remove callbacks (the lock is re-entrant): walk a snapshot of
  // ids and look each one up again.
  std::vector<int> ids;
  // With ids 1, 2, 3, if callback 1 removes 2 and adds 4, then 2 is skipped, 3 runs, and 4 waits
  // for the next message.
  ids.reserve(messageCallbacks_.size());
  for (const auto& entry : messageCallbacks_) ids.push_back(entry.id);
  for (int id : ids) {
    for (const auto& entry : messageCallbacks_) {
      if (entry.id != id) continue;
      // Called through a copy, because the callback may erase its own entry or make the vector
      // reallocate. The break then leaves the loop before its iterator is used again.
      MessageKindFn fn = entry.fn;
      fn(std::string(text), kind);
      break;
    }
  }
}

void WsService::NotifyClosed() {
  std::lock_guard<std::recursive_mutex> guard(closeLock_);
  std::vector<int> ids;
  for (const auto& entry : closeCallbacks_) ids.push_back(entry.id);
  for (int id : ids) {
    for (const auto& entry : closeCallbacks_) {
      if (entry.id != id) continue;
      CloseFn fn = entry.fn;
      fn();
      break;
    }
  }
}
