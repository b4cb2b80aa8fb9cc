// The layer without its library: this binary has no path to libnim_tools_http.so.
#include "nim/nim_http.h"

#include <gtest/gtest.h>

#include <thread>

// Without the library, loading fails with a text naming it, and creating a request leaves it
// invalid but still holding its callbacks. PostRequest then returns -1 and calls the completion
// itself, on the caller's thread, before returning. That is why plain locals without a lock are
// enough here.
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
  // Neither creation nor a refused setting may complete the request; only the post does.
  EXPECT_FALSE(called);
  EXPECT_EQ(NimHttp::PostRequest(request), -1);
  EXPECT_TRUE(called);
  EXPECT_FALSE(success);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(thread, std::this_thread::get_id());

  // A request (not a download) never created fails the same way, with no reply.
  std::string reply = "unset";
  // Set to the opposite of what is expected, so values left from the download cannot pass for new
  // ones.
  called = false;
  success = true;
  code = 0;
  NimHttpRequest post;
  NimHttp::CreateRequest(post, "https://127.0.0.1:1/x", "a", 1,
                         [&](bool ok, int c, const std::string& r) {
                           called = true;
                           success = ok;
                           code = c;
                           reply = r;
                         });
  EXPECT_FALSE(post.IsValid());
  EXPECT_EQ(NimHttp::SetRequestMethodAsPost(post), -1);
  EXPECT_FALSE(called);
  EXPECT_EQ(NimHttp::PostRequest(post), -1);
  EXPECT_TRUE(called);
  EXPECT_FALSE(success);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(reply, "");

  // Posted again, the request has nothing left to complete.
  called = false;
  // The first post used up the callbacks, so a second one returns -1 and calls nothing.
  EXPECT_EQ(NimHttp::PostRequest(post), -1);
  EXPECT_FALSE(called);
}
