// The layer without its library: this binary has no path to libnim_tools_http.so.
#include "nim/nim_http.h"

#include <gtest/gtest.h>

#include <thread>

TEST(NimHttpWithoutTools, LoadFailsWithAReasonAndRequestsStillComplete) {
  std::string error;
  EXPECT_FALSE(LoadNimHttpTools(&error));
  EXPECT_NE(error.find("libnim_tools_http.so"), std::string::npos) << error;
  EXPECT_EQ(NimHttpToolsError(), error);

  bool called = false;
  bool success = true;
  int code = 0;
  std::thread::id thread;
  NimHttpRequest request;
  NimHttp::CreateDownloadFileRequest(request, "https://127.0.0.1:1/x", "/tmp/never",
                                     [&](bool ok, int c) {
                                       called = true;
                                       success = ok;
                                       code = c;
                                       thread = std::this_thread::get_id();
                                     });
  EXPECT_FALSE(request.IsValid());
  EXPECT_EQ(NimHttp::AddRequestHeader(request, "Accept", "*/*"), -1);
  EXPECT_FALSE(called);
  EXPECT_EQ(NimHttp::PostRequest(request), -1);
  EXPECT_TRUE(called);
  EXPECT_FALSE(success);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(thread, std::this_thread::get_id());

  std::string reply = "unset";
  NimHttpRequest post;
  NimHttp::CreateRequest(post, "https://127.0.0.1:1/x", "a", 1,
                         [&](bool, int, const std::string& r) { reply = r; });
  NimHttp::PostRequest(post);
  EXPECT_EQ(reply, "");
}
