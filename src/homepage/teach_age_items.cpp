#include "homepage/teach_age_items.h"

#include "base/utf_util.h"
#include "common/json_util.h"
#include "login/content_item_cache.h"

void RequestTeachAgeItems() {
  ContentItemCache& cache = ContentItemCache::GetInstance();
  if (!cache.GetItems(kTeachAgeContentType).isNull()) return;
  cache.RequestTypes({kTeachAgeContentType}, nullptr);
}

std::wstring TeachAgeItemText(int teachAge) {
  const Json::Value items = ContentItemCache::GetInstance().GetItems(kTeachAgeContentType);
  if (!items.isArray()) return std::wstring();
  for (const Json::Value& item : items)
    if (json_util::GetInt(item, "id") == teachAge)
      return UTF8ToUTF16(json_util::GetString(item, "content"));
  return std::wstring();
}
