#pragma once

// The process's one WebSocket connection to the lesson server. Run blocks its thread
// (task thread 5) for the life of one connection: it opens the URL (a URL containing
// "wss://" takes the TLS-capable client, any other the plain one), then moves bytes and
// hands every received message to the message callbacks until the connection closes or
// Stop is called; then the close callbacks run once.
//
// What a caller may rely on:
//  - Send and SendPing may be called from any thread; they queue a frame on the current
//    connection (nothing when there is none or it is closing) and write what the socket
//    takes at once, never waiting on the network; the run writes any rest.
//  - Stop ends the current run promptly (also during the handshake), without a close
//    frame, and frees the connection; the close callbacks still run.
//  - Message callbacks run on the run's thread with the client lock and then the message
//    lock held (both re-entrant, so a callback may Send). Close callbacks run after the
//    connection is gone, with only the close lock held.
//  - Callbacks run in the order added; a removed one never runs again once
//    RemoveCallback has returned.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "channel/web_socket.h"

class WsService {
 public:
  using MessageFn = std::function<void(std::string)>;
  using MessageKindFn = std::function<void(const std::string&, easywsclient::MessageKind)>;
  using CloseFn = std::function<void()>;

  static WsService* GetInstance();

  WsService();
  ~WsService();
  WsService(const WsService&) = delete;
  WsService& operator=(const WsService&) = delete;

  void Run(std::string url);
  void Stop();
  void Send(std::string text);
  void SendPing();

  // Each returns an id for RemoveCallback.
  int AddMessageCallback(MessageFn callback);
  // The same, with the kind of the message's first frame.
  int AddMessageKindCallback(MessageKindFn callback);
  int AddCloseCallback(CloseFn callback);
  void RemoveCallback(int id);

  // TLS trusts the system store plus the certificates the HTTPS client trusts
  // (CHttpClient::GetCaFile: "all.pem" beside the program by default), read at the
  // start of each run.
  // Bound of each handshake step, on the replaceable tick clock (10 s by default).
  void SetTimeoutMs(int ms) { timeoutMs_ = ms; }

  // True while a run holds an open connection.
  bool IsConnected() const;
  // False once Stop asked the run to end (it ends on its thread a turn later) and until the
  // next run begins.
  bool IsRunning() const { return running_.load(); }

 private:
  void DispatchMessage(const std::string& text, easywsclient::MessageKind kind);
  void NotifyClosed();
  void Wake();
  void Queue(const std::function<void(easywsclient::WebSocketBase*)>& queue);
  void WaitForWork(int fd, bool wantWrite);

  std::unique_ptr<easywsclient::WebSocket> plainClient_;
  std::unique_ptr<easywsclient::WebSockets> tlsClient_;
  std::atomic<bool> running_{false};
  bool isTls_ = false;
  std::string url_;
  std::atomic<int> timeoutMs_{10000};

  struct MessageEntry {
    int id;
    MessageKindFn fn;
  };
  struct CloseEntry {
    int id;
    CloseFn fn;
  };
  std::vector<MessageEntry> messageCallbacks_;
  std::vector<CloseEntry> closeCallbacks_;
  std::atomic<int> nextId_{1};

  std::recursive_mutex messageLock_;
  std::recursive_mutex closeLock_;
  mutable std::recursive_mutex clientLock_;
  int wakeFd_ = -1;  // eventfd: Send and Stop wake the run's wait
};
