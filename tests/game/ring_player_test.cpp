/*
 * Checks that board sound types resolve to bundled WAV files, that the Qt player tolerates unknown
 * types, and that the player factory can be replaced and put back.
 */
#include "game/ring_player.h"

#include "game/recording_ring_player.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(RingPlayerTest, EveryBoardSoundIsCompiledIn) {
  for (int type : {kRingChessEat, kRingChessMove, kRingChessNewDown, kRingGoMove,
                   kRingGoDeadStone}) {
    const QString url = RingSoundUrl(type);
    ASSERT_FALSE(url.isEmpty()) << type;
    const QString path = QUrl(url).toString().mid(3);  // "qrc:/audio/x" -> ":/audio/x"
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // A WAV file starts with the bytes "RIFF", so a wrong or empty resource fails here.
    EXPECT_EQ(file.read(4), QByteArray("RIFF")) << path.toStdString();
  }
  EXPECT_EQ(RingSoundUrl(kRingGoMove), QString("qrc:/audio/go_move.wav"));
  EXPECT_TRUE(RingSoundUrl(-1).isEmpty());
  EXPECT_TRUE(RingSoundUrl(12).isEmpty());
}

TEST(RingPlayerTest, QtPlayerWithoutDeviceOrUnknownTypeDoesNothing) {
  QtRingPlayer player;
  // Whether or not this machine has a sound device, none of these may fail.
  player.Init(nullptr);
  player.Play(kRingGoMove, false);
  player.Play(99, false);
  player.Play(-5, true);
}

TEST(RingPlayerTest, FactoryIsReplaceableAndRestored) {
  {
    RingRecorder recorder;
    auto player = CreateRingPlayer();
    ASSERT_TRUE(player->Init(nullptr));
    player->Play(kRingGoDeadStone, false);
    ASSERT_EQ(recorder.types(), std::vector<int>{kRingGoDeadStone});
  }
  // The recorder's destructor has set a null factory, after which CreateRingPlayer makes the Qt
  // player again.
  EXPECT_NE(dynamic_cast<QtRingPlayer*>(CreateRingPlayer().get()), nullptr);
}

}  // namespace
}  // namespace game
