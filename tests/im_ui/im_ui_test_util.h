#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api/api_caller.h"
#include "api/file_fetcher.h"
#include "common/base_session_info.h"
#include "im/bubble_info.h"
#include "widget_test_util.h"

class QWidget;

namespace imuitest {

// Stands in for the IM service and the desktop behind the chat widgets' hooks, and
// records what the widgets asked of them. Profiles are answered through the profile
// cache's own request path (AnswerProfiles).
class FakeImService {
 public:
  struct Fetch {
    std::string url;
    std::string folder;
    std::string fileName;
    FetchCompletion completion;
    FetchProgress progress;
  };
  struct HistoryQuery {
    std::string sessionId;
    int type;
    int count;
  };

  FakeImService();
  ~FakeImService();

  // Answers every profile request sent so far with these (accId, nick) pairs; ids not
  // listed get no profile.
  void AnswerProfiles(const std::vector<std::pair<std::string, std::string>>& profiles);
  size_t profile_requests() {
    SendQueuedProfileRequests();
    return profile_requests_.size();
  }
  // The accounts each profile request sent so far names (comma-separated).
  std::vector<std::string> profile_request_ids() {
    SendQueuedProfileRequests();
    std::vector<std::string> ids;
    for (const ProfileRequest& r : profile_requests_) ids.push_back(r.accIds);
    return ids;
  }
  static void SendQueuedProfileRequests();

  std::vector<std::string> played;  // msg ids, in order
  std::vector<std::function<void()>> play_observers;
  std::vector<std::string> calls;
  std::vector<HistoryQuery> history;
  std::vector<Fetch> images;
  std::vector<Fetch> files;
  std::vector<QString> opened;
  std::vector<std::wstring> shown_images;
  int64_t now_ms = 100000;

  struct RichText {
    QString plain;
    QString html;
    std::string sessionId;
    int type;
  };
  struct Audio {
    std::string sessionId;
    std::string path;
    int ms;
  };
  struct CaptureObserver {
    std::function<void()> stopped;
    std::function<void(std::string, std::string, int)> done;
  };
  std::vector<RichText> rich_texts;
  std::vector<Audio> audios;
  std::vector<std::string> capture_starts;
  std::vector<std::string> capture_stops;
  std::vector<CaptureObserver> capture_observers;
  bool has_microphone = true;
  std::vector<std::string> session_calls;  // the session list's requests, in order
  std::string consumed_command = "#reading_setting";
  QString chosen_file;  // what the file dialog answers; empty: cancelled
  QPixmap screen;       // what the screen grab gives

  // The chat page's side of the service. Like the service, a selection is answered with
  // OnSelectSession and an existence check of a known session with OnCheckExist
  // through the event hub before the call returns; an opened session goes to every
  // open-session observer.
  std::map<std::string, BaseSessionInfo> known_sessions;  // what getSessionInfo answers
  std::vector<std::function<void(std::string)>> open_observers;
  std::vector<std::function<void(int, std::wstring, int64_t)>> class_detail_replies;
  std::vector<bool> loading;  // the main window's loading page: shown, hidden
  bool chat_window_active = false;
  std::string current_session;

 private:
  struct ProfileRequest {
    std::string accIds;
    ApiResultCallback reply;
  };
  std::vector<ProfileRequest> profile_requests_;
};

// Records made like the service makes them.
RichTextBubbleInfo TextRecord(const std::string& id, int64_t time, const std::string& text,
                              int side = kBubbleSidePeer, bool live = false);
ImageBubbleInfo ImageRecord(const std::string& id, int64_t time, int w, int h,
                            const std::string& url, const std::wstring& path = L"");
AudioBubbleInfo AudioRecord(const std::string& id, int duration_ms, int side = kBubbleSidePeer);
FileBubbleInfo FileRecord(const std::string& id, const std::string& name, int64_t size);

// Left click in the middle of the widget.
void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
// A file of the given bytes in a fresh folder; returns its path.
QString WriteFile(const QString& name, const QByteArray& bytes);
// A PNG picture of the given size, written to a fresh folder.
QString WritePicture(int w, int h, Qt::GlobalColor colour = Qt::red);

}  // namespace imuitest
