#include "game/game_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitGoPictures() { Q_INIT_RESOURCE(go_res); }

namespace game {

void InitGameResources() {
  static const bool done = (InitGoPictures(), true);
  (void)done;
}

}  // namespace game
