/*
 * Drives the sound player against a recorder that notes output commands by name, so the tests
 * compare whole sequences of stop, close, open, seek and play. Sounds end only when a test calls
 * the recorder's EndSound, which makes looping testable without waiting for audio. The fixture
 * also sends the shared log to a temporary file, where failures are looked up by their text. The
 * tests outside the fixture use the real Qt output and the WAV files on disk, and one scans the
 * include lines of the IM sources.
 */
#include "nim/manager/ring.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/log_writer.h"
#include "nim_manager/ring_recorder.h"
#include "support/test_env.h"

namespace nim_comp {
namespace {

using Events = std::vector<std::string>;

// The recorder is a fixture member and each Ring is a local of a test body, so the recorder
// outlives the Ring and still notes what its destructor does.
class RingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_path_ = testenv::MakeTempDir("log") + "log.txt";
    LogCommon::Instance()->GetWriter()->SetPath(log_path_.toStdWString());
  }
  // The log writer is shared by the whole process, so the path chosen for this test must not stay
  // in force for the next one.
  void TearDown() override { LogCommon::Instance()->GetWriter()->SetPath(L""); }
  std::string Log() {
    // A log file that cannot be opened reads as empty text, so a search for an expected message
    // fails the test in the normal way.
    QFile file(log_path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }

  RingRecorder recorder_;
  QString log_path_;
};

TEST_F(RingTest, EachSoundIsItsFileBesideTheProgram) {
  const QString folder = QCoreApplication::applicationDirPath() + "/res/audio/";
  Ring ring;
  ASSERT_TRUE(ring.Init(nullptr));
  // One path is recorded per Play, so the index into paths() equals the sound type in the checks
  // below.
  for (unsigned type = 0; type < 12; ++type) ring.Play(type, false);
  ASSERT_EQ(recorder_.paths().size(), 12u);
  for (unsigned type = 0; type < 12; ++type)
    EXPECT_EQ(recorder_.paths()[type], folder + QString::fromStdWString(kRingFiles[type]));
  // The loop compares against kRingFiles itself; this literal name ties the constant to one
  // definite file.
  EXPECT_EQ(recorder_.paths()[kRingVoipRing], folder + "voip_ring.wav");
  // 12 is one past the last sound, and the result is the bare folder with no file name added.
  EXPECT_EQ(Ring::SoundPath(12), folder);
}

TEST_F(RingTest, ALoopingSoundRepeatsUntilStopOrTheNextPlay) {
  Ring ring;
  ASSERT_TRUE(ring.Init(nullptr));
  // Init has already recorded its create event, which would otherwise head the list.
  recorder_.Clear();
  ring.Play(kRingVoipRing, true);
  // Stop and close come first even when no sound has been opened before.
  EXPECT_EQ(recorder_.events(), (Events{"stop", "close", "open voip_ring.wav", "play"}));
  recorder_.Clear();
  // Each end of a looping sound rewinds and plays the file that is already open, so two ends give
  // two seek and play pairs and no second open.
  recorder_.EndSound();
  recorder_.EndSound();
  EXPECT_EQ(recorder_.events(), (Events{"seek", "play", "seek", "play"}));

  // A new sound: the old one ends without a replay, the new one plays once.
  recorder_.Clear();
  ring.Play(kRingVoipPeerBusy, false);
  recorder_.EndSound();
  EXPECT_EQ(recorder_.events(), (Events{"stop", "close", "open voip_peer_busy.wav", "play"}));

  recorder_.Clear();
  ring.Play(kRingVoipRing, true);
  // Stop must also end the looping: the end of sound reported afterwards adds no seek or play.
  ring.Stop();
  recorder_.EndSound();
  EXPECT_EQ(recorder_.events(),
            (Events{"stop", "close", "open voip_ring.wav", "play", "stop", "close"}));
}

TEST_F(RingTest, AnUnopenableSoundIsLoggedAndNothingPlays) {
  Ring ring;
  ASSERT_TRUE(ring.Init(nullptr));
  recorder_.Clear();
  // Asking for a loop here shows that a failed open leaves no replay armed. The previous sound is
  // stopped and closed before the open is tried.
  ring.Play(12, true);
  EXPECT_EQ(recorder_.events(), (Events{"stop", "close"}));
  EXPECT_NE(Log().find("MCIWndOpen error " + std::to_string(kSoundNoFile)), std::string::npos);
  recorder_.EndSound();  // nothing open: no replay
  EXPECT_EQ(recorder_.events(), (Events{"stop", "close"}));
}

TEST_F(RingTest, WithoutAnOutputEveryCallDoesNothing) {
  // The failure has to be set before Init, because Init is what creates the output.
  recorder_.FailCreate(kSoundNoOutput);
  {
    Ring ring;
    EXPECT_FALSE(ring.Init(nullptr));
    ring.Play(kRingGoMove, true);
    ring.Replay();
    ring.Stop();
  }
  // The one event is the failed create; Play, Replay and Stop never reached the output.
  EXPECT_EQ(recorder_.events(), Events{"create"});
  EXPECT_NE(Log().find("MCIWndCreateW error " + std::to_string(kSoundNoOutput)),
            std::string::npos);
  // Never initialised at all.
  Ring idle;
  idle.Play(kRingGoMove, false);
  EXPECT_TRUE(recorder_.paths().empty());
}

TEST_F(RingTest, DestroyingTheRingEndsItsSound) {
  {
    Ring ring;
    ASSERT_TRUE(ring.Init(nullptr));
    ring.Play(kRingVoipConnecting, true);
    // Cleared as the last step of the block, so the events compared below come from the destructor
    // alone.
    recorder_.Clear();
  }
  EXPECT_EQ(recorder_.events(), (Events{"stop", "close"}));
}

// The delivered sounds: every one of the twelve exists and is a WAV file, in the
// sources and beside the program of the build.
TEST(RingSoundFilesTest, TheTwelveSoundsAreWaveFiles) {
  // Both trees are checked, so a sound that exists in the sources but was not copied to the build
  // folder fails too.
  for (const QString& folder :
       {QStringLiteral(KMV_SOURCE_DIR "/res/audio/"), QStringLiteral(KMV_BUILD_DIR "/res/audio/")}) {
    for (const std::wstring& name : kRingFiles) {
      const QString path = folder + QString::fromStdWString(name);
      EXPECT_EQ(QSoundEffectBackend::CheckWaveFile(path), kSoundOk) << path.toStdString();
    }
  }
  // A missing file and a file that is not a WAV give different codes, which shows that kSoundOk
  // above means more than that the file exists.
  EXPECT_EQ(QSoundEffectBackend::CheckWaveFile(KMV_SOURCE_DIR "/res/audio/missing.wav"),
            kSoundNoFile);
  EXPECT_EQ(QSoundEffectBackend::CheckWaveFile(KMV_SOURCE_DIR "/CMakeLists.txt"), kSoundNotWave);
}

// The IM layer sits on base and common only: no source under src/nim/ may include a
// header of a folder above it.
TEST(NimLayerTest, SourcesIncludeNoHeaderOfAHigherFolder) {
  // The names are compared from just after the opening quote and end in a slash. So "im/" does not
  // match an include of "nim/manager/ring.h".
  const QStringList higher = {"api/",      "ui/",     "app/",    "login/",   "agora/",
                              "channel/",  "command/", "game/",  "lesson/",  "call/",
                              "records/",  "setting/", "im/",    "classroom/"};
  QDirIterator it(QStringLiteral(KMV_SOURCE_DIR "/src/nim"), {"*.h", "*.cpp"}, QDir::Files,
                  QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    ++files;
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      // Trimming drops indentation and the line end first. Includes in angle brackets are passed
      // over.
      if (!line.startsWith("#include \"")) continue;
      for (const QString& folder : higher)
        EXPECT_FALSE(line.startsWith("#include \"" + folder))
            << file.fileName().toStdString() << ": " << line.toStdString();
    }
  }
  // A wrong source path would give the iterator nothing and let the loop pass unseen, so a minimum
  // number of files is required.
  EXPECT_GT(files, 10);
}

// Qt Multimedia's output, whether or not this machine has a sound device: a missing
// file is refused and nothing fails.
TEST(RingSoundFilesTest, TheQtOutputRefusesMissingFiles) {
  QSoundEffectBackend backend;
  // When no output can be created, even an existing file must be answered with kSoundNoOutput, and
  // the remaining steps do not apply.
  if (backend.Create(nullptr) != kSoundOk) {
    EXPECT_EQ(backend.Open(KMV_BUILD_DIR "/res/audio/go_move.wav"), kSoundNoOutput);
    return;
  }
  EXPECT_EQ(backend.Open(KMV_BUILD_DIR "/res/audio/missing.wav"), kSoundNoFile);
  // The refused open just before must leave the output usable for a file that exists.
  EXPECT_EQ(backend.Open(KMV_BUILD_DIR "/res/audio/go_move.wav"), kSoundOk);
  backend.Play();
  backend.Stop();
  backend.Close();
}

}  // namespace
}  // namespace nim_comp
