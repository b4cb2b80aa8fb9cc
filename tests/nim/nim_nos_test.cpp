// NimNOS against the stand-in: refused calls, transfers with their reports before their
// result on task thread 3, stopped transfers, the SDK's own downloads, missing exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nim/nim_nos.h"
#include "nim_sdk_fixture.h"
#include "sdk/nim/nim_nos_sim.h"
#include "support/test_env.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

// A file that cannot be opened gives an empty string, the same as an empty file, so callers
// compare with content that is not empty. Binary mode keeps the bytes as they are.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

class NimNosTest : public NimSdkTest {
 protected:
  // The base class goes first, since logging in needs the SDK it has started.
  void SetUp() override {
    NimSdkTest::SetUp();
    // The stand-in refuses account-bound transfers before a login, as the service does.
    LogIn();
    dir_ = testenv::MakeTempDir(QStringLiteral("nos")).toStdString();
  }
  // The hold is lifted before the base class shuts down. A fatal assertion can leave a test before
  // its own Hold(false), and the transfers would otherwise still be held during the shutdown.
  void TearDown() override {
    Hold(false);
    NimSdkTest::TearDown();
  }

  // A local file of `size` bytes that differ along it.
  std::string File(const std::string& name, size_t size) {
    std::string data(size, '\0');
    // The pattern repeats every 23 bytes: byte 22 is 'w' and byte 23 is 'a' again. As 23 does not
    // divide 250, the step by which the 1000-byte upload advances, swapped or repeated blocks
    // would change the content.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 23);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // an upload can open the path.
    std::ofstream(dir_ + name, std::ios::binary) << data;
    return dir_ + name;
  }
  // The length travels apart from the pointer, so the data may contain zero bytes. A failed ASSERT
  // here leaves only this helper; the calling test is marked as failed but runs on.
  static void Put(const std::string& url, const std::string& data) {
    ASSERT_TRUE(Sim::Get<decltype(&nim_sim_nos_put)>("nim_sim_nos_put")(
        url.c_str(), data.data(), static_cast<int64_t>(data.size())));
  }
  // The export is looked up by name at each call, so the library must be loaded when this runs.
  static void Hold(bool hold) { Sim::Get<decltype(&nim_sim_nos_hold)>("nim_sim_nos_hold")(hold); }

  static nim::IMMessage Message(const std::string& client_id, const std::string& res_id,
                                const std::string& url) {
    nim::IMMessage msg;
    msg.client_msg_id_ = client_id;
    msg.local_res_id_ = res_id;
    msg.local_talk_id_ = "s1";
    msg.type_ = 1;
    // The URL is pasted into the JSON without escaping, so it must hold no quote or backslash.
    msg.attach_ = R"({"url":")" + url + R"("})";
    return msg;
  }

  // File names are appended directly, with no separator added between.
  std::string dir_;
};

// An empty path or URL is refused on the spot. Stopping a message's download needs both its client
// id and its res id, so the two messages below lack one each.
TEST_F(NimNosTest, RefusedCallsReachNothing) {
  Results<int> called;
  const auto upload = [&](nim::NIMResCode, const std::string&) { called.Add(1); };
  const auto download = [&](nim::NIMResCode, const std::string&, const std::string&,
                            const std::string&) { called.Add(1); };
  EXPECT_FALSE(NimNOS::Upload("", upload));
  EXPECT_FALSE(NimNOS::UploadEx("", "", [&](nim::NIMResCode, const nim::UploadMediaResult&) {
    called.Add(1);
  }));
  EXPECT_FALSE(NimNOS::Download("", download));
  EXPECT_FALSE(NimNOS::DownloadEx("", "", [&](nim::NIMResCode, const nim::DownloadMediaResult&) {
    called.Add(1);
  }));
  EXPECT_FALSE(NimNOS::StopDownloadMedia(Message("c1", "", "u")));
  EXPECT_FALSE(NimNOS::StopDownloadMedia(Message("", "r1", "u")));
  Sim::Drain();
  EXPECT_EQ(Sim::TakeCalls().size(), 0u);
  EXPECT_EQ(called.size(), 0u);
}

// Progress, speed and transfer reports come before the result, all on thread 3, each
// with the transfer's res id; the uploaded file downloads again byte for byte.
TEST_F(NimNosTest, AnUploadReportsThenAnswersAndDownloadsAgain) {
  const std::string path = File("board.sgf", 1000);
  // The four callbacks write into one list, so the order between different kinds of report can be
  // compared, not just the order within a kind.
  Results<std::string> seen;
  nim::UploadMediaResult uploaded;
  ASSERT_TRUE(NimNOS::UploadEx(
      path, R"({"task_id":"doc-1"})",
      [&](nim::NIMResCode code, const nim::UploadMediaResult& r) {
        // Stored before the entry is added: once the test has seen the seventh entry, the record
        // it reads below is filled.
        uploaded = r;
        seen.Add("result " + std::to_string(code) + " " + r.res_id_);
      },
      [&](int64_t done, int64_t all, const nim::ProgressData& d) {
        seen.Add(std::to_string(done) + "/" + std::to_string(all) + " " + d.res_id_);
      },
      [&](int64_t speed) { seen.Add("speed " + std::to_string(speed)); },
      [&](int64_t size, int64_t speed) {
        seen.Add("transfer " + std::to_string(size) + " " + std::to_string(speed));
      }));
  // Seven entries: four progress reports, one speed, one transfer and the result.
  ASSERT_TRUE(seen.WaitFor(7));
  EXPECT_TRUE(seen.AllOnUiHelper());
  // 1000 bytes are reported in quarters of 250. The task_id given in the JSON returns as the res
  // id in the progress reports and the result.
  EXPECT_EQ(seen.values(),
            (std::vector<std::string>{"250/1000 doc-1", "500/1000 doc-1", "750/1000 doc-1",
                                      "1000/1000 doc-1", "speed 1000", "transfer 1000 1000",
                                      "result 200 doc-1"}));
  ASSERT_FALSE(uploaded.url_.empty());

  Results<nim::DownloadMediaResult> downloaded;
  ASSERT_TRUE(NimNOS::DownloadEx(uploaded.url_, R"({"task_id":"d-1"})",
                                 [&](nim::NIMResCode code, const nim::DownloadMediaResult& r) {
                                   EXPECT_EQ(code, 200);
                                   downloaded.Add(r);
                                 }));
  ASSERT_TRUE(downloaded.WaitFor(1));
  EXPECT_EQ(downloaded.at(0).res_id_, "d-1");
  // Closes the circle: what was uploaded from the local file is fetched by the URL the upload
  // returned, and must match it in content.
  EXPECT_EQ(ReadAll(downloaded.at(0).file_path_), ReadAll(path));
}

// Three transfers that all start but end differently. Their answers are expected in the order of
// the calls.
TEST_F(NimNosTest, PlainTransfersAnswerWithTheirTexts) {
  Put("https://nos.sim.invalid/pages/1.png", "png-bytes");
  Results<std::string> results;
  Results<int64_t> progress;
  ASSERT_TRUE(NimNOS::Download(
      "https://nos.sim.invalid/pages/1.png",
      [&](nim::NIMResCode code, const std::string& file, const std::string& call_id,
          const std::string& res_id) {
        EXPECT_EQ(ReadAll(file), "png-bytes");
        // No message belongs to a plain download, so the call id is empty, while a res id is
        // supplied even though the caller named none.
        EXPECT_EQ(call_id, "");
        EXPECT_FALSE(res_id.empty());
        results.Add("download " + std::to_string(code));
      },
      [&](int64_t done, int64_t) { progress.Add(done); }));
  ASSERT_TRUE(NimNOS::Download("https://nos.sim.invalid/none", [&](nim::NIMResCode code,
                                                                   const std::string& file,
                                                                   const std::string&,
                                                                   const std::string&) {
    results.Add("missing " + std::to_string(code) + " [" + file + "]");
  }));
  // Only an empty path is refused at the call. A path to a file that does not exist is accepted,
  // and the failure arrives as 414 with an empty URL.
  ASSERT_TRUE(NimNOS::Upload(dir_ + "no-such-file", [&](nim::NIMResCode code,
                                                        const std::string& url) {
    results.Add("upload " + std::to_string(code) + " [" + url + "]");
  }));
  ASSERT_TRUE(results.WaitFor(3));
  EXPECT_EQ(results.values(), (std::vector<std::string>{"download 200", "missing 404 []",
                                                        "upload 414 []"}));
  // The last report must equal the whole size, the 9 bytes of "png-bytes". Reports precede their
  // result, so the wait above covers them too.
  EXPECT_EQ(progress.values().back(), 9);
}

// The store keeps at most 1,000 objects and 128 MiB: past either bound the oldest go
// first, the newest stay; an object stored again under its URL is one object, now the
// newest.
TEST_F(NimNosTest, TheStoreDropsTheOldestPastItsBounds) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, size_t>> puts;  // url, size, in order
    std::vector<std::pair<std::string, int>> expect;    // url, download code
  };
  const std::string base = "https://nos.sim.invalid/bound/";
  std::vector<std::pair<std::string, size_t>> counted, replaced, sized;
  // The bound is inclusive on purpose: i runs from 0 to 1000, which makes 1001 objects, so n0
  // alone has to go.
  for (int i = 0; i <= 1000; ++i) counted.push_back({base + "n" + std::to_string(i), 1});
  // "keep" and 999 others fill the store to exactly 1000. Storing "keep" again adds no object but
  // makes it the newest, so "last", the 1001st, pushes out r0. If the second put kept the old
  // position, "keep" would be lost instead.
  replaced.push_back({base + "keep", 1});
  for (int i = 0; i < 999; ++i) replaced.push_back({base + "r" + std::to_string(i), 1});
  replaced.push_back({base + "keep", 1});
  replaced.push_back({base + "last", 1});
  // Four objects of 32 MiB fill the 128 MiB exactly; the fifth makes 160 MiB, and dropping big0
  // brings the store back to the bound.
  for (int i = 0; i < 5; ++i) sized.push_back({base + "big" + std::to_string(i), 32u << 20});
  const Case cases[] = {
      {"one object past the count", counted,
       {{base + "n0", 404}, {base + "n1", 200}, {base + "n1000", 200}}},
      {"an object stored again", replaced,
       {{base + "r0", 404}, {base + "keep", 200}, {base + "r1", 200}, {base + "last", 200}}},
      {"one object past the bytes", sized,
       {{base + "big0", 404}, {base + "big1", 200}, {base + "big4", 200}}},
  };
  // The cases share one store and it is not emptied between them. That does no harm, because
  // leftovers are older than the new objects and are dropped before them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [url, size] : c.puts) Put(url, std::string(size, 'x'));
    Results<std::string> results;
    for (const auto& [url, code] : c.expect) {
      // C++17 does not let a lambda capture a structured binding, so the URL is copied into a
      // plain variable. The lambda then keeps its own copy, as it can run after this pass of the
      // loop has ended.
      const std::string name = url;
      ASSERT_TRUE(NimNOS::Download(url, [&results, name](nim::NIMResCode code, const std::string& file,
                                                          const std::string&, const std::string&) {
        results.Add(name + " " + std::to_string(code));
        // Two of the downloads are 32 MiB each, so the files are deleted as soon as they are
        // reported. A 404 comes with no file.
        if (!file.empty()) std::remove(file.c_str());
      }));
    }
    ASSERT_TRUE(results.WaitFor(c.expect.size()));
    std::vector<std::string> expected;
    for (const auto& [url, code] : c.expect) expected.push_back(url + " " + std::to_string(code));
    EXPECT_EQ(results.values(), expected);
  }
}

// Without a result callback the reports still come; with no callback at all the SDK
// gets no user data.
TEST_F(NimNosTest, ReportsComeWithoutAResultCallback) {
  const std::string path = File("a.txt", 8);
  Results<int64_t> progress;
  ASSERT_TRUE(NimNOS::Upload(path, nullptr, [&](int64_t done, int64_t) { progress.Add(done); }));
  ASSERT_TRUE(progress.WaitFor(4));
  // Eight bytes in quarters give steps of 2.
  EXPECT_EQ(progress.values(), (std::vector<int64_t>{2, 4, 6, 8}));
  // The flags after the path show which pointers were set. The result callback is absent, yet user
  // data goes along in both places because a progress callback needs it.
  EXPECT_EQ(nim::JsonToCompactString(Sim::LastArgs("nim_nos_upload")),
            "[\"" + path + "\",true,true,true,true]");
  ASSERT_TRUE(NimNOS::Upload(path, nullptr));
  // With no callback left, the function pointers are still passed and just the two user data
  // pointers turn to false.
  EXPECT_EQ(nim::JsonToCompactString(Sim::LastArgs("nim_nos_upload")),
            "[\"" + path + "\",true,false,true,false]");
  // Lets the second upload finish inside this test, since it has no callback to wait for.
  Sim::Drain();
}

// A message's attachment: reported as (code, file, call id, res id), not as a record.
TEST_F(NimNosTest, AMessagesAttachmentDownloads) {
  Put("https://nos.sim.invalid/img/p.jpg", "jpeg");
  Results<std::string> results;
  Results<int64_t> transfer;
  ASSERT_TRUE(NimNOS::DownloadMediaEx(
      Message("c1", "r1", "https://nos.sim.invalid/img/p.jpg"), "",
      [&](nim::NIMResCode code, const std::string& file, const std::string& call_id,
          const std::string& res_id) {
        EXPECT_EQ(ReadAll(file), "jpeg");
        results.Add(std::to_string(code) + " " + call_id + " " + res_id);
      },
      nullptr, nullptr, [&](int64_t size, int64_t) { transfer.Add(size); }));
  // The answer and the transfer report go to separate lists, so both have to be awaited before
  // either is read.
  ASSERT_TRUE(results.WaitFor(1) && transfer.WaitFor(1));
  // Both ids come from the message itself: "s1" is its local_talk_id_ and "r1" its local_res_id_.
  EXPECT_EQ(results.at(0), "200 s1 r1");
  // The size in bytes of the stored "jpeg".
  EXPECT_EQ(transfer.at(0), 4);
  const Json::Value args = Sim::LastArgs("nim_nos_download_media_ex");
  Json::Value msg;
  ASSERT_TRUE(nim::ParseJsonString(args[0].asString(), msg));
  EXPECT_TRUE(msg.isMember("from_client_type"));  // the full form, sender fields included
}

TEST_F(NimNosTest, StoppedTransfersEndWithoutReports) {
  const std::string path = File("b.txt", 100);
  Put("https://nos.sim.invalid/img/q.jpg", "q");
  Results<std::string> results;
  int reports = 0;
  // Holding has to start before the transfers do; otherwise they could finish before the stop
  // calls reach them.
  Hold(true);
  ASSERT_TRUE(NimNOS::UploadEx(
      path, R"({"task_id":"up-stop"})",
      [&](nim::NIMResCode code, const nim::UploadMediaResult& r) {
        results.Add("upload " + std::to_string(code) + " " + r.url_);
      },
      [&](int64_t, int64_t, const nim::ProgressData&) { ++reports; }));
  const nim::IMMessage msg = Message("c2", "r2", "https://nos.sim.invalid/img/q.jpg");
  ASSERT_TRUE(NimNOS::DownloadMedia(
      msg, [&](nim::NIMResCode code, const std::string&, const std::string&,
               const std::string&) { results.Add("media " + std::to_string(code)); }));
  // The upload is stopped by the task_id it was started with, the download by the message it
  // belongs to.
  EXPECT_TRUE(NimNOS::StopUploadEx("up-stop"));
  EXPECT_TRUE(NimNOS::StopDownloadMedia(msg));
  Hold(false);
  ASSERT_TRUE(results.WaitFor(2));
  // Both results are in, but a stray report could still follow; the drain comes before the counter
  // is read.
  Sim::Drain();
  // A stopped transfer still answers its callback once, with code 10200. The upload entry ends in
  // a space because its URL is empty.
  EXPECT_EQ(results.values(), (std::vector<std::string>{"upload 10200 ", "media 10200"}));
  EXPECT_EQ(reports, 0);
}

// These downloads were not started through NimNOS, so the report is injected under the name of the
// registering export, and its JSON fields must arrive as separate arguments.
TEST_F(NimNosTest, TheSdksOwnDownloadsReachTheRegisteredCallback) {
  Results<std::string> heard;
  NimNOS::RegDownloadCb([&](nim::NIMResCode code, const std::string& file,
                            const std::string& call_id, const std::string& res_id) {
    heard.Add(std::to_string(code) + " " + file + " " + call_id + " " + res_id);
  });
  ASSERT_TRUE(Sim::Inject("nim_nos_reg_download_cb", 200, 0,
                          R"({"file_path":"/d/a.png","call_id":"s1","res_id":"m1"})"));
  ASSERT_TRUE(heard.WaitFor(1));
  EXPECT_EQ(heard.at(0), "200 /d/a.png s1 m1");
  EXPECT_TRUE(heard.AllOnUiHelper());

  // An empty callback replaces it: the SDK gets no user data, later downloads reach nobody.
  NimNOS::RegDownloadCb(nullptr);
  // The function pointer is still registered, as the true shows; the missing user data is what
  // marks the callback as gone.
  EXPECT_EQ(nim::JsonToCompactString(Sim::LastArgs("nim_nos_reg_download_cb")), "[true,false]");
  ASSERT_TRUE(Sim::Inject("nim_nos_reg_download_cb", 200, 0, R"({"file_path":"/d/b.png"})"));
  Sim::Drain();
  // The count still stands at the one download from before the callback was replaced.
  EXPECT_EQ(heard.size(), 1u);
}

class NimNosMissingExports : public nimtest::NimPartialSdkTest {};

// Both callbacks are supplied, yet neither may run: a missing export shows in the false return and
// in the printed name.
TEST_F(NimNosMissingExports, TransfersFailAndNeverCallBack) {
  Results<int> calls;
  // Capturing begins before the first call and ends before the checks, because the missing names
  // are printed during the calls themselves.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(NimNOS::Upload("/tmp/x", [&](nim::NIMResCode, const std::string&) {
    calls.Add(1);
  }, [&](int64_t, int64_t) { calls.Add(1); }));
  EXPECT_FALSE(NimNOS::StopDownloadEx("t"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("function [ nim_nos_upload ] not found \n"), std::string::npos) << out;
  EXPECT_NE(out.find("function [ nim_nos_stop_download_ex ] not found \n"), std::string::npos);
  EXPECT_EQ(calls.size(), 0u);
}

}  // namespace
