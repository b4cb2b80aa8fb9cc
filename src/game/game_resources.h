#pragma once

namespace game {
// Registers the boards' compiled-in pictures; safe to call often. Static
// libraries drop resource initialisers nobody references, so users call this first.
void InitGameResources();
}  // namespace game
