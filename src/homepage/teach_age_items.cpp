/*
 * Passes the teaching-age lookups to the shared dictionary; until the requested type has arrived,
 * TeachAgeItemText finds no label.
 */
#include "homepage/teach_age_items.h"

#include "homepage/dictionary_manager.h"

void RequestTeachAgeItems() {
  DictionaryManager::Instance().RequestTypeOnce(kTeachAgeContentType, nullptr, true);
}

std::wstring TeachAgeItemText(int teachAge) {
  return DictionaryManager::Instance().GetItemContent(kTeachAgeContentType, teachAge);
}
