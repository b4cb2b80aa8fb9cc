// A batch of a peer's messages naming one picture that is not yet in the session's
// picture folder, over the real IM service, the IM stand-in, the real file fetch and the
// service double: the picture is downloaded once, and every bubble of the batch gets it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/utf_util.h"
#include "im/im_global_config.h"
#include "open_chat_test.h"
#include "im/ui/base_bubble_list_form.h"
#include "sdk/nim/nim_im_sim.h"
#include "support/test_env.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

using imtest::Sim;

#define IM_SIM(fn) Sim::Get<decltype(&fn)>(#fn)

constexpr int64_t kFirstTime = 1700000000000;

class ChatSharedPictureTest : public imuitest::OpenChatTest {
 protected:
  static void SetUpTestSuite() {
    served_ = new QString(testenv::MakeTempDir("served_pictures"));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(*served_ + "shared.png", "PNG"));
    service_ = new kmvtest::ServiceDoubleProcess;
    std::string error;
    ASSERT_TRUE(service_->Start(&error, {"--files", served_->toStdString()})) << error;
    // Before other threads run: the HTTP tools read it when they connect.
    service_->TrustInThisProcess();
    kmvtest::PointClientAtService(*service_, false);
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
    delete served_;
    served_ = nullptr;
  }

  std::vector<Json::Value> History() const override {
    return {chat_receive::PeerText("stu1", "old1", kFirstTime - 3600000, "早")};
  }
  void SetUp() override {
    OpenChatTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(service_->Reset());
  }

  inline static kmvtest::ServiceDoubleProcess* service_ = nullptr;
  inline static QString* served_ = nullptr;
};

TEST_F(ChatSharedPictureTest, ABatchNamingOnePictureDownloadsItOnce) {
  BaseBubbleListForm* list = page->current_list();
  // Not in the folder yet (an earlier run of the binary fetched it).
  const std::string file = UTF16ToUTF8(GetUserImageDir("stu1")) + "shared.png";
  QFile::remove(QString::fromStdString(file));
  std::map<std::string, std::string> fetched;  // msg id -> the path the bubble was given
  QObject::connect(list, &BaseBubbleListForm::SignalDownLoadImageSuccess,
                   [&fetched](std::string path, std::string id) { fetched[id] = path; });

  const int count = 50;
  std::vector<Json::Value> messages;
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back("pic" + std::to_string(i));
    messages.push_back(chat_receive::PeerPicture("stu1", ids.back(), kFirstTime + i * 1000,
                                                 service_->FileUrl("shared.png"), 300, 4000));
  }
  ASSERT_EQ(IM_SIM(nim_sim_deliver_messages)(chat_receive::MessageList(messages).c_str(), true),
            count);
  Settle();

  ASSERT_WAIT_TRUE(fetched.size() == size_t(count), 30000) << fetched.size() << " answered";
  EXPECT_EQ(service_->Requests("/files/shared.png").size(), 1u);
  for (const std::string& id : ids) EXPECT_EQ(fetched[id], file) << id;
}

}  // namespace
