/*
 * Keeps the hooks in a function-local static, built on first use, so they can be installed and
 * called even during another file's static initialisation.
 */
#include "game/go_rule_registry.h"

#include <utility>

namespace game {

namespace {
GoRuleRegistry& Registry() {
  static GoRuleRegistry registry;
  return registry;
}
}  // namespace

void SetGoRuleRegistry(GoRuleRegistry registry) { Registry() = std::move(registry); }

void RegisterGoRule(std::shared_ptr<GoRuleWrapper> rule) {
  if (Registry().set_rule) Registry().set_rule(std::move(rule));
}

std::shared_ptr<GoRuleWrapper> RegisteredGoRule() {
  return Registry().get_rule ? Registry().get_rule() : nullptr;
}

}  // namespace game
