/*
 * Makes the drawing records known to Qt by name, so that queued signals can carry them.
 */
#include "channel/channel_meta_types.h"

#include "channel/draw_op_info.h"

void RegisterChannelMetaTypes() {
  qRegisterMetaType<DrawOpInfo>("DrawOpInfo");
  qRegisterMetaType<DrawOpList>("std::list<DrawOpInfo>");
}
