// ws_echo <ws:// or wss:// URL> [--ca <PEM file>]
//
// Connects with the project's WebSocket client and sends back every message it receives,
// unchanged and of the same kind (the TLS-capable client that serves "wss://" URLs
// refuses binary messages and closes with 1003). One line per event on stdout:
//   open | message text <bytes> | message binary <bytes> | close <code> | error <reason>
// Exit status 0 after a completed close handshake (either side may begin it; Ctrl-C
// begins one with 1000), 1 after any failure. A server that stays silent is pinged after
// the time-out and, still silent after a second one, ends the run as a failure.
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/time.h"
#include "channel/web_socket.h"

namespace {

constexpr int kTimeoutMs = 10000;
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

int Usage() {
  std::fprintf(stderr, "usage: ws_echo <ws:// or wss:// URL> [--ca <PEM file>]\n");
  return 1;
}

int64_t NowMs() { return nbase::TimeTicks::Now().ToInternalValue() / 1000; }

// Runs one connection to its end; the client type decides what binary frames do.
template <typename Client>
int Echo(typename Client::pointer client) {
  using easywsclient::MessageKind;
  std::printf("open\n");
  std::fflush(stdout);
  int64_t lastHeard = NowMs();
  bool pinged = false;
  bool closing = false;
  while (client->readyState() != easywsclient::WebSocketBase::CLOSED) {
    if (g_interrupted && !closing) {
      client->beginClose(1000);
      closing = true;
    }
    client->pumpIo(50);
    bool heard = false;
    client->dispatch([&](const std::string& message, MessageKind kind) {
      heard = true;
      std::printf("message %s %zu\n", kind == MessageKind::kBinary ? "binary" : "text",
                  message.size());
      if (message == "pong" && pinged) return;  // the answer to our own ping
      if constexpr (std::is_same<Client, easywsclient::WebSocket>::value) {
        if (kind == MessageKind::kBinary) {
          client->queueBinary(message);
          return;
        }
      }
      client->queueText(message);
    });
    std::fflush(stdout);
    client->flush();
    if (heard) {
      lastHeard = NowMs();
      pinged = false;
    } else if (NowMs() - lastHeard > kTimeoutMs) {
      if (pinged) {
        std::printf("error the server is silent\n");
        return 1;
      }
      client->queuePing();
      pinged = true;
      lastHeard = NowMs();
    }
  }
  if (client->closeHandshakeCompleted() && client->failure().empty()) {
    std::printf("close %d\n", client->closeCode());
    return 0;
  }
  if (client->closeCode() != 0) std::printf("close %d\n", client->closeCode());
  std::printf("error %s\n", client->failure().empty() ? "connection ended without a close handshake"
                                                      : client->failure().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url;
  easywsclient::OpenOptions options;
  options.timeoutMs = kTimeoutMs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ca") {
      if (++i >= argc) return Usage();
      options.caFile = argv[i];
    } else if (url.empty() && arg.compare(0, 2, "--") != 0) {
      url = arg;
    } else {
      return Usage();
    }
  }
  if (url.empty()) return Usage();
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sa_handler = OnInterrupt;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  options.cancelled = [] { return g_interrupted != 0; };

  std::string error;
  int status;
  if (url.find("wss://") != std::string::npos) {
    auto client = easywsclient::WebSockets::openUrl(url, options, &error);
    status = client ? Echo<easywsclient::WebSockets>(std::move(client)) : -1;
  } else {
    auto client = easywsclient::WebSocket::openUrl(url, options, &error);
    status = client ? Echo<easywsclient::WebSocket>(std::move(client)) : -1;
  }
  if (status < 0) {
    std::printf("error %s\n", error.c_str());
    status = 1;
  }
  std::fflush(stdout);
  return status;
}
