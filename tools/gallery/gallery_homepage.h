#pragma once

#include <QString>

// The demand page with tiles counting down, the refresh notice and a remark's tooltip, and
// the evaluation and bill windows, from made-up records (no request leaves the gallery's
// pages). With a screenshot path "dir/name.png" it saves "dir/name_demands.png",
// "..._tooltip.png", "..._evaluation.png" and "..._bill.png", then quits.
int RunHomepageGallery(const QString& screenshot);
