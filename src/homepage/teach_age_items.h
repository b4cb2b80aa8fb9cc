#pragma once

#include <string>

// The teaching-age labels (content type 53) that the teacher card shows for a
// teacher's "teachAge", read from the process-wide content-item cache.
constexpr int kTeachAgeContentType = 53;

// Loads type 53 into the cache; no answer is awaited.
void RequestTeachAgeItems();
// The label of the item whose id is teachAge, or "" when the type or the item is not
// cached.
std::wstring TeachAgeItemText(int teachAge);
