/*
 * Parses a typed chat line into a command and emits the matching signal before returning. Text
 * with a colon after the first command character is split into name and argument; anything else is
 * compared with the fixed words and then tried as a number. The return value tells whether the
 * composer swallows the text, not whether a command was recognised.
 */
#include "app/short_cut_manager.h"

#include "base/string_util.h"

#ifdef NDEBUG
const bool ShortCutManager::kReadingSettingCommandOn = false;
#else
const bool ShortCutManager::kReadingSettingCommandOn = true;
#endif

ShortCutManager* ShortCutManager::GetInstance() {
  static ShortCutManager manager;
  return &manager;
}

bool ShortCutManager::HandleCommand(const std::string& text) {
  if (text.size() <= 1 || text[0] != '#') return false;
  const std::string rest = text.substr(1);
  // Only the first colon splits, so "#classroom:a:b" passes "a:b" on. With the colon in first
  // place, as in "#:5", the text goes to the whole-word tests below.
  const size_t colon = rest.find(':');
  uint64_t number = 0;
  if (colon != std::string::npos && colon != 0) {
    const std::string command = rest.substr(0, colon);
    const std::string argument = rest.substr(colon + 1);
    if (argument.empty()) return false;
    if (command == "playback") {
      if (StringToUint64(argument, &number)) emit SignalO2OPlayback(number);
    } else if (command == "classback") {
      if (StringToUint64(argument, &number)) emit SignalO2MPlayback(number);
    } else if (command == "reading_setting") {
      // It can point the next start at another service: developers' builds only.
      if (kReadingSettingCommandOn && (argument == "0" || argument == "1")) {
        emit SignalReadingSetting(argument == "1");
        return true;
      }
    } else if (command == "classroom") {
      emit SignalMockOpenClassroom(argument);
    } else if (command == "cmd_version") {
      int version = 0;
      StringToInt(argument, &version);  // the parsed value counts even on failure
      emit SingalChangeVersion(version);
    }
    // Reached after unknown names and unparsable numbers as well, so a colon command never falls
    // through to the words below.
    return false;
  }
  if (rest == "mock_heart_start") {
    emit SignalMockHeartStart();
  } else if (rest == "mock_heart_stop") {
    emit SignalMockHeartStop();
  } else if (rest == "mock_agora_out") {
    emit SignalMockAgoraLogout();
  } else if (rest == "mock_server_break") {
    emit SignalMockServerHeartStop();
  } else if (rest == "mock_server_start") {
    emit SignalMockServerHeartStart();
  } else if (rest == "mock_own_stop") {
    emit SignalMockOwnStop();
  } else if (StringToUint64(rest, &number)) {
    // A bare number is the short form of "playback": "#123" emits id 123. Two more signs select
    // the other playback: "###123" leaves "##123" here, and the digits after them are parsed.
    emit SignalO2OPlayback(number);
  } else if (rest.size() > 2 && rest.compare(0, 2, "##") == 0 &&
             StringToUint64(rest.substr(2), &number)) {
    emit SignalO2MPlayback(number);
  }
  return false;
}
