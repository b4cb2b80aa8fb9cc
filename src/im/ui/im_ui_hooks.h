#pragma once

// What the chat widgets ask of the IM service and of the desktop, as replaceable
// functions. Start-up points them at the service's controllers; tests at fakes. An
// unset function does nothing (and a history query reports 1, "not started").
// All of them are called on the UI thread.

#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "api/file_fetcher.h"
#include "common/base_session_info.h"

struct AudioBubbleInfo;

struct ImUiHooks {
  // Stops the voice that plays, calls every playback observer, then plays this one.
  std::function<void(const AudioBubbleInfo&)> playAudio;
  // Registers a closure called before any voice starts (a weak callback of its owner).
  std::function<void(std::function<void()>)> addAudioPlayObserver;
  // Fetches the peer's profile and starts a call with it.
  std::function<void(const std::string& accId)> startCallWithPeer;
  // Asks for up to `count` messages older than those shown; 0 when a query started.
  std::function<int(const std::string& sessionId, int sessionType, int count)> queryChatHistory;
  // Where the next history query of a session pages back from: messages older than
  // `timeMs`; 0 for the newest page.
  std::function<void(const std::string& sessionId, int64_t timeMs)> setHistoryAnchor;
  // Downloads into `folder` (ending in "/"); the completion gets "" on failure and may run
  // on any thread. `fileName` empty: named after the URL.
  std::function<void(const std::string& url, const std::string& folder,
                     const FetchCompletion& completion, const FetchProgress& progress,
                     const std::string& fileName)>
      fetchFile;
  // As fetchFile, for a picture (checked to be a whole picture).
  std::function<void(const std::string& url, const std::string& folder,
                     const FetchCompletion& completion)>
      fetchImage;
  // Puts a callback (uploaded, total bytes; any thread) into an own upload's progress
  // holder, replacing what it held.
  std::function<void(const std::shared_ptr<void>& holder,
                     std::function<void(int64_t, int64_t)> callback)>
      installUploadProgress;
  // Opens a local file with the desktop's program for it; false when that failed.
  std::function<bool(const QString& path)> openFile;
  // Shows a picture file in the picture viewer.
  std::function<void(const std::wstring& path)> showImage;
  // Wall clock in milliseconds (throttles progress reports).
  std::function<int64_t()> nowMs;

  // The composer's sends: text with emoji and pictures (the HTML's pictures are files),
  // a recorded voice, a file.
  std::function<void(const QString& plain, const QString& html, const std::string& sessionId,
                     int sessionType)>
      sendRichText;
  std::function<void(const std::string& sessionId, int sessionType, const std::string& path,
                     int durationMs)>
      sendAudio;
  std::function<void(const std::string& sessionId, const QString& path, int sessionType)>
      sendFile;
  // Voice recording: start (false without a capture device) and stop; the observer hears
  // every stop (any thread) and every finished file (session, path, ms).
  std::function<bool(const std::string& sessionId)> startCaptureAudio;
  std::function<void(const std::string& sessionId)> stopCaptureAudio;
  std::function<void(std::function<void()> stopped,
                     std::function<void(std::string, std::string, int)> done)>
      addCaptureAudioObserver;
  // Typed text offered to the developer commands first; true when one consumed it.
  std::function<bool(const std::string& text)> handleCommand;
  // The file dialog: (caption, folder, filter) → chosen path, or empty when cancelled.
  std::function<QString(const QString& caption, const QString& folder, const QString& filter)>
      getOpenFileName;
  // The whole primary screen.
  std::function<QPixmap()> grabScreen;

  // The session list's requests to the session service.
  std::function<void(const std::string& sessionId)> openSession;
  std::function<void(int sessionType, const std::string& sessionId)> markSessionRead;
  std::function<void(const std::string& teamId)> queryTeamInfo;
  std::function<void(const std::string& teamId)> getTeamMembers;
  std::function<void(const std::string& sessionId, int sessionType)> deleteRecentSession;
  std::function<void(const std::string& sessionId, int sessionType, bool top)> setSessionTop;
  std::function<void(const std::string& teamId)> checkClassDetail;
  // The next page of recent sessions.
  std::function<void()> reloadChatList;
  // Team actions: invite accounts, dismiss the team, leave it.
  std::function<void(const std::string& teamId, const std::list<std::string>& accIds)>
      inviteMembers;
  std::function<void(const std::string& teamId)> dismissTeam;
  std::function<void(const std::string& teamId)> leaveTeam;
  // The chat page's requests: the recent sessions, a session to list and select, a
  // session to open once known to exist, the class course of a team (reply: code,
  // message, course id; the detail itself comes through the event hub) and the
  // service's record of a session.
  std::function<void()> queryChatList;
  std::function<void(const std::string& sessionId, int sessionType)> selectSession;
  std::function<void(const std::string& sessionId, int sessionType)> getTeamSessionInfo;
  std::function<void(const std::string& teamId,
                     std::function<void(int code, std::wstring message, int64_t courseId)>)>
      getClassDetailInfo;
  std::function<BaseSessionInfo(const std::string& sessionId)> getSessionInfo;
  // Registers the page's observer of opened sessions (a weak callback of the page).
  std::function<void(std::function<void(std::string)>)> addOpenSessionObserver;
  // What the message model learns of the page: it serves (once), it is shown and
  // active, the session it shows.
  std::function<void()> setChatWindowReady;
  std::function<void(bool active)> setChatWindowActive;
  std::function<void(const std::string& sessionId)> setCurrentSessionId;
  // The main window's loading page over its pages.
  std::function<void(bool show)> showLoading;
  // The student's detail window (user id, account, portrait, nick and remark in UTF-8).
  std::function<void(int64_t userId, const std::string& accId, const std::string& portrait,
                     const std::string& nick, const std::string& remark)>
      showStudent;
};

// The process-wide hooks, filled with the desktop defaults (file fetcher, desktop
// services, system clock) on first use.
ImUiHooks& GetImUiHooks();
// Restores the defaults (for tests).
void ResetImUiHooks();

// Points the hooks that reach the IM service at its controllers (start-up, once the IM
// service is started).
void InstallImServiceHooks();

// Registers the chat widgets' pictures (":/res/images/image_message/..."); once.
void InitImUiResources();
