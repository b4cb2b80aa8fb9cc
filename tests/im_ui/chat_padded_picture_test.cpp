// A peer's picture padded far past its end, or made of thousands of the segments the JPEG
// decoder keeps (and lists at a cost that grows with their number squared), named by every
// message of a batch into the open chat, over the real IM service, the IM stand-in and the
// real file fetch: the file in the session's picture folder is looked at only near its end,
// or only at its first segments' heads, for each bubble, counts as no whole picture and is
// fetched again (in vain here: nothing serves it), and the chat shows every bubble it
// keeps, an honest picture of the same batch in its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/file_fetcher.h"
#include "common/walk_jpeg_segments.h"
#include "base/utf_util.h"
#include "im/im_global_config.h"
#include "im/im_service_fixture.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/image_bubble_form.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "im/user_cache.h"
#include "chat_receive_support.h"
#include "open_chat_test.h"
#include "im_ui_test_util.h"
#include "sdk/nim/nim_im_sim.h"
#include "support/jpeg_segments.h"
#include "support/long_pictures.h"
#include "support/wait_for.h"
#include "widget_test_util.h"

namespace {

using imtest::Sim;

#define IM_SIM(fn) Sim::Get<decltype(&fn)>(#fn)

constexpr int64_t kFirstTime = 1700000000000;
// Nothing listens there: a download the fetch starts fails at once.
constexpr char kNowhere[] = "http://127.0.0.1:1/";

// The teacher's chat page wired to the IM service as the program wires it, with the
// student "stu1" in the recent sessions and opened with a click on its row.
class ChatPaddedPictureTest : public imuitest::OpenChatTest {
 protected:
  std::vector<Json::Value> History() const override {
    return {chat_receive::PeerText("stu1", "old1", kFirstTime - 3600000, "早")};
  }

  static void Place(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
  }

};

TEST_F(ChatPaddedPictureTest, APaddedPictureNamedByAWholeBatchIsNoWholePicture) {
  BaseBubbleListForm* list = page->current_list();
  // A whole JPEG of about 16 MiB with its end just past the middle of the file and as
  // much after it, left in the folder as if an earlier download had kept it.
  const QString file = QString::fromStdWString(GetUserImageDir("stu1")) + "padded.jpg";
  {
    const QByteArray picture = testenv::NoiseJpeg(2880);
    ASSERT_GT(picture.size(), 12 << 20);
    const QByteArray bytes = picture + QByteArray(picture.size() - 1024, '\0');
    ASSERT_LE(bytes.size(), FileFetcher::kMaxImageBytes);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
  }
  std::map<std::string, std::string> fetched;  // msg id -> the path the bubble was given
  QObject::connect(list, &BaseBubbleListForm::SignalDownLoadImageSuccess,
                   [&fetched](std::string path, std::string id) { fetched[id] = path; });

  const int count = BaseBubbleListForm::kMaxBubbles;
  std::vector<Json::Value> messages;
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back("pic" + std::to_string(i));
    messages.push_back(chat_receive::PeerPicture("stu1", ids.back(), kFirstTime + i * 1000,
                                                 std::string(kNowhere) + "padded.jpg", 800, 30000));
  }
  ASSERT_EQ(IM_SIM(nim_sim_deliver_messages)(chat_receive::MessageList(messages).c_str(), true),
            count);
  Settle();

  EXPECT_EQ(list->frame_count(), count);
  ASSERT_WAIT_TRUE(fetched.size() == size_t(count), 60000) << fetched.size() << " answered";
  for (const std::string& id : ids) {
    auto* bubble = dynamic_cast<ImageBubbleForm*>(list->content_bubble(id));
    ASSERT_NE(bubble, nullptr) << id;
    EXPECT_TRUE(bubble->isVisibleTo(page.get())) << id;
    EXPECT_EQ(fetched[id], "") << id << ": the padded file is not taken";
    EXPECT_TRUE(bubble->image_label()->pixmap(Qt::ReturnByValue).isNull()) << id;
  }
}

TEST_F(ChatPaddedPictureTest, AFloodOfKeptSegmentsIsRefusedWhereTheBubblesAreMade) {
  BaseBubbleListForm* list = page->current_list();
  const QString folder = QString::fromStdWString(GetUserImageDir("stu1"));
  // Kept segments far beyond what any camera writes, of each kind the decoder keeps, in
  // files of 16 KB, left in the folder as if earlier downloads had kept them; beside them
  // an honest camera picture.
  const QByteArray picture = jpegtest::Encoded(120, 90);
  const int flood = 4 * kMaxJpegKeptSegments;
  const std::map<std::string, QByteArray> files = {
      {"comments.jpg", jpegtest::AfterStart(picture, jpegtest::EmptySegments(0xFE, flood))},
      {"app1.jpg", jpegtest::AfterStart(picture, jpegtest::EmptySegments(0xE1, flood))},
      {"app2.jpg", jpegtest::AfterStart(picture, jpegtest::EmptySegments(0xE2, flood))},
      {"camera.jpg", jpegtest::AfterStart(
                         picture, jpegtest::ExifSegment(1, jpegtest::Encoded(16, 12)) +
                                      jpegtest::IccSegments(jpegtest::SrgbProfile(), 300))},
  };
  for (const auto& file : files) Place(folder + QString::fromStdString(file.first), file.second);

  std::map<std::string, std::string> fetched;  // msg id -> the path the bubble was given
  QObject::connect(list, &BaseBubbleListForm::SignalDownLoadImageSuccess,
                   [&fetched](std::string path, std::string id) { fetched[id] = path; });

  // The batch fills the chat's window of bubbles: one honest picture in four.
  const int count = BaseBubbleListForm::kMaxBubbles;
  const char* names[] = {"comments.jpg", "app1.jpg", "camera.jpg", "app2.jpg"};
  std::vector<Json::Value> messages;
  std::map<std::string, std::string> named;  // msg id -> file name
  for (int i = 0; i < count; ++i) {
    const std::string id = "pic" + std::to_string(i);
    named[id] = names[i % 4];
    messages.push_back(chat_receive::PeerPicture("stu1", id, kFirstTime + i * 1000,
                                                 std::string(kNowhere) + named[id], 120, 20000));
  }
  ASSERT_EQ(IM_SIM(nim_sim_deliver_messages)(chat_receive::MessageList(messages).c_str(), true),
            count);
  Settle();

  EXPECT_EQ(list->frame_count(), count);
  ASSERT_WAIT_TRUE(fetched.size() == size_t(count), 60000) << fetched.size() << " answered";
  // The view follows the end, where the newest camera picture is.
  auto* newest_camera = dynamic_cast<ImageBubbleForm*>(list->content_bubble("pic198"));
  ASSERT_NE(newest_camera, nullptr);
  ASSERT_WAIT_TRUE(newest_camera->place() == ImageBubbleForm::Place::kShown, 10000);
  for (const auto& message : named) {
    const std::string& id = message.first;
    auto* bubble = dynamic_cast<ImageBubbleForm*>(list->content_bubble(id));
    ASSERT_NE(bubble, nullptr) << id;
    EXPECT_TRUE(bubble->isVisibleTo(page.get())) << id;
    if (message.second == "camera.jpg") {
      EXPECT_EQ(fetched[id], UTF16ToUTF8(GetUserImageDir("stu1")) + "camera.jpg") << id;
      // Decoded once in view or about to be; the others when the teacher scrolls to them.
      if (bubble->place() != ImageBubbleForm::Place::kAway) {
        ASSERT_WAIT_TRUE(!bubble->image_label()->pixmap(Qt::ReturnByValue).isNull(), 10000)
            << id;
      }
    } else {
      EXPECT_EQ(fetched[id], "") << id << ": " << message.second << " is not taken";
      EXPECT_TRUE(bubble->image_label()->pixmap(Qt::ReturnByValue).isNull()) << id;
    }
  }
}

}  // namespace
