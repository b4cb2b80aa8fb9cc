#pragma once

#include <QString>

// The class-course creation wizard against the service double: each of its four steps
// filled in as a teacher would. With a screenshot path "dir/name.png" it saves
// "dir/name_step0.png" to "dir/name_step3.png" and "dir/name_confirm.png", then quits.
int RunClassCourseGallery(const QString& screenshot);
