#include "service_double.h"

#include "api/deployment.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace service_double {
namespace {

// Larger request bodies and file parts appear in an echo or record by size and MD5 only; 65536
// bytes exactly are still kept as text.
constexpr size_t kRecordedBodyLimit = 64 * 1024;
// Once this many are kept, later requests are answered as usual but no longer stored, so the
// earliest ones survive until a reset.
constexpr size_t kMaxRecords = 10000;
// Upper bound of the size in /files/generated/<size>, 1073741824 bytes; that size itself is still
// served.
constexpr long long kMaxGeneratedBytes = 1LL << 30;

// Decides whether bytes can go into a JSON string, as the replies are written as raw UTF-8. It
// walks from one lead byte to the next and returns false at the first sequence whose shape is
// wrong; an empty string passes.
bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the sequence length: 0x41 is below 0x80 and stands
    // alone, 0xE4 shifted right by 4 is 0xE and so opens three bytes. A continuation byte such as
    // 0x9F matches none of the patterns and yields 0.
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The length test must come before the inner loop, which would otherwise read past the end
    // when the text stops in the middle of a character.
    if (len == 0 || i + len > n) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Goes by the end of the name alone, case-sensitively: "a.png" is an image, while "a.PNG" falls
// through to the general binary type.
std::string ContentTypeOf(const std::string& name) {
  auto ends = [&](const char* ext) {
    std::string e = ext;
    // The size comparison comes first because the subtraction would wrap around for a name shorter
    // than the extension.
    return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
  };
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".bmp")) return "image/bmp";
  if (ends(".json")) return "application/json";
  if (ends(".txt")) return "text/plain; charset=utf-8";
  if (ends(".html")) return "text/html; charset=utf-8";
  return "application/octet-stream";
}

// Leaves *out untouched when the file can't be opened, so callers must look at the result before
// they use it.
bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  // For an empty file this insertion sets the fail bit of ss, which is not consulted: the text is
  // then empty and the result still true.
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

// A plain file name: no folders, nothing hidden.
bool IsPlainName(const std::string& name) {
  // Refusing a leading dot covers ".." as well, and refusing both kinds of slash keeps the name
  // inside the folder it is appended to.
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

// Deterministic bytes of the generated downloads, so tests can check what arrived.
char GeneratedByte(long long offset) {
  // Depends on the absolute offset alone, so the same file results whatever the chunk size.
  // Offsets 0, 1 and 2 give 7, 138 and 13 (269 & 0xFF), and the pattern repeats after 256 bytes.
  return static_cast<char>((offset * 131 + 7) & 0xFF);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty: it would match at every position and
// the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The HTTP library files the peer's addresses among the headers.
bool IsPeerPseudoHeader(const std::string& name) {
  // The comparison is case-sensitive, hence both spellings. EchoOf drops these entries so that an
  // echo shows what the client sent.
  return name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" ||
         name == "REMOTE_PORT" || name == "local_addr" || name == "local_port" ||
         name == "remote_addr" || name == "remote_port";
}

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, which a plain char holding a
  // non-ASCII byte can be; hence the cast to unsigned char.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The form fields of a request: the raw query for GET-like requests, the form body
// for form posts. Values stay as they travel.
std::map<std::string, std::string> FieldsOf(const httplib::Request& req) {
  // emplace keeps the first value of a name, so the query wins over the form body, the body over
  // multipart fields, and "a=1&a=2" yields "1".
  std::map<std::string, std::string> fields;
  // The raw target is split rather than the library's parsed parameters, because those are already
  // percent-decoded.
  const size_t q = req.target.find('?');
  if (q != std::string::npos)
    for (auto& p : SplitQuery(req.target.substr(q + 1))) fields.emplace(p.first, p.second);
  // A POST that names no content type is read as a form too; with another type, such as JSON, the
  // body adds no fields.
  if (req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") !=
          std::string::npos ||
      (req.method == "POST" && !req.has_header("Content-Type")))
    for (auto& p : SplitQuery(req.body)) fields.emplace(p.first, p.second);
  // The library lists plain multipart fields among the files; an empty file name tells them apart
  // from real uploads, which EchoOf reports separately.
  for (const auto& f : req.files)
    if (f.second.filename.empty()) fields.emplace(f.first, f.second.content);
  return fields;
}

// Gives the fallback when the parameter is absent, not a number or out of range for long.
// std::stol stops at the first character that doesn't fit, so "12abc" counts as 12.
long ParamLong(const httplib::Request& req, const std::string& name, long fallback) {
  if (!req.has_param(name)) return fallback;
  try {
    return std::stol(req.get_param_value(name));
  } catch (...) {
    return fallback;
  }
}

}  // namespace

// Trailing slashes of the prefix are cut because EndpointPath expects the slash to follow the
// prefix: "/gw/" becomes "/gw", and a lone "/" becomes empty, which means no prefix.
ServiceDouble::ServiceDouble(Config config) : config_(std::move(config)) {
  while (!config_.pathPrefix.empty() && config_.pathPrefix.back() == '/') config_.pathPrefix.pop_back();
}

// The server threads use this object's members and must be joined before those are destroyed;
// destroying a joinable std::thread would also end the process.
ServiceDouble::~ServiceDouble() { Stop(); }

// Meaningful only after Start has bound the port. The address is one that the server certificate
// names.
std::string ServiceDouble::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

// Must happen before the listening threads start: workers read routes_ without a lock, and
// FindRoute hands out pointers into it that a growing vector would invalidate.
void ServiceDouble::Add(Route route) { routes_.push_back(std::move(route)); }

// Fills the data that sign-in, session checks and uploads are compared with. It needs the port to
// be bound, since FixtureText puts the base URL into what it reads; on failure *error says which
// fixture is at fault.
bool ServiceDouble::LoadDemoTeacher(std::string* error) {
  Json::CharReaderBuilder builder;
  std::string errs;
  std::istringstream in(FixtureText("demo_teacher.json"));
  // FixtureText returns an empty text for a missing file, which the parser refuses, so a missing
  // and a malformed file end here alike. The object check is needed because the named lookups that
  // follow would throw on an array, for example.
  if (!Json::parseFromStream(builder, in, &demo_, &errs) || !demo_.isObject()) {
    *error = "fixture demo_teacher.json missing or unreadable in " + config_.fixturesDir + " " + errs;
    return false;
  }
  // Kept beside demo_ so that a reset can restore the password in use from the fixture's value.
  demoPassword_ = demo_["password"].asString();
  Json::Value token;
  std::istringstream tin(FixtureText("upload_token.json"));
  if (!Json::parseFromStream(builder, tin, &token, &errs)) {
    *error = "fixture upload_token.json missing or unreadable " + errs;
    return false;
  }
  // A fixture without this entry leaves the token empty, and the storage routes then refuse every
  // upload.
  uploadToken_ = token["data"]["token"].asString();
  return true;
}

// Returns false with *error set at the first step that fails. What was built until then stays in
// place for Stop, which the destructor calls and which copes with servers and threads that don't
// exist yet.
bool ServiceDouble::Start(std::string* error) {
  if (!ca_.Create(error)) return false;
  // Both names are needed: BaseUrl uses the IP address, while the redirect endpoint sends clients
  // to "localhost" by default.
  if (!ca_.Issue({"localhost"}, {"127.0.0.1"}, &serverIdentity_, error)) return false;
  // Issued by the same authority but for a name nobody connects to, so a client that trusts the
  // authority can refuse this server only by checking the host name.
  if (!ca_.Issue({"wrong-host.invalid"}, {}, &wrongHostIdentity_, error)) return false;
  if (!config_.caOut.empty() && !WriteFileAtomically(config_.caOut, ca_.CertificatePem(), error))
    return false;

  if (!lessonSocket_.Start(serverIdentity_, 0, config_.quiet, error)) return false;

  server_ = std::make_unique<httplib::SSLServer>(serverIdentity_.cert.get(),
                                                 serverIdentity_.key.get());
  wrongHostServer_ = std::make_unique<httplib::SSLServer>(wrongHostIdentity_.cert.get(),
                                                          wrongHostIdentity_.key.get());
  // Has to come before the connection trackers are attached, because they need the servers' TLS
  // contexts.
  if (!server_->is_valid() || !wrongHostServer_->is_valid()) {
    *error = "TLS server set-up failed";
    return false;
  }

  AddApiRoutes();
  AddTestRoutes();
  AddFileRoutes();
  AddStorageRoutes();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The demands start from the same routine that /__test/reset uses, so a fresh double and a
    // reset one begin alike.
    ResetDemandsLocked();
  }

  // The trackers hook into the TLS contexts, so they must be in place before the first handshake
  // or that connection would be unknown to Stop.
  serverConnections_.Watch(server_->ssl_context());
  wrongHostConnections_.Watch(wrongHostServer_->ssl_context());
  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
  for (httplib::SSLServer* s : {server_.get(), wrongHostServer_.get()}) {
    // The library takes ownership of the pool. A connection keeps its worker while it lives, so
    // 256 is also the number of connections each server can serve at once; further ones wait in
    // the queue.
    s->new_task_queue = [] { return new GrowingThreadPool(256); };
    // 1 GiB. The library turns down a larger body itself, so such a request reaches neither a
    // handler nor the records.
    s->set_payload_max_length(size_t(1) << 30);
    // Connections are reused as a real server allows; each idle one holds a worker.
    // The same time-out bounds the wait for a new connection's first request. A heavily
    // loaded client can take seconds between its TLS handshake and its request; closed
    // meanwhile, its request fails ("Failed sending data to the peer"), so the wait is
    // as long as a real service's. A stop ends idle connections at once (Stop).
    s->set_keep_alive_max_count(1000);
    s->set_keep_alive_timeout(config_.keepAliveSeconds);
    // The same holds within a TLS handshake and a request: the library's 5 s read and
    // write limits cut a starved client off mid-handshake ("unexpected eof"), which its
    // tests then read as a refusal.
    s->set_read_timeout(30, 0);
    s->set_write_timeout(30, 0);
    // Headers and body go out in separate writes; without this each reply waits for
    // the peer's delayed acknowledgement.
    s->set_tcp_nodelay(true);
    // One pattern takes every path, leaving the choice to FindRoute. The library sends HEAD
    // requests through the Get handlers too, which is why FindRoute has to deal with HEAD.
    s->Get(".*", dispatch);
    s->Post(".*", dispatch);
    s->Put(".*", dispatch);
    s->Delete(".*", dispatch);
    s->Patch(".*", dispatch);
    s->Options(".*", dispatch);
  }

  // Port numbers the fixtures need (${BASE_URL}) exist only after the bind.
  if (config_.port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    // bind_to_port only tells success from failure; -1 makes a failure look like that of
    // bind_to_any_port, so one check serves both.
    port_ = server_->bind_to_port("127.0.0.1", config_.port) ? config_.port : -1;
  }
  if (port_ <= 0) {
    *error = "cannot listen on 127.0.0.1:" + std::to_string(config_.port);
    return false;
  }
  // Takes a free port even when the main port is configured, so the two can't be given the same
  // one.
  wrongHostPort_ = wrongHostServer_->bind_to_any_port("127.0.0.1");
  if (wrongHostPort_ <= 0) {
    *error = "cannot listen for the wrong-host server";
    return false;
  }
  // Also has to precede the listening threads: handlers read demo_ and uploadToken_ without taking
  // mutex_.
  if (!LoadDemoTeacher(error)) return false;
  manualLibrary_.SetFileBase(BaseUrl());

  // listen_after_bind blocks until the server is stopped, hence a thread for each server.
  serverThread_ = std::thread([this] { server_->listen_after_bind(); });
  wrongHostThread_ = std::thread([this] { wrongHostServer_->listen_after_bind(); });
  return true;
}

// Safe to call more than once: only the first call does the work, and a later one returns at once,
// without waiting for the first to finish.
void ServiceDouble::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    // Set under the mutex that Pause waits with, so a handler can't check the flag, miss the
    // notification and then sleep for its full time.
    stopping_ = true;
  }
  stopCond_.notify_all();
  // No new connections first, then an end to the open ones; cutting them while the servers still
  // accepted would let clients come straight back.
  if (server_) server_->stop();
  if (wrongHostServer_) wrongHostServer_->stop();
  // Each open connection holds a worker that the server's end joins.
  serverConnections_.CloseAll();
  wrongHostConnections_.CloseAll();
  // Not joinable when Start failed before it launched the threads; join would then throw.
  if (serverThread_.joinable()) serverThread_.join();
  if (wrongHostThread_.joinable()) wrongHostThread_.join();
  lessonSocket_.Stop();
}

// Sleeps for ms or until Stop, and doesn't say which, so a caller that goes on working must check
// stopping_ itself. The wait gives up mutex_, and other requests proceed meanwhile; the caller
// must not hold it already.
void ServiceDouble::Pause(long ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  stopCond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// ---- Dispatch ---------------------------------------------------------------

const Route* ServiceDouble::FindRoute(const std::string& method, const std::string& path) const {
  // An exact path wins at once, the first registered one if there are several. Otherwise the
  // longest matching prefix is taken: "/files/truncated/a.txt" fits both "/files/" and
  // "/files/truncated/" and gets the latter, whatever the order of registration. The result is
  // null when nothing fits.
  const Route* best = nullptr;
  // HEAD asks for what GET would answer, without the body.
  const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
  for (const Route& r : routes_) {
    if (r.method != "*" && r.method != wanted) continue;
    if (!r.prefix) {
      if (r.path == path) return &r;
    } else if (path.compare(0, r.path.size(), r.path) == 0) {
      if (!best || r.path.size() > best->path.size()) best = &r;
    }
  }
  return best;
}

// Cuts the prefix only at a path boundary. With "/gw", "/gw/member/x" becomes "/member/x" and
// *prefixed is true, while "/gwx/y" and a bare "/gw" come back unchanged with false. Without a
// configured prefix the flag is always false.
std::string ServiceDouble::EndpointPath(const std::string& path, bool* prefixed) const {
  const std::string& prefix = config_.pathPrefix;
  *prefixed = !prefix.empty() && path.compare(0, prefix.size(), prefix) == 0 &&
              path.size() > prefix.size() && path[prefix.size()] == '/';
  return *prefixed ? path.substr(prefix.size()) : path;
}

// Listed in the reply to an unknown path so that a typing error can be spotted there; "..." marks
// routes that match by prefix.
Json::Value ServiceDouble::KnownPaths() const {
  Json::Value known(Json::arrayValue);
  for (const Route& r : routes_) known.append(r.method + " " + r.path + (r.prefix ? "..." : ""));
  return known;
}

// Checks the signature or access key first, then the session, then the required fields, and
// reports the first failure. A Rejection with code 0 means admitted.
Rejection ServiceDouble::Admit(const Route& route, const httplib::Request& req) const {
  RequestView view;
  view.method = req.method;
  // Taken from the raw target because the signature covers values as they travel. Without a "?"
  // the position is npos, and substr(0, npos) below yields the whole target as the path.
  const size_t q = req.target.find('?');
  // The client signs the endpoint path, without the deployment's path prefix.
  bool prefixed = false;
  view.path = EndpointPath(req.target.substr(0, q), &prefixed);
  view.query = q == std::string::npos ? "" : req.target.substr(q + 1);
  view.body = req.body;
  // Holds a reference to the request, which is fine because the view lives no longer than this
  // call. An absent header comes back as "", as RequestView asks.
  view.header = [&req](const std::string& name) { return req.get_header_value(name); };

  CheckOptions options;
  // The expected values come from the same deployment constants the client is built with.
  // options.now stays 0, so time stamps are measured against the current time.
  options.secret = deployment::kApiSignSecret;
  options.accessKey = deployment::kApiAccessKey;
  options.daVersion = deployment::kUserAgentDaVersion;
  options.appVersion = deployment::kAppVersion;
  options.apiVersion = deployment::kUserAgentApiVersion;
  options.tsWindowSeconds = config_.tsWindowSeconds;

  Rejection r;
  switch (route.access) {
    case Access::kOpen:
      // Leaves before the field check below as well, so a list of required fields on an open route
      // has no effect.
      return r;
    case Access::kUnsignedSession:
      r = CheckAccessKey(view, options.accessKey);
      break;
    case Access::kSigned:
    case Access::kSession:
    case Access::kSessionToken:
      r = CheckSignedRequest(view, options);
      break;
  }
  if (r) return r;
  // Open routes have returned by now, so this leaves the three kinds of access that need a live
  // session.
  if (route.access != Access::kSigned) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Signing out only clears sessionValid_; the token text stays the same. A client that replays
    // the old token is refused because of the flag, not the comparison.
    const bool tokenOk = sessionValid_ && req.get_header_value("token") == demo_["token"].asString();
    // kSessionToken routes don't send "auth", so only their token is compared.
    const bool authOk = route.access == Access::kSessionToken ||
                        req.get_header_value("auth") == demo_["auth"].asString();
    if (!tokenOk || !authOk)
      return Rejection{kRejectSession, "登录已失效，请重新登录",
                       "token \"" + req.get_header_value("token") + "\" auth \"" +
                           req.get_header_value("auth") + "\"" +
                           (sessionValid_ ? "" : " (signed out)")};
  }
  // Presence is enough: "mobile=" satisfies a required "mobile", and judging the value is left to
  // the handler.
  if (!route.required.empty()) {
    const auto fields = FieldsOf(req);
    for (const auto& name : route.required)
      if (!fields.count(name)) return Rejection{400, "缺少参数 " + name, "missing field " + name};
  }
  return r;
}

void ServiceDouble::Dispatch(const httplib::Request& req, httplib::Response& res) {
  // Control calls skip the access checks, the faults and Record, so steering the double never
  // changes the request list that a test looks at. The 8 is the length of the compared text.
  if (req.path.compare(0, 8, "/__test/") == 0) {
    HandleControl(req, res);
    return;
  }
  bool prefixed = false;
  const std::string path = EndpointPath(req.path, &prefixed);
  const Route* route = FindRoute(req.method, path);
  // With a prefix the API (checked endpoints) lives below it, and downloads, the storage
  // host and the unchecked test endpoints (other hosts in a deployment) outside it.
  if (route && !config_.pathPrefix.empty() && prefixed != (route->access != Access::kOpen))
    route = nullptr;
  // A misspelt path must fail a test, never pass as an empty success.
  Rejection rejection;
  // The unknown path is answered and also recorded further down, with an empty endpoint, so a test
  // can find it afterwards.
  if (!route) {
    rejection = Rejection{404, "接口不存在: " + req.method + " " + req.path,
                          "no endpoint for " + req.method + " " + req.path +
                              (config_.pathPrefix.empty() ? "" : " (prefix " + config_.pathPrefix + ")")};
    Json::Value data(Json::objectValue);
    data["path"] = req.path;
    data["prefix"] = config_.pathPrefix;
    data["knownPaths"] = KnownPaths();
    ReplyEnvelope(res, rejection.code, rejection.msg, data, 404);
    if (!config_.quiet) {
      std::cerr << "service double: " << rejection.reason << "; known:";
      for (const auto& k : data["knownPaths"]) std::cerr << " " << k.asString() << ";";
      std::cerr << "\n";
    }
  } else if ((rejection = Admit(*route, req))) {
    // The envelope carries the exact code and HTTP only a coarse status: kRejectSession gives 401,
    // a missing field 400, and the others, such as kRejectSignature (10006), 403.
    ReplyEnvelope(res, rejection.code, rejection.msg, Json::Value(),
                  rejection.code == kRejectSession ? 401 : rejection.code == 400 ? 400 : 403);
  } else {
    // An exception that left this method would skip Record below; caught here, it becomes a 500
    // reply and is still recorded.
    try {
      // Set ahead of the handler because many handlers only supply content, and Record reads the
      // status before the library would fill in its default.
      res.status = 200;
      // A fault set on a prefix endpoint's own path covers every path below it.
      if (!ReplyFault(path, res) && !(route->prefix && ReplyFault(route->path, res)))
        route->handler(req, res);
      // "hold_answer": the request did its work at once; its answer waits for a release.
      const std::string held = HeldAnswerKey(path, route->prefix ? route->path : path);
      // Waits on this worker after the handler is done, so the effects are already visible to
      // other requests. The record is written only after the release, so a held request is not yet
      // among /__test/requests.
      if (!held.empty()) HoldUntilReleased(held);
    } catch (const std::exception& e) {
      ReplyEnvelope(res, 500, std::string("服务器内部错误: ") + e.what(), Json::Value(), 500);
    }
  }
  Record(req, res, route, rejection);
  if (!config_.quiet)
    std::cerr << "service double: " << req.method << " " << req.target << " -> " << res.status
              << (rejection ? " rejected: " + rejection.reason : std::string()) << "\n";
}

void ServiceDouble::Record(const httplib::Request& req, const httplib::Response& res,
                           const Route* route, const Rejection& rejection) {
  // Built before taking the lock, as the MD5 of a large body would otherwise keep other requests
  // waiting.
  Json::Value rec = EchoOf(req);
  bool prefixed = false;
  rec["path"] = EndpointPath(req.path, &prefixed);  // as tests name it; "target" is raw
  rec["endpoint"] = route ? route->path : "";
  rec["accepted"] = !rejection;
  rec["rejectCode"] = rejection.code;
  rec["rejectReason"] = rejection.reason;
  rec["status"] = res.status;
  std::lock_guard<std::mutex> lock(mutex_);
  // Number and append share one lock, so the numbers rise in the order of the list. The counter
  // also advances for requests that are no longer stored.
  rec["seq"] = static_cast<Json::Int64>(nextSeq_++);
  if (records_.size() < kMaxRecords) records_.append(rec);
}

// A chain of path and method tests. A known path called with a method it doesn't handle usually
// falls through to the final 404.
void ServiceDouble::HandleControl(const httplib::Request& req, httplib::Response& res) {
  if (req.path == "/__test/health") {
    res.set_content("ok", "text/plain");
  } else if (req.path == "/__test/requests" && req.method == "GET") {
    Json::Value out(Json::arrayValue);
    // Compared with the recorded path, which has no deployment prefix; an empty or absent filter
    // returns everything.
    const std::string only = req.has_param("path") ? req.get_param_value("path") : "";
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& r : records_)
      if (only.empty() || r["path"].asString() == only) out.append(r);
    ReplyJson(res, out);
  } else if (req.path == "/__test/connections" && req.method == "GET") {
    // The API host's open connections, the one asking among them.
    Json::Value out(Json::objectValue);
    out["open"] = static_cast<Json::UInt64>(serverConnections_.OpenCount());
    ReplyJson(res, out);
  } else if (req.path == "/__test/reset" && req.method == "POST") {
    // Not under mutex_: it waits for the socket's own thread, and every request would
    // wait behind it.
    lessonSocket_.Reset();
    std::lock_guard<std::mutex> lock(mutex_);
    records_ = Json::Value(Json::arrayValue);
    storage_.clear();
    blocks_.clear();
    endedIms_.clear();
    sessionValid_ = true;
    faults_.clear();
    ++releases_;  // nothing stays held past a reset
    demoPassword_ = demo_["password"].asString();
    prices_.clear();
    myStudentRemarks_.clear();
    myStudentsDeleted_.clear();
    ResetLessonsLocked();
    ResetCallsLocked();
    ResetClassroomsLocked();
    ResetAccountLocked();
    ResetAppraisalsLocked();
    ResetDemandsLocked();
    ResetClassCoursesLocked();
    manualLibrary_.Reset();
    ResetHomepageLocked();
    chatsStarted_ = Json::Value(Json::arrayValue);
    // Wakes the answers being held back; they can go on once this branch ends and gives up mutex_.
    stopCond_.notify_all();
    res.set_content("{}", "application/json");
  } else if (req.path == "/__test/lesson") {
    HandleLessonControl(req, res);
  } else if (req.path == "/__test/appraisal") {
    HandleAppraisalControl(req, res);
  } else if (req.path == "/__test/demands") {
    HandleDemandControl(req, res);
  } else if (req.path == "/__test/classroom") {
    HandleClassroomControl(req, res);
  } else if (req.path == "/__test/account") {
    HandleAccountControl(req, res);
  } else if (req.path == "/__test/class_course") {
    HandleClassCourseControl(req, res);
  } else if (req.path == "/__test/call" || req.path == "/__test/calls") {
    HandleCallControl(req, res);
  } else if (req.path == "/__test/im" && req.method == "GET") {
    std::lock_guard<std::mutex> lock(mutex_);
    ReplyJson(res, ImStateLocked());
  } else if (req.path == "/__test/prices" && req.method == "GET") {
    ReplyJson(res, PricesJson());
  } else if (req.path == "/__test/socket" && req.method == "GET" && req.get_param_value("action") == "handed") {
    // Must be tested before the plain GET of the same path below, which would otherwise answer
    // this action too.
    ReplyJson(res, lessonSocket_.Handed(req.get_param_value("room"), req.get_param_value("user"),
                                        req.get_param_value("as")));
  } else if (req.path == "/__test/socket" && req.method == "GET") {
    ReplyJson(res, lessonSocket_.Members());
  } else if (req.path == "/__test/socket" && req.method == "POST") {
    // action=drop|block|unblock|silent|noecho|echo&room=R[&user=U]; action=failrecord|cutrecord&room=R&count=N;
    // action=holdrecords|releaserecords|heldrecords; action=holdsend|releasesend&room=R&user=U;
    // action=holdecho|releaseecho&room=R&user=U; action=twice|againnow&room=R&user=U;
    // action=holdrelay&room=R&user=U&to=V (U's next message to V) | &from=F (all F sends to U);
    // action=releaserelay&room=R&user=U&to=V (U's to V) | releaserelay&room=R&user=U (any to U);
    // action=losesend&room=R&user=U[&count=N]|keepsend&room=R&user=U; action=lagrecord|freshrecord&room=R
    const std::string action = req.get_param_value("action");
    const std::string room = req.get_param_value("room");
    const std::string user = req.get_param_value("user");
    Json::Value out(Json::objectValue);
    if (action == "drop") {
      out["affected"] = lessonSocket_.Drop(room, user);
    } else if (action == "block") {
      out["affected"] = lessonSocket_.Block(room, user);
    } else if (action == "unblock") {
      out["affected"] = lessonSocket_.Unblock(room, user);
    } else if (action == "silent") {
      out["affected"] = lessonSocket_.Silence(room, user);
    } else if (action == "noecho") {
      out["affected"] = lessonSocket_.LoseEcho(room, user);
    } else if (action == "echo") {
      out["affected"] = lessonSocket_.Echo(room, user);
    } else if (action == "holdecho") {
      out["affected"] = lessonSocket_.HoldEchoes(room, user);
    } else if (action == "releaseecho") {
      out["affected"] = lessonSocket_.ReleaseEchoes(room, user);
    } else if (action == "holdrelay") {
      // "user" changes roles: with "to" it is the sender, without it the receiver. user=U&to=V
      // calls HoldRelays(room, U, V, true), and user=U&from=F calls HoldRelays(room, F, U, false).
      const std::string to = req.get_param_value("to");
      out["affected"] = to.empty() ? lessonSocket_.HoldRelays(room, req.get_param_value("from"), user, false)
                                   : lessonSocket_.HoldRelays(room, user, to, true);
    } else if (action == "releaserelay") {
      const std::string to = req.get_param_value("to");
      // The empty sender stands for any, which releases whatever is held on its way to user.
      out["affected"] = to.empty() ? lessonSocket_.ReleaseRelays(room, "", user)
                                   : lessonSocket_.ReleaseRelays(room, user, to);
    } else if (action == "twice") {
      out["affected"] = lessonSocket_.DeliverTwice(room, user);
    } else if (action == "againnow") {
      out["affected"] = lessonSocket_.DeliverAgain(room, user);
    } else if (action == "holdsend") {
      out["affected"] = lessonSocket_.HoldSends(room, user);
    } else if (action == "releasesend") {
      out["affected"] = lessonSocket_.ReleaseSends(room, user);
    } else if (action == "losesend") {
      // An absent count arrives as 0, because atoi turns an empty text into 0.
      out["affected"] = lessonSocket_.LoseSends(room, user, std::atoi(req.get_param_value("count").c_str()));
    } else if (action == "keepsend") {
      out["affected"] = lessonSocket_.KeepSends(room, user);
    } else if (action == "lagrecord" || action == "freshrecord") {
      lessonSocket_.LagRecords(room, action == "lagrecord");
      // A fixed value rather than a count of those affected, as with failrecord and cutrecord
      // below.
      out["affected"] = 1;
    } else if (action == "holdrecords") {
      out["affected"] = lessonSocket_.HoldRecords(true);
    } else if (action == "releaserecords") {
      out["affected"] = lessonSocket_.HoldRecords(false);
    } else if (action == "heldrecords") {
      out["affected"] = lessonSocket_.HeldRecords();
    } else if (action == "failrecord") {
      lessonSocket_.FailRecords(room, std::atoi(req.get_param_value("count").c_str()));
      out["affected"] = 1;
    } else if (action == "cutrecord") {
      lessonSocket_.CutRecords(room, std::atoi(req.get_param_value("count").c_str()));
      out["affected"] = 1;
    } else {
      res.status = 400;
      out["error"] = "action must be drop, block, unblock, silent, noecho or echo";
    }
    // The status is 400 only if the unknown action branch has just set it; ReplyJson needs it
    // passed on because it overwrites res.status.
    ReplyJson(res, out, res.status == 400 ? 400 : 200);
  } else if (req.path == "/__test/fault" && req.method == "POST") {
    // path=P&kind=K[&delay_ms=D]; a "body" kind takes the request body as the reply.
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string kind = req.get_param_value("kind");
    // One fault per path, so a new one replaces the old. The "body:" mark keeps the reply text and
    // its kind in a single string.
    faults_[req.get_param_value("path")] = kind == "body" ? "body:" + req.body : kind;
    // A single delay shared by all faults; a call without the parameter leaves the previous value
    // in force.
    if (req.has_param("delay_ms")) faultDelayMs_ = std::stol(req.get_param_value("delay_ms"));
    res.set_content("{}", "application/json");
  } else if (req.path == "/__test/held" && req.method == "GET") {
    // [?path=P]: only those held under P.
    Json::Value out(Json::objectValue);
    std::lock_guard<std::mutex> lock(mutex_);
    if (req.has_param("path")) {
      // Looked up with find, so that asking about a path adds no entry for it.
      const auto it = heldByKey_.find(req.get_param_value("path"));
      out["held"] = it == heldByKey_.end() ? 0 : it->second;
    } else {
      out["held"] = held_;
    }
    // Asked per path, also as an envelope, for a client that reads the program's replies;
    // the plain count stays as it was for the tests that compare it whole.
    if (req.has_param("path")) {
      out["code"] = 0;
      out["data"]["held"] = out["held"];
    }
    ReplyJson(res, out);
  } else if (req.path == "/__test/release" && req.method == "POST") {
    // [?path=P]: only those held under P, so that a test chooses the order of answers;
    // [&which=oldest|newest]: only one of them, the first or the last held there.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const std::string which = req.get_param_value("which");
      // "which" counts only together with a path; without one the request releases everything.
      if (req.has_param("path") && (which == "oldest" || which == "newest")) {
        // The oldest or newest not freed yet: one freed a moment ago may still be held.
        const std::deque<uint64_t>& tickets = heldTickets_[req.get_param_value("path")];
        std::vector<uint64_t> waiting;
        for (uint64_t t : tickets)
          if (!releasedTickets_.count(t)) waiting.push_back(t);
        // With tickets 4, 5 and 6 held and 4 already freed, "oldest" picks 5 and "newest" 6. When
        // nothing is waiting the call does nothing and isn't saved up for a later answer.
        if (!waiting.empty())
          releasedTickets_.insert(which == "oldest" ? waiting.front() : waiting.back());
      } else if (req.has_param("path")) {
        ++keyReleases_[req.get_param_value("path")];
      } else {
        ++releases_;
      }
    }
    // Sent after the lock is given up, so the woken handlers can take it right away.
    stopCond_.notify_all();
    res.set_content("{}", "application/json");
  } else if (req.path == "/__test/storage" && req.method == "GET") {
    Json::Value out(Json::objectValue);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& o : storage_) {
      Json::Value v(Json::objectValue);
      v["size"] = static_cast<Json::UInt64>(o.second.content.size());
      // Contents are reported by size and MD5, which lets a test compare an upload without
      // fetching it back.
      v["md5"] = Md5Hex(o.second.content);
      v["token"] = o.second.token;
      v["fileName"] = o.second.fileName;
      v["contentType"] = o.second.contentType;
      v["via"] = o.second.via;
      v["blocks"] = o.second.blocks;
      out[o.first] = v;
    }
    ReplyJson(res, out);
  } else {
    res.status = 404;
    res.set_content("no such control endpoint", "text/plain");
  }
}

// ---- Replies -------------------------------------------------------------------

std::string ServiceDouble::FixtureText(const std::string& name) const {
  // Part of the name can come from a request path (the fixture test endpoint), so steps to a
  // parent folder are ruled out. The empty result reads as a missing fixture to callers.
  if (name.find("..") != std::string::npos) return {};
  std::string text;
  if (!ReadFile(config_.fixturesDir + "/" + name, &text)) return {};
  text = Replace(text, "${BASE_URL}", BaseUrl());
  text = Replace(text, "${PORT}", std::to_string(port_));
  return text;
}

void ServiceDouble::ReplyFixture(httplib::Response& res, const std::string& name, int status) const {
  const std::string text = FixtureText(name);
  // An empty fixture file counts as missing too. The reply names it, so the test fails with the
  // cause in view.
  if (text.empty()) {
    ReplyEnvelope(res, 500, "fixture " + name + " missing", Json::Value(), 500);
    return;
  }
  res.status = status;
  res.set_content(text, "application/json;charset=UTF-8");
}

void ServiceDouble::ReplyJson(httplib::Response& res, const Json::Value& value, int status) const {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  res.status = status;
  res.set_content(Json::writeString(writer, value), "application/json;charset=UTF-8");
}

// The envelope's code and the HTTP status are independent: a wrong password is code 20001 with the
// default status. "data" is present in every envelope, as null when there is nothing to return.
void ServiceDouble::ReplyEnvelope(httplib::Response& res, int code, const std::string& msg,
                                  const Json::Value& data, int status) const {
  Json::Value envelope(Json::objectValue);
  envelope["code"] = code;
  envelope["msg"] = msg;
  envelope["data"] = data;
  ReplyJson(res, envelope, status);
}

// Serves both the echo endpoints and Record, so a test sees the same fields in a reply and in the
// request list.
Json::Value ServiceDouble::EchoOf(const httplib::Request& req) const {
  Json::Value echo(Json::objectValue);
  echo["method"] = req.method;
  echo["path"] = req.path;
  echo["target"] = req.target;
  const size_t q = req.target.find('?');
  echo["query"] = q == std::string::npos ? "" : req.target.substr(q + 1);
  Json::Value headers(Json::objectValue);
  // Names are lower-cased so that tests needn't know how the client spells them. When a header is
  // repeated, the last one stays.
  for (const auto& h : req.headers)
    if (!IsPeerPseudoHeader(h.first)) headers[Lower(h.first)] = h.second;
  echo["headers"] = headers;
  echo["contentType"] = req.get_header_value("Content-Type");
  echo["bodySize"] = static_cast<Json::UInt64>(req.body.size());
  echo["bodyMd5"] = Md5Hex(req.body);
  // The text is left out when it is too long or not UTF-8; bodySize and bodyMd5 above describe the
  // full body in either case.
  if (req.body.size() <= kRecordedBodyLimit && IsValidUtf8(req.body)) echo["body"] = req.body;
  Json::Value fields(Json::objectValue);
  for (const auto& f : FieldsOf(req)) fields[f.first] = f.second;
  echo["fields"] = fields;
  // Every file part of a multipart body (plain fields are among the fields above).
  Json::Value files(Json::arrayValue);
  for (const auto& f : req.files) {
    if (f.second.filename.empty()) continue;
    Json::Value part(Json::objectValue);
    part["name"] = f.first;
    part["filename"] = f.second.filename;
    part["contentType"] = f.second.content_type;
    part["size"] = static_cast<Json::UInt64>(f.second.content.size());
    part["md5"] = Md5Hex(f.second.content);
    if (f.second.content.size() <= kRecordedBodyLimit && IsValidUtf8(f.second.content))
      part["content"] = f.second.content;
    files.append(part);
  }
  echo["files"] = files;
  return echo;
}

// ---- Downloads -------------------------------------------------------------------

void ServiceDouble::AddFileRoutes() {
  // /files/<name>: a static file of the files folder.
  Add({"GET", "/files/", true, Access::kOpen, {}, [this](const httplib::Request& req, httplib::Response& res) {
         // 7 is the length of "/files/". Further slashes stay in the name and make IsPlainName
         // refuse it, so subfolders give 404.
         const std::string name = req.path.substr(7);
         std::string content;
         if (!IsPlainName(name) || !ReadFile(config_.filesDir + "/" + name, &content)) {
           res.status = 404;
           res.set_content("<html><body>404 Not Found</body></html>", "text/html");
           return;
         }
         res.set_content(content, ContentTypeOf(name).c_str());
         // A "Range: bytes=N-" is honoured: the server library cuts the body and writes
         // Content-Range once the status says partial content.
         if (!req.ranges.empty()) res.status = 206;
       }});
  // /files/truncated/<name>?bytes=N: the first N bytes of a static file.
  Add({"GET", "/files/truncated/", true, Access::kOpen, {}, [this](const httplib::Request& req, httplib::Response& res) {
         // 17 is the length of "/files/truncated/".
         const std::string name = req.path.substr(17);
         std::string content;
         if (!IsPlainName(name) || !ReadFile(config_.filesDir + "/" + name, &content)) {
           res.status = 404;
           return;
         }
         // Without the parameter half of the file is sent.
         const long bytes = ParamLong(req, "bytes", static_cast<long>(content.size()) / 2);
         // Clamped at both ends. For a file of 1000 bytes, bytes=-5 gives 0 and bytes=5000 gives
         // 1000. The announced length is that of the cut content, so to the client the reply looks
         // complete.
         content.resize(std::min(content.size(), static_cast<size_t>(std::max(0L, bytes))));
         res.set_content(content, ContentTypeOf(name).c_str());
       }});
  // /files/generated/<size>[?delay_ms=D&chunk=C]: size deterministic bytes, sent in
  // chunks of C bytes with a pause of D ms before each (for progress and time-outs), to
  // any method (an upload host that answers too much).
  Add({"*", "/files/generated/", true, Access::kOpen, {}, [this](const httplib::Request& req, httplib::Response& res) {
         // Starts at -1 so that a size that can't be parsed ends in the same refusal as a negative
         // one.
         long long size = -1;
         try {
           size = std::stoll(req.path.substr(17));
         } catch (...) {
         }
         if (size < 0 || size > kMaxGeneratedBytes) {
           res.status = 400;
           res.set_content("bad size", "text/plain");
           return;
         }
         const long delay = std::max(0L, ParamLong(req, "delay_ms", 0));
         // At least one byte per chunk, since an empty write would never bring the download
         // forward.
         const long chunk = std::max(1L, ParamLong(req, "chunk", 64 * 1024));
         // The library calls this provider again and again after the handler has returned, so the
         // values are captured by copy. The request is therefore recorded before its bytes are
         // sent.
         res.set_content_provider(
             static_cast<size_t>(size), "application/octet-stream",
             [this, delay, chunk, size](size_t offset, size_t length, httplib::DataSink& sink) {
               if (delay > 0) Pause(delay);
               {
                 std::lock_guard<std::mutex> lock(mutex_);
                 // Pause also returns early on a stop; giving false then breaks off the transfer,
                 // so the worker ends instead of sending the rest.
                 if (stopping_) return false;
               }
               // length is what is still to be sent, so the last chunk may be shorter. 150000
               // bytes at the default chunk go out as 65536, 65536 and 18928.
               const size_t n = std::min(length, static_cast<size_t>(chunk));
               std::string buf(n, '\0');
               for (size_t i = 0; i < n; ++i) buf[i] = GeneratedByte(static_cast<long long>(offset + i));
               (void)size;
               return sink.write(buf.data(), buf.size());
             });
       }});
}

// ---- Storage upload host ----------------------------------------------------------

void ServiceDouble::AddStorageRoutes() {
  // An empty token is refused even if the fixture supplied none, which a bare comparison would
  // accept.
  auto tokenOk = [this](const std::string& token) { return !token.empty() && token == uploadToken_; };
  // The storage host answers with a bare {"error": ...} object and a real HTTP status, not with
  // the envelope of the API.
  auto refuse = [this](httplib::Response& res, int status, const std::string& error) {
    Json::Value v(Json::objectValue);
    v["error"] = error;
    ReplyJson(res, v, status);
  };

  // Keeps an object and answers what the storage reports about it.
  auto store = [this](httplib::Response& res, const std::string& key, StoredObject obj) {
    // The reply is filled in first because obj is moved into storage_ below. An object stored
    // under an existing key replaces the old one.
    Json::Value v(Json::objectValue);
    v["key"] = key;
    v["hash"] = Md5Hex(obj.content);
    v["fsize"] = static_cast<Json::UInt64>(obj.content.size());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      storage_[key] = std::move(obj);
    }
    ReplyJson(res, v);
  };

  // Form upload: multipart fields token, key and file.
  auto formUpload = [tokenOk, refuse, store](const httplib::Request& req, httplib::Response& res) {
    if (!req.is_multipart_form_data()) return refuse(res, 400, "multipart form expected");
    // The library files plain multipart fields under the same lookup as uploads, so has_file also
    // finds "token" and "key".
    const std::string token = req.has_file("token") ? req.get_file_value("token").content : "";
    if (!tokenOk(token)) return refuse(res, 401, "bad token");
    if (!req.has_file("file")) return refuse(res, 400, "file is missing");
    const auto file = req.get_file_value("file");
    // Without a "key" field the object is stored under the uploaded file's own name.
    const std::string key = req.has_file("key") ? req.get_file_value("key").content : file.filename;
    store(res, key, StoredObject{file.content, token, file.filename, file.content_type, "form", 0});
  };
  // Two exact routes rather than a prefix, so a misspelt path below /storage/ doesn't pass as a
  // form upload.
  Add({"POST", "/storage", false, Access::kOpen, {}, formUpload});
  Add({"POST", "/storage/", false, Access::kOpen, {}, formUpload});

  auto upToken = [](const httplib::Request& req) {
    // 8 is the length of "UpToken " with its space. Another scheme or no header gives an empty
    // token, which tokenOk refuses.
    const std::string h = req.get_header_value("Authorization");
    return h.compare(0, 8, "UpToken ") == 0 ? h.substr(8) : std::string();
  };
  // Resumable upload, one block per request: POST /storage/block/<index>.
  Add({"POST", "/storage/block/", true, Access::kOpen, {}, [this, tokenOk, refuse, upToken](const httplib::Request& req, httplib::Response& res) {
         if (!tokenOk(upToken(req))) return refuse(res, 401, "bad token");
         if (req.body.empty()) return refuse(res, 400, "empty block");
         // Shared by the whole process and not set back by a reset, so a block name from before a
         // reset can't match a later block. Atomic because uploads run on several workers.
         static std::atomic<long long> nextBlock{1};
         const std::string ctx = "blk-" + std::to_string(nextBlock++);
         Json::Value v(Json::objectValue);
         v["ctx"] = ctx;
         v["offset"] = static_cast<Json::UInt64>(req.body.size());
         v["crc"] = Md5Hex(req.body);
         {
           std::lock_guard<std::mutex> lock(mutex_);
           // The index in the URL is not looked at; the order of the names in the later file
           // request decides how blocks are joined.
           blocks_[ctx] = req.body;
         }
         ReplyJson(res, v);
       }});
  // Then POST /storage/file?key=K&size=N with the blocks' ctx values joined by ",".
  Add({"POST", "/storage/file", false, Access::kOpen, {}, [this, tokenOk, refuse, upToken, store](const httplib::Request& req, httplib::Response& res) {
         const std::string token = upToken(req);
         if (!tokenOk(token)) return refuse(res, 401, "bad token");
         const std::string key = req.get_param_value("key");
         // Left out, the size is -1, which no content length equals, so the request is refused as
         // a mismatch.
         const long long size = ParamLong(req, "size", -1);
         StoredObject obj{{}, token, key, "application/octet-stream", "resumable", 0};
         {
           std::lock_guard<std::mutex> lock(mutex_);
           // An empty body means no blocks, so size=0 stores an empty object.
           if (!req.body.empty()) {
             // Turning commas into "&" lets SplitQuery do the separating: "blk-1,blk-2" becomes
             // two items whose names are the block names, in the order given.
             for (const auto& item : SplitQuery(Replace(req.body, ",", "&"))) {
               auto it = blocks_.find(item.first);
               // A refusal here or at the size check leaves the blocks in place, so the client can
               // send a corrected request.
               if (it == blocks_.end()) return refuse(res, 400, "unknown block " + item.first);
               obj.content += it->second;
               ++obj.blocks;
             }
           }
           if (size != static_cast<long long>(obj.content.size()))
             return refuse(res, 400, "size mismatch");
           // Blocks are dropped only once the whole object has been put together and its size
           // agrees.
           for (const auto& item : SplitQuery(Replace(req.body, ",", "&"))) blocks_.erase(item.first);
         }
         // Called outside the block above because store takes mutex_ itself, and locking it twice
         // on one thread would hang.
         store(res, key, std::move(obj));
       }});
  // Stored objects are served under the base URL that the upload token reply names.
  Add({"GET", "/storage/objects/", true, Access::kOpen, {}, [this](const httplib::Request& req, httplib::Response& res) {
         // The whole rest of the path is the key, so keys may contain slashes; 17 is the length of
         // "/storage/objects/".
         const std::string key = req.path.substr(17);
         // Held until the content is copied into the reply, as a reset or a new upload could
         // otherwise remove the object meanwhile.
         std::lock_guard<std::mutex> lock(mutex_);
         auto it = storage_.find(key);
         if (it == storage_.end()) {
           res.status = 404;
           res.set_content("{\"error\":\"no such object\"}", "application/json");
           return;
         }
         res.set_content(it->second.content, it->second.contentType.empty()
                                                  ? "application/octet-stream"
                                                  : it->second.contentType.c_str());
       }});
}

}  // namespace service_double
