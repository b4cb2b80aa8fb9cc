#pragma once
#include <QObject>
#include <string>

// Hidden test actions typed into the chat composer as "#command" or "#command:argument".
// Each recognised command becomes one signal, emitted synchronously. HandleCommand is
// true only for "#reading_setting:0" and "#reading_setting:1" (debug builds), which the composer then
// swallows; every other text is still sent as a chat message.
class ShortCutManager : public QObject {
  Q_OBJECT
 public:
  // Whether "#reading_setting" acts: only in debug builds.
  static const bool kReadingSettingCommandOn;

  static ShortCutManager* GetInstance();
  bool HandleCommand(const std::string& text);

 signals:
  void SignalMockHeartStart();
  void SignalMockHeartStop();
  void SignalMockAgoraLogout();
  void SignalMockServerHeartStop();
  void SignalMockServerHeartStart();
  void SignalMockOpenClassroom(std::string argument);
  void SignalMockOwnStop();
  void SignalO2OPlayback(qulonglong id);
  void SignalO2MPlayback(qulonglong id);
  void SignalReadingSetting(bool on);
  void SingalChangeVersion(int version);
};
