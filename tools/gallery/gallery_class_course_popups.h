#pragma once

#include <QString>

// The share-code popup of a not-started class course and the questions-and-answers
// dialog of the class-course page. With a screenshot path "dir/name.png" it saves
// "dir/name_share_code.png" and "dir/name_questions.png", then quits.
int RunClassCoursePopupsGallery(const QString& screenshot);
