/*
 * Hands the process-wide command manager its services and passes the boards' commands on to it,
 * with doNotRecord choosing the unlogged path. The sender holds no state and has static storage,
 * so the installed pointer stays valid after the install call returns.
 */
#include "command/lesson_command_store.h"

#include "command/board_command_sender.h"

namespace {

// The boards' commands, as frames of the send pump.
class CommandManagerBoardSender : public BoardCommandSender {
 public:
  void SendCommand(uint8_t code, const std::vector<int32_t>& args, bool doNotRecord) override {
    CommandArgList list;
    list.reserve(args.size());
    for (int32_t value : args) list.push_back(CommandArg::Int(value));
    if (doNotRecord) {
      CommandManager::GetInstance()->SendUnloggedCommand(code, list);
    } else {
      CommandManager::GetInstance()->SendCommand(code, list, false);
    }
  }
};

CommandManagerBoardSender g_sender;

}  // namespace

void InstallLessonCommandStore(CommandManagerServices services) {
  CommandManager::GetInstance()->SetServices(std::move(services));
  SetBoardCommandSender(&g_sender);
}

void UninstallLessonCommandStore() {
  // Detached before the services are emptied, the reverse of the installation order.
  SetBoardCommandSender(nullptr);
  CommandManager::GetInstance()->SetServices({});
}
