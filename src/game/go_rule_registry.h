#pragma once

#include <functional>
#include <memory>

namespace game {

class GoRuleWrapper;

// Where the open Go board registers its rule object for the lesson's automatic-capture
// switch. The switch's holder lives above this folder and installs the hooks at start-up;
// without them registration does nothing.
struct GoRuleRegistry {
  std::function<void(std::shared_ptr<GoRuleWrapper>)> set_rule;
  std::function<std::shared_ptr<GoRuleWrapper>()> get_rule;
};

void SetGoRuleRegistry(GoRuleRegistry registry);
void RegisterGoRule(std::shared_ptr<GoRuleWrapper> rule);
std::shared_ptr<GoRuleWrapper> RegisteredGoRule();

}  // namespace game
