/*
 * Holds two separate name-to-value maps, so one name may stand in both with different values;
 * setting a name again replaces its value.
 */
#include "base/config_map.h"

#include <map>

namespace {

using ConfigMap = std::map<std::string, std::string>;

ConfigMap& HostMap() {
  static ConfigMap map;
  return map;
}

ConfigMap& KeyMap() {
  static ConfigMap map;
  return map;
}

std::string Lookup(const ConfigMap& map, const std::string& name) {
  // Unlike operator[], find inserts nothing, so reads leave the map unchanged. A missing name and
  // a stored empty value look the same to the caller.
  auto it = map.find(name);
  return it == map.end() ? std::string() : it->second;
}

}  // namespace

void SetHostConfig(std::string name, std::string value) {
  HostMap()[std::move(name)] = std::move(value);
}

std::string GetHostConfig(std::string name) { return Lookup(HostMap(), name); }

void SetKeyConfig(std::string name, std::string value) {
  KeyMap()[std::move(name)] = std::move(value);
}

std::string GetKeyConfig(std::string name) { return Lookup(KeyMap(), name); }
