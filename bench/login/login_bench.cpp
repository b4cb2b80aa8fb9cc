// The sign-in chain (login, five content types, profile check, profile, configuration,
// IM token) against the service double on loopback: from the login button's click to
// the main window shown (the login window with the signalling stand-in and an IM login
// that answers at once), the account chain alone through VlmtLogin, each request of it
// alone, and the same requests made with libcurl in this process over one connection
// kept open (as the client's own transfers are), so that the two columns differ only by
// what the client adds. Medians of 10 runs, in milliseconds.
//
//   kmv_login_bench [runs]
#include <QApplication>
#include <QPushButton>
#include <QEventLoop>
#include <curl/curl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "agora/ag_login_manager.h"
#include "api/api_settings.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "base/base_thread_manager.h"
#include "login/large_login_form_ex.h"
#include "login/login_form_ex.h"
#include "login/service_logins.h"
#include "ui/c_line_edit.h"
#include "ui/resource_init.h"
#include "api/endpoint_table.h"
#include "api/https_client.h"
#include "api/request_signing.h"
#include "common/meta_types.h"
#include "homepage/dictionary_manager.h"
#include "login/login_api.h"
#include "login/vlmt_login.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the event loop until done() holds.
void Wait(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One request through the login API; the time until its closure ran.
double Timed(const std::function<void(std::function<void()>)>& send) {
  bool finished = false;
  const auto start = Clock::now();
  send([&] { finished = true; });
  Wait([&] { return finished; });
  return Ms(start);
}

struct Step {
  std::string name;
  std::function<void(std::function<void()>)> send;  // through the client
  std::string method;
  std::string path;
  std::map<std::string, std::string> fields;
};

// libcurl in this process, one easy handle for every request, so that the connection
// (and its TLS session) is made once and kept, as the client's transfers keep theirs.
class CurlPeer {
 public:
  CurlPeer(const kmvtest::ServiceDoubleProcess& service, const Json::Value& demo)
      : service_(service), demo_(demo), curl_(curl_easy_init()) {}
  ~CurlPeer() {
    if (curl_) curl_easy_cleanup(curl_);
  }
  CurlPeer(const CurlPeer&) = delete;
  CurlPeer& operator=(const CurlPeer&) = delete;

  // Signs and sends the step's request with the session headers; true on a 200.
  bool Send(const Step& step) {
    if (!curl_) return false;
    std::string url = service_.BaseUrl() + step.path;
    std::string body;
    std::multimap<std::string, std::string> params(step.fields.begin(), step.fields.end());
    if (step.method == "GET") {
      SignRequestParams(step.path, params);
      url += ToQueryString(params);
    } else {
      for (const auto& f : step.fields) body += (body.empty() ? "" : "&") + f.first + "=" + f.second;
      std::multimap<std::string, std::string> signing{{"body", body}};
      SignRequestParams(step.path, signing);
      url += "?ts=" + signing.find("ts")->second + "&sign=" + signing.find("sign")->second;
      params = signing;
    }
    const std::string headerLines[] = {
        "zr-access-key: vlmt",
        "zr-nonce: " + params.find("ts")->second,
        "zr-sign: " + params.find("sign")->second,
        "token: " + demo_["token"].asString(),
        "auth: " + demo_["auth"].asString(),
    };
    curl_slist* headers = nullptr;
    for (const std::string& line : headerLines) headers = curl_slist_append(headers, line.c_str());
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_CAINFO, service_.CaFile().c_str());
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, userAgent_.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Discard);
    if (step.method == "POST") {
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    } else {
      curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    }
    const CURLcode result = curl_easy_perform(curl_);
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return result == CURLE_OK && status == 200;
  }

 private:
  static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

  const kmvtest::ServiceDoubleProcess& service_;
  const Json::Value& demo_;
  const std::string userAgent_ = BuildUserAgent();
  CURL* curl_;
};

// The IM login as the IM layer reports it, answering 200 at once on task thread 3.
NimLoginHooks ImmediateImLogin() {
  static std::vector<std::function<void(int)>> observers;
  NimLoginHooks hooks;
  hooks.regLoginResultObserver = [](std::function<void(int)> f) { observers.push_back(f); };
  hooks.doLogin = [](const std::string&, const std::string&) {
    PostTask(kThreadUiHelper, [] {
      for (auto& f : observers) f(200);
    });
  };
  return hooks;
}

// From the click on the login button to the main window shown, per run.
std::vector<double> ClickToMainWindow(kmvtest::ServiceDoubleProcess& service, int runs,
                                      const std::string& mobile, const std::string& password) {
  BaseThreadManager::GetInstance().StartThreads();
  AGLoginManager::GetInstance()->SetAppId("0123456789abcdef0123456789abcdef");
  std::thread sdk([] { AGLoginManager::GetInstance()->StartSdk(); });
  NetEaseLogin::SetHooks(ImmediateImLogin());
  LargeLoginFormEx::SetHooks({[]() -> QWidget* { return ShowMainWindow(); }, nullptr, nullptr});
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    service.Reset();
    DictionaryManager::Instance().ClearForTesting();
    // Each run signs in from scratch, the signalling service included.
    LoginAgora::GetInstance()->Logout();
    LargeLoginFormEx* window = ShowLoginWindow(LargeLoginFormEx::kWindowName);
    LoginFormEx* page = window->LoginPage();
    page->MobileField()->SetText(QString::fromStdString(mobile));
    page->PasswordField()->SetText(QString::fromStdString(password));
    auto* button = page->findChild<QPushButton*>("btn_login_401");
    Wait([&] { return button->isEnabled(); });
    const auto start = Clock::now();
    button->click();
    Wait([] { return GetMainWindow() && GetMainWindow()->isVisible(); });
    times.push_back(Ms(start));
    delete GetMainWindow();
    QCoreApplication::processEvents();
  }
  LoginAgora::GetInstance()->Logout();
  AGLoginManager::GetInstance()->StopSdk();
  sdk.join();
  BaseThreadManager::GetInstance().StopThreads();
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterMetaTypes();
  InitUiResources();
  // The windows' artwork, as the program has it.
  InitAppResources();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

  kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error, {"--quiet"})) {
    std::fprintf(stderr, "service double: %s\n", error.c_str());
    return 1;
  }
  service.TrustInThisProcess();
  InitApiSettings();
  SetApiBaseUrl(service.Host());
  SetApiPort(service.Port());
  CHttpClient::SetCaFile(service.CaFile());
  const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
  const std::string mobile = demo["mobile"].asString();
  const std::string password = demo["password"].asString();

  // The whole chain, from Login to SignalLoginSuccess, with an empty content cache.
  std::vector<double> chain;
  for (int i = 0; i < runs; ++i) {
    service.Reset();
    DictionaryManager::Instance().ClearForTesting();
    VlmtLogin login;
    int code = 0;
    QObject::connect(&login, &VlmtLogin::SignalLoginSuccess,
                     [&](bool, std::wstring, int c) { code = c; });
    const auto start = Clock::now();
    login.Login(mobile, password);
    Wait([&] { return code != 0; });
    chain.push_back(Ms(start));
    if (code != 10010) {
      std::fprintf(stderr, "sign-in failed with %d\n", code);
      return 1;
    }
  }

  const std::vector<double> clickToMain = ClickToMainWindow(service, runs, mobile, password);

  std::vector<Step> steps;
  steps.push_back({"login", [&](std::function<void()> d) { RequestLogin(mobile, password, [d](int, std::wstring) { d(); }); },
                   "POST", PATH_TEACHER_LOGIN, {{"domainCode", "1"}, {"mobile", mobile}, {"password", password}}});
  for (int type : {1, 7, 42, 43, 54})
    steps.push_back({"content type " + std::to_string(type),
                     [type](std::function<void()> d) {
                       DictionaryManager::Instance().ClearForTesting();
                       DictionaryManager::Instance().RequestTypes({type}, [d](int, std::wstring) { d(); });
                     },
                     "GET", PATH_CONTENT_ITEM_TYPE, {{"type", std::to_string(type)}}});
  const std::string teacherId = demo["userId"].asString();
  steps.push_back({"profile check", [&](std::function<void()> d) { RequestGetFinished(demo["userId"].asInt64(), [d](bool, int, std::wstring) { d(); }); },
                   "GET", PATH_TEACHER_GET_FINISHED, {{"teacherId", teacherId}}});
  steps.push_back({"profile", [](std::function<void()> d) { RequestTeacherDetail([d](int, std::wstring) { d(); }); },
                   "GET", PATH_TEACHER_DETAIL, {{"teacherId", teacherId}}});
  steps.push_back({"configuration", [](std::function<void()> d) { RequestCommonConfig([d](int, std::wstring) { d(); }); },
                   "GET", PREFIX_MEMBER + "/getConfigByType", {{"type", "common"}}});
  steps.push_back({"IM token", [](std::function<void()> d) { RequestExtLoginToken([d](int, std::wstring) { d(); }); },
                   "POST", PATH_IM_EXT_LOGIN_TOKEN, {}});

  std::printf("%-22s %12s %12s\n", "request", "client ms", "libcurl ms");
  double clientSum = 0;
  double curlSum = 0;
  int curlFailures = 0;
  CurlPeer peer(service, demo);
  for (const Step& step : steps) {
    std::vector<double> client;
    std::vector<double> curl;
    for (int i = 0; i < runs; ++i) client.push_back(Timed(step.send));
    for (int i = 0; i < runs; ++i) {
      const auto start = Clock::now();
      if (!peer.Send(step)) ++curlFailures;
      curl.push_back(Ms(start));
    }
    clientSum += Median(client);
    curlSum += Median(curl);
    std::printf("%-22s %12.2f %12.2f\n", step.name.c_str(), Median(client), Median(curl));
  }
  std::printf("%-22s %12.2f %12.2f\n", "sum of the requests", clientSum, curlSum);
  std::printf("%-22s %12.2f\n", "whole chain (VlmtLogin)", Median(chain));
  std::printf("%-22s %12.2f\n", "click to main window", Median(clickToMain));
  std::printf("runs %d, libcurl failures %d\n", runs, curlFailures);
  return curlFailures ? 2 : 0;
}
