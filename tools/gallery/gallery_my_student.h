#pragma once

#include <QString>

// The my-students page with students and with groups, the student detail popup, the
// remark dialog and the audition tip, from made-up data (no request leaves the gallery).
// With a screenshot path "dir/name.png" it saves "dir/name_students.png",
// "..._tip_info.png", "..._groups.png", "..._popup.png", "..._remark.png" and "..._tip.png", then quits.
int RunMyStudentGallery(const QString& screenshot);
