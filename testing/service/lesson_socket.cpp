#include "lesson_socket.h"

#include <openssl/pem.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <zlib.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace service_double {

namespace {

constexpr char kPathPrefix[] = "/tablet/socket/channel/";
// The type of the greeting a joining member hears: lesson messages are type 0.
constexpr int kGreetingType = 1;
// A relayed message is bounded like any other input of the double.
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;

QByteArray Pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  QByteArray out(data, int(n));
  BIO_free(bio);
  return out;
}

QByteArray Pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  QByteArray out(data, int(n));
  BIO_free(bio);
  return out;
}

// Accepts TCP connections and makes them TLS connections before the WebSocket server
// sees them, so that the double keeps hold of each member's transport.
class TlsListener : public QTcpServer {
 public:
  std::function<void(qintptr)> onIncoming;

 protected:
  void incomingConnection(qintptr fd) override { onIncoming(fd); }
};

}  // namespace

std::string GzipBytes(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  char buffer[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = deflate(&z, Z_FINISH);
    out.append(buffer, sizeof buffer - z.avail_out);
  } while (rc == Z_OK || (rc == Z_BUF_ERROR && z.avail_out == 0));
  deflateEnd(&z);
  return out;
}

namespace {
constexpr char kRecordPrefix[] = "GET /tablet/external/channel/";
// The longest request head the socket port reads before it answers or hands over.
constexpr qint64 kMaxRequestHead = 16 * 1024;
}  // namespace

class LessonSocketWorker : public QObject {
  struct HeldEcho;

 public:
  struct Member {
    QWebSocket* socket = nullptr;
    QPointer<QSslSocket> transport;
    std::string room;
    std::string user;
    bool silent = false;
    int connection = 0;  // the user's how many-th connection to the room, from 1
  };

  LessonSocketWorker(QSslConfiguration tls, bool quiet) : tls_(std::move(tls)), quiet_(quiet) {}

  // On the worker's thread.
  int Listen(int port) {
    server_ = new QWebSocketServer(QStringLiteral("kmv lesson socket"),
                                   QWebSocketServer::NonSecureMode, this);
    server_->setMaxPendingConnections(256);
    listener_ = new TlsListener;
    listener_->setParent(this);
    listener_->onIncoming = [this](qintptr fd) { OnIncoming(fd); };
    QObject::connect(server_, &QWebSocketServer::newConnection, this, [this] { OnNewConnection(); });
    if (!listener_->listen(QHostAddress::LocalHost, quint16(port))) return -1;
    return listener_->serverPort();
  }

  void OnIncoming(qintptr fd) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
      delete socket;
      return;
    }
    socket->setSslConfiguration(tls_);
    QObject::connect(socket, &QSslSocket::encrypted, this, [this, socket] {
      // The first line tells a channel-record download from a WebSocket handshake.
      auto waiting = std::make_shared<QMetaObject::Connection>();
      *waiting = QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket, waiting] {
        if (!socket->canReadLine()) {
          if (socket->bytesAvailable() > kMaxRequestHead) socket->abort();
          return;
        }
        QObject::disconnect(*waiting);
        const QByteArray line = socket->peek(512);
        if (line.startsWith(kRecordPrefix)) {
          ServeRecord(socket, line);
          return;
        }
        transports_[socket->peerPort()] = socket;
        server_->handleConnection(socket);
        // The handshake has already arrived: let the server read it.
        QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
      });
    });
    QObject::connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), socket,
                     [socket](const QList<QSslError>&) { socket->abort(); });
    socket->startServerEncryption();
  }

  void OnNewConnection() {
    while (QWebSocket* ws = server_->nextPendingConnection()) {
      // The transport is known by the peer's port (both ends are on loopback).
      QPointer<QSslSocket> transport = transports_.value(ws->peerPort());
      transports_.remove(ws->peerPort());
      ws->setParent(this);
      ws->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
      const std::string path = ws->requestUrl().path().toStdString();
      std::string room, user;
      if (!ParsePath(path, &room, &user)) {
        if (!quiet_) std::cerr << "lesson socket: refused path " << path.substr(0, 200) << "\n";
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
        ws->deleteLater();
        continue;
      }
      if (IsBlocked(room, user)) {
        // As a network that is down: the connection goes as soon as it came.
        if (!quiet_) std::cerr << "lesson socket: " << user << " blocked from room " << room << "\n";
        if (transport) transport->abort();
        ws->abort();
        ws->deleteLater();
        continue;
      }
      members_.push_back({ws, transport, room, user, false, ++connections_[{room, user}]});
      if (!quiet_) std::cerr << "lesson socket: " << user << " joined room " << room << "\n";
      AppendRecord(room, "kmv_1");
      // The service greets each member as it joins, whoever else is in the room: a
      // client counts its channel joined at the first word it hears, and the first to
      // enter an empty room would otherwise hear none. Not a lesson message (type 1), so
      // no client takes it as one and the record does not keep it.
      const Member& joined = members_.back();
      HandText(room, QString::fromStdString(Greeting(user)), [&joined](const Member& m) { return &m == &joined; });
      QObject::connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) {
        const Member* sender = Find(ws);
        if (sender && !sender->silent && LosesSend(sender->room, sender->user, text)) return;
        if (sender && !sender->silent && SendsHeld(sender->room, sender->user)) {
          heldSends_.push_back({ws, text});
          return;
        }
        TakeText(ws, text);
      });
      QObject::connect(ws, &QWebSocket::binaryMessageReceived, this,
                       [this, ws](const QByteArray& bytes) {
                         Relay(ws, [&bytes](QWebSocket* to) { to->sendBinaryMessage(bytes); });
                       });
      QObject::connect(ws, &QWebSocket::disconnected, this, [this, ws] { Forget(ws); });
    }
  }

  // Answers "GET /tablet/external/channel/<room>.gz" with the room's record, then closes.
  void ServeRecord(QSslSocket* socket, const QByteArray& line) {
    if (holdingRecords_) {
      // Answered at ReleaseRecords, as a slow service would.
      heldRecordRequests_.push_back({socket, line});
      return;
    }
    const int end = line.indexOf(' ', int(sizeof(kRecordPrefix) - 1));
    const std::string file = line.mid(int(sizeof(kRecordPrefix) - 1),
                                      end < 0 ? -1 : end - int(sizeof(kRecordPrefix) - 1))
                                 .toStdString();
    const std::string suffix = ".gz";
    std::string head;
    std::string body;
    const std::string room =
        file.size() > suffix.size() ? file.substr(0, file.size() - suffix.size()) : std::string();
    auto failing = failingRecords_.find(room);
    auto cut = cutRecords_.find(room);
    if (failing != failingRecords_.end() && failing->second > 0) {
      --failing->second;
      body = "record unavailable";
      head = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\n";
    } else if (cut != cutRecords_.end() && cut->second > 0) {
      // As a download the network cut short that the client took for whole: the gzip's
      // first half, under a length that says so.
      --cut->second;
      const std::string gz = GzipBytes(ServedRecord(room));
      body = gz.substr(0, gz.size() / 2);
      head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    } else if (file.size() > suffix.size() &&
               file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
      body = GzipBytes(ServedRecord(room));
      head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    } else {
      body = "no such record";
      head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
    }
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->readAll();
    socket->write(QByteArray::fromStdString(head + body));
    socket->disconnectFromHost();
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  }

  // {"msg":"kmv_1","type":1,"userId":"<the member>"}: what a member hears first.
  static std::string Greeting(const std::string& user) {
    Json::Value greeting(Json::objectValue);
    greeting["type"] = kGreetingType;
    greeting["msg"] = "kmv_1";
    greeting["userId"] = user;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, greeting);
  }

  static bool ParsePath(const std::string& path, std::string* room, std::string* user) {
    const std::string prefix = kPathPrefix;
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = path.substr(prefix.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size()) return false;
    *room = rest.substr(0, slash);
    *user = rest.substr(slash + 1);
    return user->find('/') == std::string::npos;
  }

  // Hands `text` to the members of `room` that `to` picks (a silent one takes nothing) and
  // notes which connections took it: one that is closing takes nothing.
  void HandText(const std::string& room, const QString& text, const std::function<bool(const Member&)>& to) {
    std::vector<std::pair<std::string, int>> took;
    for (const Member& m : members_)
      if (m.room == room && !m.silent && to(m) && m.socket->sendTextMessage(text) > 0)
        took.emplace_back(m.user, m.connection);
    std::vector<std::vector<std::pair<std::string, int>>>& log = handed_[room];
    if (log.size() < kMaxHanded) log.push_back(std::move(took));
    else handedComplete_[room] = false;
  }

  // For each text of the room that a connection of `as` took, in the order it was handed:
  // the number of `user`'s connection that took it too, 0 where none did (his link was down
  // or silent, or it was not handed to him). "complete" is false once the room handed more
  // than the log keeps.
  Json::Value Handed(const std::string& room, const std::string& user, const std::string& as) const {
    Json::Value out(Json::objectValue);
    Json::Value list(Json::arrayValue);
    auto it = handed_.find(room);
    if (it != handed_.end())
      for (const auto& took : it->second) {
        bool toAs = false;
        int connection = 0;
        for (const auto& t : took) {
          if (t.first == as) toAs = true;
          if (t.first == user) connection = t.second;
        }
        if (toAs) list.append(connection);
      }
    out["handed"] = list;
    out["complete"] = handedComplete_.count(room) == 0;
    return out;
  }

  template <typename Send>
  void Relay(QWebSocket* from, Send send) {
    const Member* sender = Find(from);
    if (!sender || sender->silent) return;
    const std::string room = sender->room;
    const bool echo = !LosesEcho(room, sender->user);
    for (const Member& m : members_)
      if (m.room == room && !m.silent && (echo || m.socket != from)) send(m.socket);
  }

  const Member* Find(QWebSocket* ws) const {
    for (const Member& m : members_)
      if (m.socket == ws) return &m;
    return nullptr;
  }

  // The channel record of a room: what its members sent, as the service keeps it.
  std::string ChannelRecord(const std::string& room) const {
    auto it = records_.find(room);
    return it == records_.end() ? std::string() : it->second;
  }

  // One record: u32 LE length including the 8-byte head, u32 LE sequence, payload.
  // A room's record stops growing at kMaxRecordBytes.
  void AppendRecord(const std::string& room, const std::string& payload) {
    std::string& record = records_[room];
    if (record.size() + payload.size() + 8 > kMaxRecordBytes) return;
    const uint32_t length = uint32_t(payload.size() + 8);
    const uint32_t tag = ++recordSeq_;
    for (uint32_t v : {length, tag})
      for (int i = 0; i < 4; ++i) record.push_back(char((v >> (8 * i)) & 0xFF));
    record += payload;
  }

  // Lesson messages ({"type":0,"msg":...}, however the sender spaced its JSON) are kept by
  // their "msg"; others are not. The payload of one, or false.
  static bool LessonPayload(const std::string& text, std::string* payload) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return false;
    if (!root.isObject() || !root["type"].isInt() || root["type"].asInt() != 0 ||
        !root["msg"].isString())
      return false;
    *payload = root["msg"].asString();
    return true;
  }
  void RecordLessonMessage(const std::string& room, const std::string& text) {
    std::string payload;
    if (LessonPayload(text, &payload)) AppendRecord(room, payload);
  }

  void ClearRecords() {
    records_.clear();
    handed_.clear();
    handedComplete_.clear();
    connections_.clear();
    failingRecords_.clear();
    cutRecords_.clear();
    ReleaseRecords();
    blocked_.clear();
    noEcho_.clear();
    holdingEchoes_.clear();
    heldEchoes_.clear();
    holdingRelays_.clear();
    heldRelays_.clear();
    deliveringTwice_.clear();
    secondCopies_.clear();
    holdingSends_.clear();
    heldSends_.clear();
    losingSends_.clear();
    laggingRecords_.clear();
  }

  void Forget(QWebSocket* ws) {
    for (auto it = members_.begin(); it != members_.end(); ++it) {
      if (it->socket != ws) continue;
      AppendRecord(it->room, "kmv_0");
      if (!quiet_) std::cerr << "lesson socket: " << it->user << " left room " << it->room << "\n";
      members_.erase(it);
      break;
    }
    ws->deleteLater();
  }

  static bool Matches(const Member& m, const std::string& room, const std::string& user) {
    return (room.empty() || m.room == room) && (user.empty() || m.user == user);
  }

  int Drop(const std::string& room, const std::string& user) {
    std::vector<Member> dropped;
    for (auto it = members_.begin(); it != members_.end();) {
      if (Matches(*it, room, user)) {
        AppendRecord(it->room, "kmv_0");
        dropped.push_back(*it);
        it = members_.erase(it);
      } else {
        ++it;
      }
    }
    for (const Member& m : dropped) {
      // Cut the TCP connection: no close frame, as when a network drops.
      if (m.transport) m.transport->abort();
      m.socket->abort();
      m.socket->deleteLater();
    }
    return int(dropped.size());
  }

  // Drops the matching members and refuses their new connections until Unblock.
  int Block(const std::string& room, const std::string& user) {
    blocked_.emplace_back(room, user);
    return Drop(room, user);
  }
  // Lifts the blocks of exactly that room and user (both empty: every block).
  int Unblock(const std::string& room, const std::string& user) {
    const size_t before = blocked_.size();
    for (auto it = blocked_.begin(); it != blocked_.end();) {
      if ((room.empty() && user.empty()) || (it->first == room && it->second == user))
        it = blocked_.erase(it);
      else
        ++it;
    }
    return int(before - blocked_.size());
  }
  bool IsBlocked(const std::string& room, const std::string& user) const {
    for (const auto& b : blocked_)
      if ((b.first.empty() || b.first == room) && (b.second.empty() || b.second == user))
        return true;
    return false;
  }

  // What the member sends is kept and relayed to the others but no longer handed back to
  // him (on his connections to come too), until Echo with the same room and user.
  void LoseEcho(const std::string& room, const std::string& user) {
    noEcho_.emplace_back(room, user);
  }
  int Echo(const std::string& room, const std::string& user) {
    const size_t before = noEcho_.size();
    for (auto it = noEcho_.begin(); it != noEcho_.end();) {
      if (it->first == room && it->second == user)
        it = noEcho_.erase(it);
      else
        ++it;
    }
    return int(before - noEcho_.size());
  }
  bool LosesEcho(const std::string& room, const std::string& user) const {
    for (const auto& b : noEcho_)
      if ((b.first.empty() || b.first == room) && (b.second.empty() || b.second == user))
        return true;
    return false;
  }

  // A text message as the service takes it: recorded, then relayed.
  void TakeText(QWebSocket* ws, const QString& text) {
    const Member* sender = Find(ws);
    if (sender && !sender->silent) RecordLessonMessage(sender->room, text.toStdString());
    // Whom this message waits for on its way (HoldRelays): they take it at ReleaseRelays.
    std::vector<std::string> heldFor;
    if (sender && !sender->silent) heldFor = HoldRelayed(*sender, text);
    const auto notHeld = [&heldFor](const Member& m) {
      return std::find(heldFor.begin(), heldFor.end(), m.user) == heldFor.end();
    };
    if (sender && !sender->silent && EchoesHeld(sender->room, sender->user)) {
      heldEchoes_.push_back({sender->room, sender->user, text});
      HandText(sender->room, text, [ws, &notHeld](const Member& m) { return m.socket != ws && notHeld(m); });
      return;
    }
    if (sender && !sender->silent) {
      const bool echo = !LosesEcho(sender->room, sender->user);
      HandText(sender->room, text,
               [ws, echo, &notHeld](const Member& m) { return notHeld(m) && (echo || m.socket != ws); });
    }
    if (sender && !sender->silent) {
      for (auto it = deliveringTwice_.begin(); it != deliveringTwice_.end(); ++it) {
        if (it->first != sender->room || it->second != sender->user) continue;
        deliveringTwice_.erase(it);
        secondCopies_.push_back({sender->room, sender->user, text});
        break;
      }
    }
  }

  // The member's next message is recorded once and relayed as ever; a second copy of it
  // waits until DeliverAgain hands it to the room's other members of that moment (a message
  // delivered twice, the second time late: on a connection that came back meanwhile, or
  // after what was sent since).
  void DeliverTwice(const std::string& room, const std::string& user) {
    deliveringTwice_.emplace_back(room, user);
  }
  int DeliverAgain(const std::string& room, const std::string& user) {
    int handed = 0;
    for (auto it = secondCopies_.begin(); it != secondCopies_.end();) {
      if (it->room != room || it->user != user) {
        ++it;
        continue;
      }
      HandText(room, it->text, [&user](const Member& m) { return m.user != user; });
      ++handed;
      it = secondCopies_.erase(it);
    }
    return handed;
  }

  // What `from` sends is recorded and relayed to the others, but on its way to `to` it waits,
  // in order, until ReleaseRelays hands it to to's connections of that moment (a message on
  // its way to `to` as his link died, handed late on the new one). `next`: only from's next
  // message, whether `to` is there or not; otherwise all he sends while `to` is there and
  // heard (a connection that is not takes nothing, as ever).
  void HoldRelays(const std::string& room, const std::string& from, const std::string& to, bool next) {
    holdingRelays_.push_back({room, from, to, next});
  }
  // Whom `sender`'s message waits for (its holds taken): each held relay of his that applies.
  std::vector<std::string> HoldRelayed(const Member& sender, const QString& text) {
    std::vector<std::string> heldFor;
    for (auto it = holdingRelays_.begin(); it != holdingRelays_.end();) {
      const HeldRelay h = *it;
      const bool applies =
          h.room == sender.room && h.from == sender.user &&
          std::find(heldFor.begin(), heldFor.end(), h.to) == heldFor.end() &&
          (h.next || std::any_of(members_.begin(), members_.end(), [&h](const Member& m) {
             return m.room == h.room && m.user == h.to && !m.silent;
           }));
      if (!applies) {
        ++it;
        continue;
      }
      heldFor.push_back(h.to);
      heldRelays_.push_back({h, text});
      it = h.next ? holdingRelays_.erase(it) : it + 1;
    }
    return heldFor;
  }
  // Lifts the holds of `from` ("" any) to `to` and hands what waited, in order.
  int ReleaseRelays(const std::string& room, const std::string& from, const std::string& to) {
    const auto matches = [&](const HeldRelay& h) {
      return h.room == room && h.to == to && (from.empty() || h.from == from);
    };
    for (auto it = holdingRelays_.begin(); it != holdingRelays_.end();)
      it = matches(*it) ? holdingRelays_.erase(it) : it + 1;
    int handed = 0;
    for (auto it = heldRelays_.begin(); it != heldRelays_.end();) {
      if (!matches(it->hold)) {
        ++it;
        continue;
      }
      HandText(room, it->text, [&to](const Member& m) { return m.user == to; });
      ++handed;
      it = heldRelays_.erase(it);
    }
    return handed;
  }
  // Hands what `held` keeps for the user, in order, to his connections now (how many texts).
  int HandHeld(std::vector<HeldEcho>* held, const std::string& room, const std::string& user) {
    int handed = 0;
    for (auto it = held->begin(); it != held->end();) {
      if (it->room != room || it->user != user) {
        ++it;
        continue;
      }
      HandText(room, it->text, [&user](const Member& m) { return m.user == user; });
      ++handed;
      it = held->erase(it);
    }
    return handed;
  }

  // The member's own messages are recorded and relayed to the others, but their echoes to
  // him wait, in order, until ReleaseEchoes hands them to his connections of that moment
  // (an echo on its way when his link died, delivered on the new one).
  void HoldEchoes(const std::string& room, const std::string& user) {
    holdingEchoes_.emplace_back(room, user);
  }
  int ReleaseEchoes(const std::string& room, const std::string& user) {
    for (auto it = holdingEchoes_.begin(); it != holdingEchoes_.end();)
      it = it->first == room && it->second == user ? holdingEchoes_.erase(it) : it + 1;
    return HandHeld(&heldEchoes_, room, user);
  }
  bool EchoesHeld(const std::string& room, const std::string& user) const {
    for (const auto& h : holdingEchoes_)
      if (h.first == room && h.second == user) return true;
    return false;
  }

  // What the member sends waits at the service, in order, neither recorded nor relayed
  // (an uplink that lags), until ReleaseSends with the same room and user.
  void HoldSends(const std::string& room, const std::string& user) {
    holdingSends_.emplace_back(room, user);
  }
  // Lifts those holds and takes what waited, in order, of the members still connected.
  int ReleaseSends(const std::string& room, const std::string& user) {
    for (auto it = holdingSends_.begin(); it != holdingSends_.end();)
      it = it->first == room && it->second == user ? holdingSends_.erase(it) : it + 1;
    std::deque<std::pair<QPointer<QWebSocket>, QString>> waiting;
    waiting.swap(heldSends_);
    int taken = 0;
    for (auto& sent : waiting) {
      const Member* sender = sent.first ? Find(sent.first) : nullptr;
      if (!sender) continue;
      if (SendsHeld(sender->room, sender->user)) {
        heldSends_.push_back(sent);
        continue;
      }
      TakeText(sent.first, sent.second);
      ++taken;
    }
    return taken;
  }
  // What the member sends is lost at the service, neither recorded nor relayed (an uplink
  // that drops it while pings still get their pongs): his next `count` lesson messages
  // (count > 0; what else he sends, whenever it goes out, is taken as ever), or all until
  // KeepSends with the same room and user.
  void LoseSends(const std::string& room, const std::string& user, int count) {
    losingSends_.push_back({room, user, count > 0 ? count : -1});
  }
  int KeepSends(const std::string& room, const std::string& user) {
    const size_t before = losingSends_.size();
    for (auto it = losingSends_.begin(); it != losingSends_.end();)
      it = it->room == room && it->user == user ? losingSends_.erase(it) : it + 1;
    return int(before - losingSends_.size());
  }
  // Whether the member's message now is lost (counting a lesson message off a hold of some).
  bool LosesSend(const std::string& room, const std::string& user, const QString& text) {
    std::string payload;
    const bool lesson = LessonPayload(text.toStdString(), &payload);
    for (auto it = losingSends_.begin(); it != losingSends_.end(); ++it) {
      if (!((it->room.empty() || it->room == room) && (it->user.empty() || it->user == user))) continue;
      if (it->left > 0 && !lesson) return false;
      if (it->left > 0 && --it->left == 0) losingSends_.erase(it);
      return true;
    }
    return false;
  }
  bool SendsHeld(const std::string& room, const std::string& user) const {
    for (const auto& h : holdingSends_)
      if ((h.first.empty() || h.first == room) && (h.second.empty() || h.second == user))
        return true;
    return false;
  }
  // The room's record downloads serve the record as it stands now (a record that lags
  // behind the room) until FreshRecords.
  void LagRecords(const std::string& room) { laggingRecords_[room] = ChannelRecord(room); }
  void FreshRecords(const std::string& room) { laggingRecords_.erase(room); }
  std::string ServedRecord(const std::string& room) const {
    auto it = laggingRecords_.find(room);
    return it != laggingRecords_.end() ? it->second : ChannelRecord(room);
  }

  void FailRecords(const std::string& room, int count) { failingRecords_[room] = count; }
  void CutRecords(const std::string& room, int count) { cutRecords_[room] = count; }
  void HoldRecords() { holdingRecords_ = true; }
  int HeldRecords() const { return static_cast<int>(heldRecordRequests_.size()); }
  int ReleaseRecords() {
    holdingRecords_ = false;
    std::vector<std::pair<QPointer<QSslSocket>, QByteArray>> held;
    held.swap(heldRecordRequests_);
    int n = 0;
    for (auto& request : held) {
      if (!request.first) continue;
      ServeRecord(request.first, request.second);
      ++n;
    }
    return n;
  }

  int Silence(const std::string& room, const std::string& user) {
    int n = 0;
    for (Member& m : members_) {
      if (!Matches(m, room, user) || m.silent) continue;
      m.silent = true;
      // The WebSocket no longer hears its transport: no pongs, nothing relayed.
      if (m.transport) QObject::disconnect(m.transport, &QIODevice::readyRead, nullptr, nullptr);
      ++n;
    }
    return n;
  }

  Json::Value Members() const {
    Json::Value out(Json::objectValue);
    for (const Member& m : members_) {
      if (!out.isMember(m.room)) out[m.room] = Json::Value(Json::arrayValue);
      out[m.room].append(m.user);
    }
    return out;
  }

  void Shutdown() {
    Drop("", "");
    if (listener_) listener_->close();
    if (server_) server_->close();
  }

  // From any thread: runs task on the worker's thread. The task travels under the
  // worker's own lock, which race checkers see; the posted event only wakes the worker
  // and is never read here (Qt's hand-over of a posted call goes through locks that an
  // uninstrumented Qt keeps from them).
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(tasksMutex_);
      tasks_.push_back(std::move(task));
    }
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + 1)));
  }

 protected:
  void customEvent(QEvent*) override {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard<std::mutex> lock(tasksMutex_);
      tasks.swap(tasks_);
    }
    // A task may delete the worker: nothing of it is touched after the tasks.
    for (auto& task : tasks) task();
  }

 private:
  std::mutex tasksMutex_;
  std::deque<std::function<void()>> tasks_;
  QSslConfiguration tls_;
  bool quiet_;
  QWebSocketServer* server_ = nullptr;
  TlsListener* listener_ = nullptr;
  std::list<Member> members_;
  static constexpr size_t kMaxRecordBytes = 64 * 1024 * 1024;
  std::map<std::string, std::string> records_;
  // Per room, for each text handed to its members (a lesson message relayed, a greeting, an
  // echo handed late, a second copy), the (user, connection) pairs that took it; at most
  // kMaxHanded texts a room.
  static constexpr size_t kMaxHanded = 1 << 20;
  std::map<std::string, std::vector<std::vector<std::pair<std::string, int>>>> handed_;
  std::map<std::string, bool> handedComplete_;
  // How many connections each (room, user) opened.
  std::map<std::pair<std::string, std::string>, int> connections_;
  // Rooms whose next record downloads are refused, and how many.
  std::map<std::string, int> failingRecords_;
  std::map<std::string, int> cutRecords_;
  // Record downloads held until ReleaseRecords.
  bool holdingRecords_ = false;
  std::vector<std::pair<QPointer<QSslSocket>, QByteArray>> heldRecordRequests_;
  uint32_t recordSeq_ = 0;
  // (room, user) pairs refused by Block; an empty part matches any.
  std::vector<std::pair<std::string, std::string>> blocked_;
  std::vector<std::pair<std::string, std::string>> noEcho_;
  // (room, user) pairs whose sending waits (HoldSends), and what waits, in order.
  std::vector<std::pair<std::string, std::string>> holdingSends_;
  std::deque<std::pair<QPointer<QWebSocket>, QString>> heldSends_;
  // Whose sending is lost (LoseSends): how many messages more (-1 until KeepSends).
  struct LosingSends {
    std::string room;
    std::string user;
    int left;
  };
  std::vector<LosingSends> losingSends_;
  // (room, user) pairs whose echoes wait (HoldEchoes), and the echoes, in order.
  struct HeldEcho {
    std::string room;
    std::string user;
    QString text;
  };
  std::vector<std::pair<std::string, std::string>> holdingEchoes_;
  std::vector<HeldEcho> heldEchoes_;
  // Whose messages to whom wait (HoldRelays), and those messages, in order.
  struct HeldRelay {
    std::string room;
    std::string from;
    std::string to;
    bool next;
  };
  struct RelayWaiting {
    HeldRelay hold;
    QString text;
  };
  std::vector<HeldRelay> holdingRelays_;
  std::vector<RelayWaiting> heldRelays_;
  // (room, user) pairs whose next message is delivered twice (DeliverTwice), and the
  // second copies waiting.
  std::vector<std::pair<std::string, std::string>> deliveringTwice_;
  std::vector<HeldEcho> secondCopies_;
  // The records served while they lag, by room.
  std::map<std::string, std::string> laggingRecords_;
  QHash<quint16, QPointer<QSslSocket>> transports_;
};

namespace {

// Runs fn on the worker's thread and returns its result. The hand-back goes through a
// promise rather than a blocking queued call, whose wait race checkers cannot see.
template <typename Fn>
auto OnWorker(LessonSocketWorker* worker, Fn fn) -> decltype(fn()) {
  std::promise<decltype(fn())> done;
  std::future<decltype(fn())> result = done.get_future();
  worker->Post([&] { done.set_value(fn()); });
  return result.get();
}

QThread* g_thread = nullptr;

}  // namespace

LessonSocket::LessonSocket() = default;
LessonSocket::~LessonSocket() { Stop(); }

bool LessonSocket::Start(const Identity& identity, int port, bool quiet, std::string* error) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(QSslCertificate(Pem(identity.cert.get()), QSsl::Pem));
  tls.setPrivateKey(QSslKey(Pem(identity.key.get()), QSsl::Ec, QSsl::Pem));
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  if (tls.privateKey().isNull() || tls.localCertificate().isNull()) {
    *error = "lesson socket: the TLS identity could not be read";
    return false;
  }
  g_thread = new QThread;
  g_thread->setObjectName("lesson socket");
  worker_ = std::make_unique<LessonSocketWorker>(tls, quiet);
  worker_->moveToThread(g_thread);
  g_thread->start();
  port_ = OnWorker(worker_.get(), [this, port] { return worker_->Listen(port); });
  if (port_ <= 0) {
    *error = "lesson socket: cannot listen on 127.0.0.1";
    return false;
  }
  return true;
}

void LessonSocket::Stop() {
  if (!worker_) return;
  OnWorker(worker_.get(), [this] {
    worker_->Shutdown();
    return 0;
  });
  // The worker's children go with it on its own thread.
  LessonSocketWorker* worker = worker_.release();
  OnWorker(worker, [worker] {
    delete worker;
    return 0;
  });
  g_thread->quit();
  g_thread->wait();
  delete g_thread;
  g_thread = nullptr;
}

int LessonSocket::Drop(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->Drop(room, user); });
}

int LessonSocket::Block(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->Block(room, user); });
}

int LessonSocket::Unblock(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->Unblock(room, user); });
}

int LessonSocket::LoseEcho(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] {
    worker_->LoseEcho(room, user);
    return 1;
  });
}

int LessonSocket::Echo(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->Echo(room, user); });
}

int LessonSocket::HoldEchoes(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] {
    worker_->HoldEchoes(room, user);
    return 1;
  });
}

int LessonSocket::ReleaseEchoes(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->ReleaseEchoes(room, user); });
}

int LessonSocket::HoldRelays(const std::string& room, const std::string& from, const std::string& to,
                             bool next) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] {
    worker_->HoldRelays(room, from, to, next);
    return 1;
  });
}

int LessonSocket::ReleaseRelays(const std::string& room, const std::string& from, const std::string& to) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->ReleaseRelays(room, from, to); });
}

int LessonSocket::DeliverTwice(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] {
    worker_->DeliverTwice(room, user);
    return 1;
  });
}

int LessonSocket::DeliverAgain(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->DeliverAgain(room, user); });
}

int LessonSocket::HoldSends(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] {
    worker_->HoldSends(room, user);
    return 1;
  });
}

int LessonSocket::LoseSends(const std::string& room, const std::string& user, int count) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] {
    worker_->LoseSends(room, user, count);
    return 1;
  });
}

int LessonSocket::KeepSends(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->KeepSends(room, user); });
}

int LessonSocket::ReleaseSends(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->ReleaseSends(room, user); });
}

void LessonSocket::LagRecords(const std::string& room, bool lag) {
  if (!worker_) return;
  OnWorker(worker_.get(), [&] {
    if (lag)
      worker_->LagRecords(room);
    else
      worker_->FreshRecords(room);
    return 0;
  });
}

int LessonSocket::Silence(const std::string& room, const std::string& user) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->Silence(room, user); });
}

void LessonSocket::FailRecords(const std::string& room, int count) {
  if (!worker_) return;
  OnWorker(worker_.get(), [&] {
    worker_->FailRecords(room, count);
    return 0;
  });
}

void LessonSocket::CutRecords(const std::string& room, int count) {
  if (!worker_) return;
  OnWorker(worker_.get(), [&] {
    worker_->CutRecords(room, count);
    return 0;
  });
}

int LessonSocket::HoldRecords(bool hold) {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] {
    if (hold) {
      worker_->HoldRecords();
      return 0;
    }
    return worker_->ReleaseRecords();
  });
}

int LessonSocket::HeldRecords() {
  if (!worker_) return 0;
  return OnWorker(worker_.get(), [&] { return worker_->HeldRecords(); });
}

void LessonSocket::Reset() {
  Drop("", "");
  if (!worker_) return;
  OnWorker(worker_.get(), [&] {
    worker_->ClearRecords();
    return 0;
  });
}

Json::Value LessonSocket::Handed(const std::string& room, const std::string& user, const std::string& as) {
  if (!worker_) return Json::Value(Json::objectValue);
  return OnWorker(worker_.get(), [&] { return worker_->Handed(room, user, as); });
}

std::string LessonSocket::ChannelRecord(const std::string& room) {
  if (!worker_) return std::string();
  return OnWorker(worker_.get(), [&] { return worker_->ChannelRecord(room); });
}

Json::Value LessonSocket::Members() {
  if (!worker_) return Json::Value(Json::objectValue);
  return OnWorker(worker_.get(), [&] { return worker_->Members(); });
}

}  // namespace service_double
