#include "app/command_store_setup.h"

#include <functional>
#include <string>
#include <utility>

#include "api/file_fetcher.h"
#include "api/qiniu_upload.h"
#include "app/report_records.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "command/command_manager.h"
#include "command/lesson_command_store.h"
#include "common/global_setting.h"
#include "login/login_user_info.h"
#include "manual/chess_manual_controller.h"
#include "manual/manual_lesson_commands.h"
#include "records/one2one_course_api.h"
#include "records/ui/one2one_lesson_resource.h"

void InstallCommandStoreServices() {
  CommandManagerServices services;
  services.userId = [] { return LoginUserInfo::GetInstance()->id; };
  services.agoraAccount = [] { return LoginUserInfo::GetInstance()->GetAgoraAccount(); };
  services.reportEvent = [](std::string name, std::string properties) {
    BurialPointEvent event;
    event.event_name = std::move(name);
    event.event_properties = std::move(properties);
    ReportBurialPointRecord(event);
  };
  services.uploadFile = [](std::wstring key, std::wstring localPath,
                           std::function<void(bool, std::string)> done) {
    QiNiuUploadInfo info;
    info.key = std::move(key);
    info.localPath = std::move(localPath);
    UploadFileToQiNiu(info, std::move(done));
  };
  services.fetchFile = [](std::string url, std::wstring folder,
                          std::function<void(std::string)> done) {
    static FileFetcher fetcher;
    if (fetcher.FetchFile(url, UTF16ToUTF8(folder), done, false, nullptr, "", "") < 0) done("");
  };
  // A list uploaded as a manual becomes one through the manual library, so that its
  // cache, views and an import in progress all hear of it.
  services.addLessonResource = [](std::string title, int64_t folderId, std::string url,
                                  std::string text,
                                  std::function<void(int, std::wstring)> reply) {
    One2OneCourseApi::AddLessonResource(
        title, folderId, url,
        [reply](int code, const std::wstring& message) {
          if (reply) reply(code, message);
        },
        text);
  };
  InstallLessonCommandStore(std::move(services));
  // The import's uploads go through the same path.
  ChessManualController::GetInstance()->SetCommandUploader(
      [](int64_t folderId, const std::string& ext, const ManualCommandList& commands,
         const std::wstring& title, ChessManualController::UploadFailed failed) {
        CommandManager::GetInstance()->UploadCommandList(
            folderId, ext, ToLessonCommands(commands), title,
            [failed](int code, std::wstring message) {
              if (failed) failed(code, message);
            });
      });
  // Start-up has written the version by now; a value that does not parse (the parser
  // writes 0 then) keeps the version this client speaks, so that a damaged settings file
  // never reads as a client too old for every manual.
  int version = 14;
  int parsed = 0;
  if (StringToInt(GetGlobalSettingValue(GetGlobalSetting(), "cmd_version"), &parsed))
    version = parsed;
  CommandManager::GetInstance()->SetLocalCommandVersion(version);
}

