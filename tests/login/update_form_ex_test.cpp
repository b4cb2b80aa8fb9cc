// The update window on the offscreen platform: what it shows, its progress bar, and the
// package from download to the started installer, or to "更新失败" and a second try.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <minizip/zip.h>

#include "login/update_form_ex.h"
#include "support/test_env.h"
#include "support/window_shape_check.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"

namespace {

// Builds small zip packages with minizip and drives the update window through its slots and
// button, reading the outcome from its child widgets and two recorded hooks. The fixture turns
// starting an installer and quitting into entries in events_, so a good package shows as a started
// path, while a failed one shows as the update button being enabled again. The window is fetched
// by name from WindowRegistry, and TearDown deletes one that is still registered there.
void MakeZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile zip = zipOpen64(path.toUtf8().constData(), APPEND_STATUS_CREATE);
  // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs on
  // without a complete package.
  ASSERT_NE(zip, nullptr);
  for (const auto& e : entries) {
    zip_fileinfo info{};
    // The entry name is stored as given, which lets a test write one such as
    // "../kmv-pc-escape.sh".
    ASSERT_EQ(zipOpenNewFileInZip64(zip, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    zipWriteInFileInZip(zip, e.second.data(), static_cast<unsigned>(e.second.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

// What the window asked for through the hooks, in call order: installer paths to start and reason
// codes to quit with.
struct Events {
  std::vector<QString> started;
  std::vector<int> quits;
};

class UpdateFormExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Returning true tells the window that the installer started.
    UpdateFormEx::SetHooks({[this](const QString& p) {
                              events_.started.push_back(p);
                              return true;
                            },
                            [this](int reason) { events_.quits.push_back(reason); }});
    // Removes files unpacked by an earlier test, so that what is found there comes from this one.
    QDir(QString::fromStdString(UpdateFormEx::UpdatesFolder())).removeRecursively();
  }
  void TearDown() override {
    // The window goes first, while the hooks are still set, and both go before the fixture whose
    // events_ the hooks write to.
    if (BaseWindow* w = WindowRegistry::GetInstance()->GetWindow(L"UpdateFormEx", L"UpdateFormEx"))
      delete w;
    UpdateFormEx::SetHooks({});
  }
  // The cast relies on the registry holding nothing but an UpdateFormEx under this name.
  UpdateFormEx* Open(const UpdateInfo& info) {
    ShowUpdateWindow(info, nullptr);
    return static_cast<UpdateFormEx*>(
        WindowRegistry::GetInstance()->GetWindow(L"UpdateFormEx", L"UpdateFormEx"));
  }
  template <typename T>
  static T* Find(QWidget* w, const char* style, int index = 0) {
    // Here style is matched against the object name, which several widgets may share; index picks
    // one of them. Past the last match value() gives a null pointer, so a wrong index must not be
    // dereferenced.
    return w->findChildren<T*>(style).value(index);
  }
  Events events_;
};

TEST_F(UpdateFormExTest, ShowsCleanedVersionNotesAndBoundedProgress) {
  UpdateInfo info;
  info.version = "V2.4.6 beta";
  info.updateLog = {"修复问题", "新增功能"};
  info.comment = "本次更新";
  UpdateFormEx* window = Open(info);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "版本更新");
  // Characters other than digits and dots each become one dot: V gives the leading dot, and the
  // space and the four letters of "beta" give the last five.
  EXPECT_EQ(Find<QLabel>(window, "lb_text_3", 1)->text(), ".2.4.6.....");
  EXPECT_EQ(Find<QLabel>(window, "lb_text_43")->text(), "for Windows .2.4.6.....");
  EXPECT_EQ(Find<QLabel>(window, "lb_text_35")->text(), "本次更新");
  // Each log entry is followed by a line break, the last one too.
  EXPECT_EQ(Find<QLabel>(window, "lb_text_35", 1)->text(), "修复问题\n新增功能\n");
  EXPECT_EQ(window->size(), QSize(650, 520));

  // A second show keeps the first info.
  UpdateInfo other;
  other.version = "9";
  EXPECT_EQ(Open(other), window);
  EXPECT_EQ(window->Info().version, ".2.4.6.....");

  auto* bar = Find<QProgressBar>(window, "bar_update");
  // isHidden reads the bar's own flag, so the check does not depend on the window being on screen.
  EXPECT_TRUE(bar->isHidden());
  window->SlotSetProgress(40);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->value(), 40);
  // Values outside the range are ignored, not clamped: after 140 and -1 the bar still stands at
  // 40.
  window->SlotSetProgress(140);
  window->SlotSetProgress(-1);
  EXPECT_EQ(bar->value(), 40);
}

TEST_F(UpdateFormExTest, StartsTheLastKmvPcEntryThenQuits) {
  const QString zip = testenv::MakeTempDir("pkg") + "patch.zip";
  // Two names match, with a non-matching one between them; the later match in archive order has to
  // win.
  MakeZip(zip, {{"kmv-pc-old.sh", "old"}, {"readme.txt", "r"}, {"kmv-pc-setup.sh", "new"}});
  UpdateInfo info;
  info.version = "2.5.0.0";
  UpdateFormEx* window = Open(info);
  window->SlotDownLoadSuccess(zip.toStdWString());
  ASSERT_EQ(events_.started.size(), 1u);
  EXPECT_EQ(events_.started[0], QString::fromStdString(UpdateFormEx::UpdatesFolder()) + "kmv-pc-setup.sh");
  EXPECT_EQ(events_.quits, std::vector<int>{3});
}

TEST_F(UpdateFormExTest, FailuresOfferTheUpdateAgain) {
  const QString dir = testenv::MakeTempDir("bad");
  MakeZip(dir + "none.zip", {{"readme.txt", "r"}});
  MakeZip(dir + "evil.zip", {{"../kmv-pc-escape.sh", "x"}});
  QFile junk(dir + "junk.zip");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a zip");
  junk.close();
  UpdateInfo info;
  info.version = "2.5.0.0";  // no patchUrl: the download fails at once
  UpdateFormEx* window = Open(info);
  QPushButton* update = nullptr;
  // Several buttons share the name btn_ok, so the text decides which one is the update button.
  for (QPushButton* b : window->findChildren<QPushButton*>("btn_ok"))
    if (b->text() == "更新") update = b;
  ASSERT_NE(update, nullptr);
  // Three ways to fail: no package path at all, an archive without a matching entry, and a file
  // that is not an archive.
  for (const QString& package : {QString(), dir + "none.zip", dir + "junk.zip"}) {
    SCOPED_TRACE(package.toStdString());
    // Disabled by hand because no click came before; otherwise the wait below would succeed at
    // once and prove nothing.
    update->setEnabled(false);
    window->SlotDownLoadSuccess(package.toStdWString());
    EXPECT_TRUE(testenv::SpinUntil([&] { return update->isEnabled(); }));
  }
  EXPECT_TRUE(events_.started.empty());
  EXPECT_TRUE(events_.quits.empty());

  // A name that climbs out of the folder is unpacked inside it.
  const QString folder = QString::fromStdString(UpdateFormEx::UpdatesFolder());
  window->SlotDownLoadSuccess((dir + "evil.zip").toStdWString());
  EXPECT_EQ(events_.started, std::vector<QString>{folder + "kmv-pc-escape.sh"});
  EXPECT_FALSE(QFile::exists(folder + "../kmv-pc-escape.sh"));
  // Forgets the start just recorded, so the final check sees only what the click causes.
  events_ = Events();

  // The whole path from the button: nothing to download, "更新失败", enabled again.
  update->click();
  // The failure is reported later through the event loop, so the disabled state can still be seen
  // here.
  EXPECT_FALSE(update->isEnabled());
  EXPECT_TRUE(testenv::SpinUntil([&] { return update->isEnabled(); }));
  EXPECT_TRUE(events_.started.empty());
}

TEST_F(UpdateFormExTest, CloseWithoutForceClosesAtOnce) {
  UpdateInfo info;
  info.version = "2.5";
  QPointer<UpdateFormEx> window = Open(info);
  window->SlotClose();
  // Deferred deletes are normally carried out by a running event loop; flushing them here lets the
  // QPointer turn null if the window deleted itself.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull() || !window->isVisible());
}

// Translucent with a compositing manager, else opaque and cut to its page.
TEST_F(UpdateFormExTest, WindowIsTranslucentOrCutToItsPage) {
  for (bool composited : {true, false}) {
    SCOPED_TRACE(composited ? "composited" : "not composited");
    // Set before Open, so that the window is built under the chosen mode.
    SetWindowCompositingCheckForTesting([composited] { return composited; });
    UpdateInfo info;
    info.version = "2.5.0.1";
    UpdateFormEx* window = Open(info);
    ASSERT_NE(window, nullptr);
    window->show();
    testenv::ExpectCardWindow(window, window->findChild<QWidget*>("outside_widget"), composited,
                              false);
    // Without this the second round would get the registered window of the first, built under the
    // other mode.
    delete window;
  }
  SetWindowCompositingCheckForTesting(nullptr);
}

}  // namespace
