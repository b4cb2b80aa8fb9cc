#pragma once

// A document manager of its own per test, over the stand-in SDK, with storage
// transfers played by DocStorageDouble.
//
// The storage transfers of the document manager, played on local files: an upload
// hands its transcoding request to the stand-in SDK (which then transcodes it), a
// download copies a "file://" page picture into a downloads folder, as the SDK keeps
// its downloads. Nothing is answered until Deliver(), so a test can line up requests
// first; then the reports and results run on task thread 3, in order.

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/base_thread_manager.h"
#include "base/utf_util.h"
#include "nim/manager/doc_manager.h"
#include "nim/manager/doc_trans_callback.h"
#include "nim/nim_doc_trans.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_sdk_instance.h"
#include "nim/nim_tool.h"
#include "sdk/nim/nim_doc_sim.h"
#include "sdk/nim/nim_sdk.h"
#include "tests/support/test_env.h"

namespace nimdoc {

class DocStorageDouble {
 public:
  nim_comp::DocStorage Storage() {
    nim_comp::DocStorage storage;
    storage.upload = [this](const std::string& path, const std::string& json,
                            const nim_comp::DocUploadResultCb& result,
                            const nim_comp::DocUploadProgressCb& progress) {
      return Upload(path, json, result, progress);
    };
    storage.download = [this](const std::string& url, const nim_comp::DocPageDownloadCb& result) {
      return Download(url, result);
    };
    return storage;
  }

  // The next transfer's result carries `code` (a download then brings no file).
  void FailNext(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail_next_ = code;
  }
  // The next transfer is refused (not started).
  void RefuseNext() {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_next_ = true;
  }

  // Posts everything pending to task thread 3.
  void Deliver() {
    std::deque<std::function<void()>> pending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending.swap(pending_);
    }
    for (auto& event : pending) PostTask(kThreadUiHelper, event);
  }

  int downloads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return downloads_;
  }
  std::string last_request() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_request_;
  }
  std::string last_doc_id() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_doc_id_;
  }
  // Where the n-th download (from 1) puts its file.
  std::string download_path(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    return (DownloadFolder() + "download-" + QString::number(n)).toStdString();
  }

 private:
  bool Take(int& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    code = fail_next_;
    fail_next_ = 0;
    const bool refuse = refuse_next_;
    refuse_next_ = false;
    return !refuse;
  }

  bool Upload(const std::string& path, const std::string& json,
              const nim_comp::DocUploadResultCb& result,
              const nim_comp::DocUploadProgressCb& progress) {
    int code = 0;
    if (path.empty() || !Take(code)) return false;
    auto upload = nimtest::Sim::Get<decltype(&nim_sim_doc_upload)>("nim_sim_doc_upload");
    auto free_buf = nimtest::Sim::Get<decltype(&nim_global_free_buf)>("nim_global_free_buf");
    char* id = upload(path.c_str(), json.c_str());
    const std::string doc_id = id ? id : "";
    free_buf(id);
    const int64_t size = QFileInfo(QString::fromStdString(path)).size();
    nim::ProgressData data;
    data.res_id_ = "res-" + doc_id;
    nim::UploadMediaResult uploaded;
    uploaded.url_ = "https://nos.test/" + data.res_id_;
    uploaded.res_id_ = data.res_id_;
    std::lock_guard<std::mutex> lock(mutex_);
    last_request_ = json;
    last_doc_id_ = doc_id;
    pending_.push_back([progress, size, data] {
      if (progress) progress(0, size, data);
    });
    pending_.push_back([progress, size, data] {
      if (progress) progress(size, size, data);
    });
    pending_.push_back([result, code, uploaded] {
      if (result) result(nim::NIMResCode(code ? code : 200), uploaded);
    });
    return true;
  }

  bool Download(const std::string& url, const nim_comp::DocPageDownloadCb& result) {
    int code = 0;
    if (url.empty() || !Take(code)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    const int n = ++downloads_;
    const std::string call_id = "call-" + std::to_string(n);
    const std::string res_id = "res-page-" + std::to_string(n);
    const std::string target = (DownloadFolder() + "download-" + QString::number(n)).toStdString();
    pending_.push_back([=] {
      const std::string source = url.rfind("file://", 0) == 0 ? url.substr(7) : std::string();
      const bool copied =
          !code && QFile::copy(QString::fromStdString(source), QString::fromStdString(target));
      result(nim::NIMResCode(code     ? code
                             : copied ? 200
                                      : 404),
             copied ? target : "", call_id, res_id);
    });
    return true;
  }

  // Under mutex_.
  QString DownloadFolder() {
    if (folder_.isEmpty()) folder_ = testenv::MakeTempDir("sdk");
    return folder_;
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  int fail_next_ = 0;
  bool refuse_next_ = false;
  int downloads_ = 0;
  std::string last_request_;
  std::string last_doc_id_;
  QString folder_;
};

class DocManagerTest : public nimtest::NimSdkTest {
 protected:
  void SetUp() override {
    NimSdkTest::SetUp();
    nim_comp::DocManager::SetStorage(storage_.Storage());
    NimDocTrans::RegNotifyCb(&DocTransCallback::OnNotify);
    manager_ = std::make_unique<nim_comp::DocManager>();
  }
  void TearDown() override {
    Drain();
    manager_.reset();
    nim_comp::DocManager::SetStorage(nim_comp::DocStorage());
    NimDocTrans::RegNotifyCb(nullptr);
    NimSdkTest::TearDown();
  }

  // Everything the storage and the SDK had to answer has been answered.
  void Drain() {
    storage_.Deliver();
    nimtest::Sim::Drain();
    nimtest::Sim::Drain();  // answers that thread 3 posted to itself
  }

  // A local file to upload.
  static std::string MakeFile(const char* content = "%PDF-1.4 lesson") {
    const QString path = testenv::MakeTempDir("src") + "lesson.pdf";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path.toStdString();
  }

  // A document the stand-in has transcoded into `pages` pages.
  nim::DocTransInfo TranscodedDoc(int pages) {
    const std::string upload_id = manager_->UploadDoc("", MakeFile(), "doc", 1);
    EXPECT_FALSE(upload_id.empty());
    const std::string id = storage_.last_doc_id();
    auto finish = nimtest::Sim::Get<decltype(&nim_sim_doc_finish)>("nim_sim_doc_finish");
    EXPECT_TRUE(finish(id.c_str(), pages));
    nimtest::Results<nim::DocTransInfo> found;
    NimDocTrans::GetInfo(id, "", [&](int32_t, const nim::DocTransInfo& d) { found.Add(d); });
    EXPECT_TRUE(found.WaitFor(1));
    Drain();
    return found.at(0);
  }

  // "<the SDK's data folder>/doc_trans/".
  static std::wstring CacheRoot() {
    return UTF8ToUTF16(NimTool::GetUserAppdataDir("")) + L"doc_trans/";
  }

  DocStorageDouble storage_;
  std::unique_ptr<nim_comp::DocManager> manager_;
};

}  // namespace nimdoc
