// Form and resumable uploads end to end against the service double.
#include "sdk/qiniu/qiniu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "testing/service/launcher/service_launcher.h"
#include "tests/support/test_env.h"

namespace {

// Owned by the QiniuTest fixture and null outside its suite, so only code that runs within a test
// may use it.
kmvtest::ServiceDoubleProcess* g_service = nullptr;

// The QFile is closed, and so flushed, when it leaves scope on return, so the caller can upload
// the file at once. The returned path is UTF-8, which keeps non-ASCII names intact.
std::string WriteFile(const QString& name, const std::string& content) {
  const QString path = testenv::MakeTempDir("up") + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content.data(), static_cast<qint64>(content.size()));
  return path.toStdString();
}

// Hex digest in lower case, the form in which the service double's md5 and the hash of an upload's
// receipt are compared.
std::string Md5(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<int>(bytes.size())),
                                  QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

// Repeatable content that does not look the same from one 4096-byte page to the next: byte 0 is 0,
// byte 1 is 7, byte 37 is 259 & 0xFF = 3, and byte 4096 is 1 because i / 4096 adds one.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return s;
}

// The set-up and clean-up around every upload, as the client does them.
struct Session {
  // Lives as long as the Session, so a test declares the Session before its upload and reads the
  // results while it is in scope.
  Qiniu_Client client = {};
  Session() {
    Qiniu_Servend_Init(-1);
    Qiniu_Rgn_Disable();
    Qiniu_Client_InitNoAuth(&client, 1024);
  }
  // Undoes the constructor in reverse: the client goes before the library-wide state that was set
  // up ahead of it.
  ~Session() {
    Qiniu_Client_Cleanup(&client);
    Qiniu_Servend_Cleanup();
  }
};


// One progress call, kept for checking after the upload. Of the block's receipt only its presence
// is recorded, not its text.
struct Notified {
  int index;
  int blockSize;
  long long offset;
  bool withCtx;
};

// The recvr argument must be the vector that the test put in notifyRecvr; the cast is unchecked.
// The values are copied out during the call, so the test does not hold on to result.
void Record(void* recvr, int index, int blockSize, Qiniu_Rio_BlockResult* result) {
  static_cast<std::vector<Notified>*>(recvr)->push_back(
      {index, blockSize, result->offset, result->ctx != nullptr});
}

class QiniuTest : public ::testing::Test {
 protected:
  // One service process serves the whole suite. The upload host is a setting of the library, not
  // of a client, and is set only here, so a test that changes it has to put it back.
  static void SetUpTestSuite() {
    g_service = new kmvtest::ServiceDoubleProcess;
    std::string error;
    ASSERT_TRUE(g_service->Start(&error)) << error;
    g_service->TrustInThisProcess();
    Qiniu_Set_UpHost(g_service->StorageUploadHost().c_str());
  }
  static void TearDownTestSuite() {
    delete g_service;
    g_service = nullptr;
  }
  // Each test counts requests or looks at stored keys, so it must start from a service without
  // traces of the one before.
  void SetUp() override { ASSERT_TRUE(g_service->Reset()); }
};

TEST_F(QiniuTest, FormUploadStoresTheFileUnderItsKey) {
  // The explicit length 4 keeps the leading NUL, which a plain C string would end at. The content
  // is then 5004 bytes, and the size and MD5 checks notice if it is cut at a zero byte.
  const std::string content = Pattern(5000) + std::string("\0end", 4);
  const std::string path = WriteFile("课件 1.ppt", content);
  const std::string key = "courseware/课件 1.ppt";
  const std::string token = kmvtest::ServiceDoubleProcess::DemoUploadToken();
  Session s;
  Qiniu_Io_PutRet ret = {};
  Qiniu_Error err = Qiniu_Io_PutFile(&s.client, &ret, token.c_str(), key.c_str(), path.c_str(), nullptr);
  ASSERT_EQ(err.code, 200) << err.message;
  EXPECT_EQ(std::string(ret.key), key);
  EXPECT_EQ(std::string(ret.hash), Md5(content));

  Json::Value stored = g_service->Storage()[key];
  EXPECT_EQ(stored["size"].asUInt(), content.size());
  EXPECT_EQ(stored["md5"].asString(), Md5(content));
  EXPECT_EQ(stored["via"].asString(), "form");
  Json::Value sent = g_service->Requests("/storage/");
  // Exactly one request: the form upload sends the file once, without a probe or a second try.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["fields"]["token"].asString(), token);
  EXPECT_EQ(sent[0]["fields"]["key"].asString(), key);
  EXPECT_EQ(sent[0]["files"][0]["name"].asString(), "file");
  EXPECT_EQ(sent[0]["files"][0]["filename"].asString(), "课件 1.ppt");
}

TEST_F(QiniuTest, FormUploadFailuresAreReportedAsSuch) {
  const std::string path = WriteFile("a.log", "log text");
  const std::string token = kmvtest::ServiceDoubleProcess::DemoUploadToken();
  struct Case {
    const char* what;
    std::string host, token, file;
    // An answer from the host gives its HTTP status, such as 401; a failure without a usable
    // answer gives -1.
    int code;
  } cases[] = {
      {"refused token", g_service->StorageUploadHost(), "forged", path, 401},
      {"missing local file", g_service->StorageUploadHost(), token, path + ".gone", -1},
      {"nobody listening", "https://127.0.0.1:" + std::to_string(kmvtest::ServiceDoubleProcess::UnusedPort()), token, path, -1},
      {"certificate for another host", g_service->WrongHostBaseUrl() + "/storage", token, path, -1},
  };
  for (auto& c : cases) {
    Qiniu_Set_UpHost(c.host.c_str());
    Session s;
    Qiniu_Io_PutRet ret = {};
    Qiniu_Error err = Qiniu_Io_PutFile(&s.client, &ret, c.token.c_str(), "a.log", c.file.c_str(), nullptr);
    EXPECT_EQ(err.code, c.code) << c.what;
    EXPECT_TRUE(err.message && *err.message) << c.what;
  }
  // Later tests rely on the host set for the suite, so the last case's host must not stay behind.
  Qiniu_Set_UpHost(g_service->StorageUploadHost().c_str());
  EXPECT_TRUE(g_service->Storage().empty());
}

TEST_F(QiniuTest, ResumableUploadSendsBlocksAndNotifiesTheirProgress) {
  const size_t block = 4 * 1024 * 1024;
  // Two full blocks and a short third: 2 * 4194304 + 12345 = 8400953 bytes, which is why the block
  // count below is 3.
  const std::string content = Pattern(2 * block + 12345);
  const std::string path = WriteFile("lesson.rec", content);
  Qiniu_File* file = nullptr;
  ASSERT_EQ(Qiniu_File_Open(&file, path.c_str()).code, 200);
  Qiniu_FileInfo info = {};
  ASSERT_EQ(Qiniu_File_Stat(file, &info).code, 200);
  Qiniu_File_Close(file);
  EXPECT_EQ(info.size, static_cast<long long>(content.size()));
  EXPECT_EQ(Qiniu_Rio_BlockCount(info.size), 3);

  std::vector<Notified> notes;
  Qiniu_Rio_PutExtra extra = {};
  extra.notifyRecvr = &notes;
  extra.notify = Record;
  const std::string token = kmvtest::ServiceDoubleProcess::DemoUploadToken();
  Session s;
  Qiniu_Rio_PutRet ret = {};
  Qiniu_Error err = Qiniu_Rio_PutFile(&s.client, &ret, token.c_str(), "records/lesson.rec",
                                      path.c_str(), &extra);
  ASSERT_EQ(err.code, 200) << err.message;
  EXPECT_EQ(std::string(ret.key), "records/lesson.rec");

  // Blocks in order; within a block the offset grows to the block's size, which is
  // reported once, with the block's receipt.
  std::vector<long long> finals(3, 0);
  int lastIndex = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    const Notified& n = notes[i];
    // These two must be fatal: they keep the index within 0 to 2 before it is used on finals.
    // Starting from lastIndex 0 also rules out a negative one.
    ASSERT_GE(n.index, lastIndex);
    ASSERT_LT(n.index, 3);
    // Offsets are compared only within a block, as they start over with the next one.
    if (i > 0 && notes[i - 1].index == n.index) {
      EXPECT_GT(n.offset, notes[i - 1].offset);
    }
    lastIndex = n.index;
    EXPECT_EQ(n.blockSize, n.index < 2 ? static_cast<int>(block) : 12345);
    // The receipt is present exactly when the offset reaches the block size. With offsets growing
    // strictly, that happens at most once per block.
    EXPECT_EQ(n.withCtx, n.offset == n.blockSize);
    finals[n.index] = n.offset;
  }
  EXPECT_EQ(finals[0] + finals[1] + finals[2], static_cast<long long>(content.size()));

  Json::Value stored = g_service->Storage()["records/lesson.rec"];
  EXPECT_EQ(stored["blocks"].asInt(), 3);
  EXPECT_EQ(stored["via"].asString(), "resumable");
  EXPECT_EQ(stored["md5"].asString(), Md5(content));
}

TEST_F(QiniuTest, ResumableUploadOfAnEmptyOrMissingFileOrWithABadToken) {
  const std::string token = kmvtest::ServiceDoubleProcess::DemoUploadToken();
  std::vector<Notified> notes;
  Qiniu_Rio_PutExtra extra = {};
  extra.notifyRecvr = &notes;
  extra.notify = Record;
  const std::string empty = WriteFile("empty.log", "");
  {
    Session s;
    Qiniu_Rio_PutRet ret = {};
    EXPECT_EQ(Qiniu_Rio_PutFile(&s.client, &ret, token.c_str(), "empty.log", empty.c_str(), &extra).code, 200);
  }
  // An empty file has no blocks, so nothing is notified although the upload succeeds. This is
  // checked before the failing uploads, which share the same notes.
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(g_service->Storage()["empty.log"]["size"].asInt(), 0);
  EXPECT_EQ(Qiniu_Rio_BlockCount(0), 0);

  const std::string some = WriteFile("some.log", "some bytes");
  {
    Session s;
    Qiniu_Rio_PutRet ret = {};
    EXPECT_EQ(Qiniu_Rio_PutFile(&s.client, &ret, "forged", "some.log", some.c_str(), &extra).code, 401);
    EXPECT_EQ(Qiniu_Rio_PutFile(&s.client, &ret, token.c_str(), "x", (some + ".gone").c_str(), &extra).code, -1);
  }
  Qiniu_File* file = nullptr;
  // A failed open leaves the handle null, so there is nothing to close.
  EXPECT_NE(Qiniu_File_Open(&file, (some + ".gone").c_str()).code, 200);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(g_service->Storage().isMember("some.log"));
}

// The exit's stop: an upload the host holds, a form or a block of a resumable one, ends
// with -1 soon after the abort; an upload begun afterwards is not affected.
TEST_F(QiniuTest, AnAbortEndsTheUploadsUnderWayButNoLaterOne) {
  const std::string token = kmvtest::ServiceDoubleProcess::DemoUploadToken();
  const std::string path = WriteFile("held.log", "held bytes");
  for (const bool resumable : {false, true}) {
    SCOPED_TRACE(resumable ? "resumable" : "form");
    ASSERT_TRUE(g_service->Reset());
    const std::string held = resumable ? "/storage/block/0" : "/storage/";
    // The hold is placed before the upload starts, so the request cannot slip through and finish
    // before the abort.
    ASSERT_EQ(g_service->Fetch("POST", "/__test/fault?path=" + held + "&kind=hold").status, 200);
    // Each call makes its own Session on the calling thread. Only the integer code is returned, so
    // nothing that belongs to the client outlives it.
    auto upload = [&token, &path, resumable] {
      Session s;
      if (resumable) {
        Qiniu_Rio_PutRet ret = {};
        return Qiniu_Rio_PutFile(&s.client, &ret, token.c_str(), "held.log", path.c_str(), nullptr)
            .code;
      }
      Qiniu_Io_PutRet ret = {};
      return Qiniu_Io_PutFile(&s.client, &ret, token.c_str(), "held.log", path.c_str(), nullptr)
          .code;
    };
    std::future<int> first = std::async(std::launch::async, upload);
    // The abort must find a transfer under way: it does not affect later uploads, so calling it
    // before the service holds the request would leave the upload waiting.
    ASSERT_TRUE(testenv::SpinUntil(
        [] { return g_service->Fetch("GET", "/__test/held").body == "{\"held\":1}"; },
        std::chrono::seconds(60)));
    Qiniu_Servend_AbortTransfers();
    ASSERT_EQ(first.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(first.get(), -1);
    EXPECT_EQ(g_service->Fetch("POST", "/__test/release").status, 200);

    // Starts the second half afresh, so the key found at the end belongs to the upload made after
    // the abort.
    ASSERT_TRUE(g_service->Reset());
    EXPECT_EQ(upload(), 200);
    EXPECT_TRUE(g_service->Storage().isMember("held.log"));
  }
}

// What the upload host answers decides nothing unless it is a receipt: a 200 without
// key and hash, a redirect (never followed: the token would go along), a reply past the
// receipt limit, and a host that is not https all fail.
TEST_F(QiniuTest, OnlyAReceiptFromAnHttpsHostCountsAsStored) {
  const std::string token = kmvtest::ServiceDoubleProcess::DemoUploadToken();
  const std::string path = WriteFile("r.log", "receipt");
  const std::string empty = WriteFile("empty.log", "");
  const std::string base = g_service->BaseUrl();
  struct Case {
    const char* what;
    std::string host;
    int code;
    std::string message;  // a part of the reason
  } cases[] = {
      {"200 without a receipt", base + "/test/external/fixture/no_receipt", -1, "receipt"},
      {"redirect to another host", base + "/test/external/redirect/307", 307, ""},
      {"reply past the limit", base + "/files/generated/2000000", -1, "size"},
      {"plain http host", "http://upload.kalmorvend.example", -1, "not https"},
      {"plain http on loopback is tried", "http://127.0.0.1:" + std::to_string(kmvtest::ServiceDoubleProcess::UnusedPort()), -1, "onnect"},
  };
  for (auto& c : cases) {
    Qiniu_Set_UpHost(c.host.c_str());
    Session s;
    Qiniu_Io_PutRet ret = {};
    Qiniu_Error err = Qiniu_Io_PutFile(&s.client, &ret, token.c_str(), "r.log", path.c_str(), nullptr);
    EXPECT_EQ(err.code, c.code) << c.what << ": " << err.message;
    // An empty message is found in any string, so the redirect case checks the code alone. The
    // fragment "onnect" matches with either a capital or a small c. The loopback case must fail on
    // connecting, which shows that its plain http address got past the https check.
    EXPECT_NE(std::string(err.message).find(c.message), std::string::npos) << c.what << ": " << err.message;
    // The resumable upload of an empty file asks the host for its receipt at once.
    Qiniu_Rio_PutRet rioRet = {};
    // Having no blocks to send first, the empty file brings the resumable path straight to the
    // reply under test, so it must give the same code as the form upload.
    err = Qiniu_Rio_PutFile(&s.client, &rioRet, token.c_str(), "empty.log", empty.c_str(), nullptr);
    EXPECT_EQ(err.code, c.code) << c.what << " (resumable): " << err.message;
  }
  Qiniu_Set_UpHost(g_service->StorageUploadHost().c_str());
  EXPECT_TRUE(g_service->Requests("/test/external/echo-open").empty());
  EXPECT_TRUE(g_service->Storage().empty()) << "no redirect was followed";
}

}  // namespace
