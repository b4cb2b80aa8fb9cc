/*
 * Owns the one current ShellServices object, created idle on first use.
 */
#include "app/shell_services.h"

namespace {
std::unique_ptr<ShellServices>& Services() {
  static std::unique_ptr<ShellServices> services(new ShellServices);
  return services;
}
}  // namespace

ShellServices& GetShellServices() { return *Services(); }

// Null restores the idle object; references obtained earlier die with the replaced one.
void SetShellServices(std::unique_ptr<ShellServices> services) {
  Services() = services ? std::move(services) : std::make_unique<ShellServices>();
}
