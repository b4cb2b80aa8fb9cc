#pragma once

#include <QString>

// A class course's detail page against the service double, as a card opens it: a course
// in progress, one not started, one ended and one cancelled, then the income, student
// and evaluation popups. With a screenshot path "dir/name.png" it saves
// "dir/name_<part>.png" for each and quits.
int RunClassCourseDetailGallery(const QString& screenshot);
