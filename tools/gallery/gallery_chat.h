#pragma once

#include <QString>

// The chat page's parts with sample sessions and every kind of message: a one-to-one
// and a team chat, the emoji panel and the screen-capture overlay. With a screenshot
// path "dir/name.png" it saves "dir/name_p2p.png", "dir/name_team.png",
// "dir/name_emoji.png" and "dir/name_capture.png", then quits.
int RunChatGallery(const QString& screenshot);
