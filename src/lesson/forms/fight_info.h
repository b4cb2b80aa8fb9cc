#pragma once

#include <QMetaType>

#include <cstdint>
#include <string>
#include <utility>

// One player's details as the baskets' player panels show them. The two numbers and the
// first flag travel with the record but no panel reads them.
struct FightInfo {
  int32_t number1 = 0;
  int32_t number2 = 0;
  std::string name;      // UTF-8
  std::string head_url;  // UTF-8
  bool flag = false;
  bool show_select = false;  // what FightInfoFormEx::SlotOnClick reports
  int32_t click_lock = 0;    // SlotOnClick reports only while this is 0
};

Q_DECLARE_METATYPE(FightInfo)

// A default record with the player's name and head picture address.
inline FightInfo MakeFightInfo(std::string name, std::string head_url) {
  FightInfo info;
  info.name = std::move(name);
  info.head_url = std::move(head_url);
  return info;
}
