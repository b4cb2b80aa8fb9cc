#pragma once

#include <QString>

// The incoming and the outgoing call window and the missed-call notice, with sample
// students and head pictures; no call is made. With a screenshot path "dir/name.png" it
// saves "dir/name_incoming.png", "dir/name_outgoing.png" and "dir/name_missed.png", each
// as a compositing desktop shows the window, then quits.
int RunCallGallery(const QString& screenshot);
