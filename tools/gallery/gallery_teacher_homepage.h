#pragma once

#include <QString>

// The teacher's homepage (its top and, scrolled down, its cases and ratings), the full
// evaluation list and the success-case page, filled with the service double's demo
// teacher. With a screenshot path "dir/name.png" it saves "dir/name_homepage_top.png",
// "..._homepage_ratings.png", "..._evaluations.png" and "..._cases.png", then quits.
int RunTeacherHomepageGallery(const QString& screenshot);
