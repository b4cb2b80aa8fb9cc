// The program run as a child process for the end-to-end chat test. It records each step
// in the file named by KMV_APP_TRACE (one line each) and, once the event loop runs:
//   signs the demo teacher in on the login window;
//   has a student (the IM stand-in runs in this process) send a text with emoji, a
//   picture and a voice message, and waits for the left bar's badge to count them;
//   opens the chat page and the student's session with clicks, and checks that the
//   bubbles stand in order with a time line and that the badge is gone;
//   answers with text and an emoji, a picture (the file dialog answers a prepared file)
//   and a screen capture (the screen is a prepared picture), each typed, picked, dragged
//   and sent with the mouse and the keyboard, and looks at what the student received;
//   plays the student's voice, then an older one, through the sound library;
//   opens a team session and its member popup;
//   scrolls the student's session up until its first message is shown;
//   logs out and lets the program exit in order.
// Each wait is for a state with a generous bound; a step that does not come within it
// ends the run with a "failed <what>" line.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_left_bar_form_ex.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "im/emoji_catalogue.h"
#include "im/ui/audio_bubble_form.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/base_chat_bubble.h"
#include "im/im_global_config.h"
#include "im/ui/capture_screen.h"
#include "im/ui/file_bubble_form.h"
#include "im/ui/image_bubble_form.h"
#include "im/ui/emoji_form.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/member_item_form.h"
#include "im/ui/member_list_form.h"
#include "im/ui/message_main_form.h"
#include "im/ui/sending_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "courseware/image_tools/image_view_form.h"
#include "login/login_user_info.h"
#include "sdk/nim/nim_audio_sim.h"
#include "ui/window_registry.h"
#include "chat_child_page.h"
#include "testing/app/child_program.h"
#include "testing/app/child_steps.h"
#include "testing/app/child_trace.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/file_dialog_ui.h"
#include "testing/student/im_peer.h"
#include "ui/flow_layout.h"

namespace {

// The IM world the test wrote (chat_world.json): this student's session holds a long
// history ending in a voice message, the team has three students.
constexpr char kStudent[] = "kmvstu2001";
constexpr char kTeam[] = "31001";
constexpr char kFirstHistoryId[] = "kmvstu2001-h1";
constexpr char kHistoryVoiceId[] = "kmvstu2001-hv";
constexpr qint64 kStepBoundMs = 60000;

void Trace(const std::string& line) { child_trace::Write(line); }

using chat_child::BaseUrl;
using chat_child::ChatPage;
using chat_child::Click;
using chat_child::List;

QLabel* Badge() {
  MainWindow* main = GetMainWindow();
  auto* bar = main ? main->findChild<MainLeftBarFormEx*>() : nullptr;
  return bar ? bar->badge() : nullptr;
}

// The export of the loaded voice library, or null.
template <typename Fn>
Fn AudioControl(const char* name) {
  void* handle = dlopen("libnim_audio.so", RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return nullptr;
  void* address = dlsym(handle, name);
  dlclose(handle);
  return reinterpret_cast<Fn>(address);
}

// The names of the voice library's calls since the last look, with their first text.
std::vector<std::string> TakeAudioCalls() {
  auto take = AudioControl<decltype(&nim_audio_sim_take_calls)>("nim_audio_sim_take_calls");
  std::vector<std::string> names;
  if (!take) return names;
  char* text = take();
  Json::Value calls;
  json_util::ParseJson(text ? text : "", calls);
  free(text);
  for (const Json::Value& call : calls) {
    const std::string fn = json_util::GetString(call, "fn");
    if (fn == "nim_audio_play_audio" || fn == "nim_audio_stop_play_audio") names.push_back(fn);
  }
  return names;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += (all.empty() ? "" : ",") + p;
  return all;
}

// A picture file of the given size with a few colours, in a fresh folder.
QString WritePicture(const QString& name, int w, int h) {
  const QString dir = QDir::tempPath() + "/kmv_chat_child_" + QString::number(getpid());
  QDir().mkpath(dir);
  QImage image(w, h, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor("#8EC5FC"));
  painter.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), QColor("#FF8000"));
  painter.end();
  const QString path = dir + "/" + name;
  image.save(path);
  return path;
}

// The message ids of a list's frames, top to bottom, with "|" for a time line.
std::vector<std::string> Column(BaseBubbleListForm* list, const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  FlowLayout* column = list->bubble_column();
  for (int i = 0; i < column->count(); ++i) {
    QWidget* widget = column->itemAt(i)->widget();
    if (!widget) continue;
    if (widget->objectName() == "lb_text_401") {
      out.push_back("|");
      continue;
    }
    for (const std::string& id : ids)
      if (list->chat_bubble(id) == widget) out.push_back(id);
  }
  return out;
}

using child_steps::Step;

class ChatRun : public child_steps::StepRun {
 public:
  ChatRun() : StepRun(kStepBoundMs) {}

  void Start() {
    const char* scenario = std::getenv("KMV_IM_CHILD_SCENARIO");
    if (scenario && std::string(scenario) == "files") {
      BuildFileSteps();
    } else {
      BuildSteps();
    }
    StartSteps();
  }

 private:
  // What the program's logs say of downloads and voices, after a failed step.
  static void TraceLogs() {
    const char* data = std::getenv("XDG_DATA_HOME");
    QDirIterator logs(QString::fromLocal8Bit(data ? data : "") + "/Kalmorvend_tea", {"*.log", "*.txt"},
                      QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext()) {
      QFile file(logs.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& line : file.readAll().split('\n'))
        if (line.contains("etch") || line.contains("udio"))
          Trace("log: " + line.left(300).toStdString());
    }
  }

  void OnStepFailed() override { TraceLogs(); }

  void Finish() override {
    Trace(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
  }

  QTextEdit* Edit() { return ChatPage()->composer()->text_edit(); }
  bool EditHasPicture() { return Edit()->toPlainText().contains(QChar(0xFFFC)); }
  void PressReturn() {
    Edit()->setFocus();
    QTest::keyClick(Edit(), Qt::Key_Return);
  }
  // Whether the list holds every message the student sent last.
  bool KnowsLive(BaseBubbleListForm* list) const {
    for (const std::string& id : live_)
      if (!list->knows(id)) return false;
    return true;
  }
  // The voice library's play calls seen so far.
  size_t PlayCalls() const {
    return size_t(std::count(audio_calls_.begin(), audio_calls_.end(), "nim_audio_play_audio"));
  }
  // What the student's side has received so far.
  std::vector<Json::Value> Received() const { return student_.Received(); }

  void BuildSteps() {
    steps_.push_back(chat_child::ClickLogin());
    steps_.push_back(chat_child::SignedIn([] { return Badge() != nullptr; }));
    steps_.push_back({"student sent 3",
                      [this] {
                        const std::string base = BaseUrl();
                        const Json::Value text = student_.Text("老师好，这是我今天的作业[微笑]");
                        const Json::Value picture =
                            student_.Picture(base + "/files/photo.jpg", 640, 480, 30000, "jpg");
                        const Json::Value voice =
                            student_.Voice(base + "/files/voice_new.aac", 20000, 3000);
                        live_ = {text["client_msg_id"].asString(),
                                 picture["client_msg_id"].asString(),
                                 voice["client_msg_id"].asString()};
                        sent_ = student_.Send(text) && student_.Send(picture) &&
                                student_.Send(voice);
                      },
                      [this] { return sent_; }});
    steps_.push_back({"badge", nullptr, [this] {
                        QLabel* badge = Badge();
                        Detail(badge->isVisible() ? badge->text().toStdString() : "hidden");
                        return badge->isVisible() && badge->text() == "3";
                      }});
    steps_.push_back(chat_child::ShowChatPage(kStudent));
    steps_.push_back(
        chat_child::OpenSession("session opened", kStudent, [this](BaseBubbleListForm* list) {
          if (!KnowsLive(list)) return false;
          Detail(std::string("badge ") + (Badge()->isVisible() ? "shown" : "hidden"));
          return !Badge()->isVisible();
        }));
    steps_.push_back({"bubbles", nullptr, [this] {
                        std::vector<std::string> ids = live_;
                        ids.insert(ids.begin(), kHistoryVoiceId);
                        std::string shown;
                        for (const std::string& id : Column(List(), ids))
                          shown += " " + (id == kHistoryVoiceId ? "history_voice"
                                          : id == live_[0]     ? "text"
                                          : id == live_[1]     ? "picture"
                                          : id == live_[2]     ? "voice"
                                                               : id);
                        Detail(shown);
                        return true;
                      }});

    // The answer: text and an emoji, sent with Return.
    steps_.push_back({"emoji picker shown",
                      [this] {
                        Click(Edit());
                        // Chinese comes from the input method, committed as a whole.
                        QInputMethodEvent typed;
                        typed.setCommitString(QStringLiteral("收到，"));
                        QApplication::sendEvent(Edit(), &typed);
                        Click(ChatPage()->composer()->emoji_button());
                      },
                      [] { return ChatPage()->composer()->emoji_form()->isVisible(); }});
    steps_.push_back({"emoji picked",
                      [] { Click(ChatPage()->composer()->emoji_form()->cells().front()); },
                      [this] { return EditHasPicture(); }});
    steps_.push_back({"student got text", [this] {
                        received_ = Received().size();
                        PressReturn();
                      },
                      [this] {
                        const std::vector<Json::Value> got = Received();
                        if (got.size() <= received_) return false;
                        const Json::Value& m = got.back();
                        Detail("type " + std::to_string(m["msg_type"].asInt()) + " body " +
                               json_util::GetString(m, "msg_body") + " expected 收到，" +
                               UTF16ToUTF8(EmojiCatalogue::GetInstance()->GetEmojiList()[0].tag));
                        return true;
                      }});

    // A picture through the file dialog, opened by its button: at first in the teacher's
    // pictures folder, in Chinese; the picture's path typed into it and opened.
    steps_.push_back(PictureDialogShown("picture dialog"));
    steps_.push_back({"picture picked",
                      [this] {
                        received_ = Received().size();
                        pick_ = std::make_unique<file_dialog_ui::TypeAndOpen>(
                            WritePicture("answer.png", 640, 480));
                      },
                      [this] { return pick_->Poll() && EditHasPicture(); }});
    steps_.push_back({"student got picture", [this] { PressReturn(); },
                      [this] { return ReceivedPicture(); }});
    // Opened again: where the last picture came from; cancelled, nothing goes in.
    steps_.push_back(PictureDialogShown("picture dialog again"));
    steps_.push_back({"picture dialog cancelled",
                      [this] {
                        cancel_ = std::make_unique<file_dialog_ui::ClickUntilGone>(
                            QDialogButtonBox::Cancel);
                      },
                      [this] {
                        return cancel_->Poll() && picture_dialog_returned_ && !EditHasPicture();
                      }});

    // A screen capture of a known screen: drag a 300 x 200 selection, confirm.
    steps_.push_back({"capture shown",
                      [this] {
                        // The hooks outlive the application: they hold the file, not a
                        // pixmap.
                        const QString screen = WritePicture("screen.png", 1280, 800);
                        GetImUiHooks().grabScreen = [screen] { return QPixmap(screen); };
                        received_ = Received().size();
                        Click(ChatPage()->composer()->cut_button());
                      },
                      [] {
                        CaptureScreen* capture = ChatPage()->composer()->capture();
                        return capture && capture->isVisible();
                      }});
    steps_.push_back({"capture selected",
                      [] {
                        CaptureScreen* capture = ChatPage()->composer()->capture();
                        QTest::mousePress(capture, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
                        QTest::mouseMove(capture, QPoint(250, 200));
                        QTest::mouseMove(capture, QPoint(400, 300));
                        QTest::mouseRelease(capture, Qt::LeftButton, Qt::NoModifier,
                                            QPoint(400, 300));
                      },
                      [this] {
                        CaptureScreen* capture = ChatPage()->composer()->capture();
                        const QRect r = capture->selection();
                        Detail(std::to_string(r.width()) + "x" + std::to_string(r.height()));
                        return capture->tool_bar()->isVisible();
                      }});
    steps_.push_back({"capture confirmed",
                      [] { Click(ChatPage()->composer()->capture()->tool_bar()->confirm_button()); },
                      [this] { return EditHasPicture(); }});
    steps_.push_back({"student got capture", [this] { PressReturn(); },
                      [this] { return ReceivedPicture(); }});

    // The voices: the student's new one, then the older one of the history.
    steps_.push_back({"voice playing",
                      [this] {
                        TakeAudioCalls();
                        Click(List()->content_bubble(live_[2]));
                      },
                      [this] {
                        auto* voice = qobject_cast<AudioBubbleForm*>(List()->content_bubble(live_[2]));
                        for (const std::string& call : TakeAudioCalls()) audio_calls_.push_back(call);
                        Detail("calls " + Join(audio_calls_) +
                               (AudioControl<void*>("nim_audio_sim_take_calls") ? "" : " no_library") +
                               (voice && voice->playing() ? " animated" : " still"));
                        // The click stops whatever played before it plays: the voice plays
                        // once its own play call came (after its download), not at the stop.
                        return voice && voice->playing() && PlayCalls() == 1;
                      }});
    steps_.push_back({"other voice playing",
                      [this] { Click(List()->content_bubble(kHistoryVoiceId)); },
                      [this] {
                        auto* first = qobject_cast<AudioBubbleForm*>(List()->content_bubble(live_[2]));
                        auto* second =
                            qobject_cast<AudioBubbleForm*>(List()->content_bubble(kHistoryVoiceId));
                        for (const std::string& call : TakeAudioCalls()) audio_calls_.push_back(call);
                        Detail("first " + std::string(first->playing() ? "playing" : "stopped") +
                               " calls " + Join(audio_calls_));
                        return second && second->playing() && !first->playing() &&
                               PlayCalls() == 2;
                      }});

    // The team and its members.
    steps_.push_back({"team opened",
                      [] { Click(ChatPage()->session_list()->FindRow(kTeam)); },
                      [this] {
                        BaseBubbleListForm* list = List();
                        const QString title = ChatPage()->peer_name()->text();
                        Detail(title.toStdString());
                        return list && list->GetSessionId() == kTeam && title.endsWith("(4)");
                      }});
    steps_.push_back({"members shown",
                      [] { Click(ChatPage()->team_member_button()); },
                      [this] {
                        auto* popup = qobject_cast<MemberListForm*>(ChatPage()->member_popup(kTeam));
                        if (!popup || !popup->isVisible()) return false;
                        std::string names;
                        for (MemberItemForm* row : popup->rows()) names += " " + row->GetAccountId();
                        Detail(std::to_string(popup->rows().size()) + names);
                        return popup->rows().size() == 4;
                      }});

    // Back to the student, up to the first message.
    steps_.push_back(chat_child::OpenSession("student again", kStudent));
    steps_.push_back({"history loaded", nullptr, [this] {
                        BaseBubbleListForm* list = List();
                        if (list->loading_status() == kHistoryLoadedAll && list->knows(kFirstHistoryId)) {
                          Detail("pages " + std::to_string(wheels_) + " button " +
                                 list->history_button()->text().toStdString());
                          return true;
                        }
                        if (list->loading_status() != kHistoryLoading) ScrollUp(list);
                        return false;
                      }});
    // On a real display, after all of the above: the ring the chat frame's shadow covers
    // shows on the screen what a fresh paint of the window gives, with no band left over
    // from an earlier paint.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
      steps_.push_back({"shadow ring", nullptr, [this] {
                          const int stale = StaleShadowPixels();
                          if (stale < 0) return false;
                          Detail("stale " + std::to_string(stale));
                          return true;
                        }});
  }

  // The pixels of the ring around the chat frame (its style's name) that differ on the screen
  // from a fresh paint of the window; -1 while they cannot be compared yet.
  static int StaleShadowPixels() {
    QWidget* frame = ChatPage()->findChild<QWidget*>(QStringLiteral("fr_441"));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!frame || !screen) return -1;
    QWidget* window = frame->window();
    constexpr int kRing = 20;  // the shadow's blur radius
    const QRect box(frame->mapTo(window, QPoint(0, 0)), frame->size());
    const QRect outer = box.adjusted(-kRing, -kRing, kRing, kRing) & window->rect();
    const QPoint onScreen = window->mapToGlobal(outer.topLeft());
    const QImage shown = screen->grabWindow(0, onScreen.x(), onScreen.y(), outer.width(),
                                            outer.height()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window->grab(outer).toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != outer.size() || fresh.size() != outer.size()) return -1;
    // Other windows (a popup left open) stand over parts of the ring: those are theirs.
    QRegion covered;
    for (QWidget* other : QApplication::topLevelWidgets())
      if (other != window && other->isVisible())
        covered += QRect(other->mapToGlobal(QPoint(0, 0)), other->size());
    int stale = 0;
    for (int y = 0; y < outer.height(); ++y)
      for (int x = 0; x < outer.width(); ++x) {
        if (box.contains(outer.topLeft() + QPoint(x, y)) ||
            covered.contains(onScreen + QPoint(x, y)))
          continue;
        const QRgb a = shown.pixel(x, y);
        const QRgb b = fresh.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 ||
            std::abs(qBlue(a) - qBlue(b)) > 3)
          ++stale;
      }
    return stale;
  }

  // A hostile student's files and a received picture: a file whose name climbs out of the
  // session folder to the system's temporary folder, one whose name climbs to a file of
  // the teacher's outside it; the picture is enlarged with a click; the team's member
  // rows carry names, the teacher's own too.
  void BuildFileSteps() {
    steps_.push_back(chat_child::ClickLogin());
    steps_.push_back(chat_child::SignedIn([] { return Badge() != nullptr; }));
    steps_.push_back({"student sent files",
                      [this] {
                        const std::string base = BaseUrl();
                        const std::string pid = std::to_string(getpid());
                        escape_ = "kmv_im_escape_" + pid + ".txt";
                        const char* data = std::getenv("XDG_DATA_HOME");
                        outside_ = QString::fromLocal8Bit(data ? data : "/tmp") + "/outside_" +
                                   QString::number(getpid()) + ".txt";
                        QFile own(outside_);
                        own.open(QIODevice::WriteOnly);
                        own.write("the teacher's own file\n");
                        own.close();
                        std::string up;
                        for (int i = 0; i < 16; ++i) up += "../";
                        const Json::Value picture =
                            student_.Picture(base + "/files/photo.jpg", 640, 480, 30000, "jpg");
                        const Json::Value climbing =
                            student_.File(base + "/files/notes.txt", up + "tmp/" + escape_, 23);
                        const Json::Value reaching = student_.File(
                            base + "/files/notes.txt", up + outside_.mid(1).toStdString(), 23);
                        live_ = {picture["client_msg_id"].asString(),
                                 climbing["client_msg_id"].asString(),
                                 reaching["client_msg_id"].asString()};
                        sent_ = student_.Send(picture) && student_.Send(climbing) &&
                                student_.Send(reaching);
                      },
                      [this] { return sent_; }});
    steps_.push_back(chat_child::ShowChatPage(kStudent));
    steps_.push_back(chat_child::OpenSession(
        "session opened", kStudent, [this](BaseBubbleListForm* list) { return KnowsLive(list); }));
    steps_.push_back({"picture shown", nullptr, [this] {
                        auto* image = qobject_cast<ImageBubbleForm*>(List()->content_bubble(live_[0]));
                        return image && !image->image_label()->pixmap(Qt::ReturnByValue).isNull();
                      }});
    steps_.push_back({"picture enlarged",
                      [this] { Click(List()->content_bubble(live_[0])); },
                      [this] {
                        auto* viewer = qobject_cast<ImageViewForm*>(WindowRegistry::GetInstance()->GetWindow(
                            ImageViewForm::kClassName, ImageViewForm::kClassName));
                        if (!viewer || !viewer->isVisible() || viewer->SourceImage().isNull())
                          return false;
                        const QSize size = viewer->SourceImage().size();
                        Detail(std::to_string(size.width()) + "x" + std::to_string(size.height()));
                        const char* shots = std::getenv("KMV_IM_SCREENSHOT_DIR");
                        if (shots && *shots) {
                          GetMainWindow()->grab().save(QString::fromLocal8Bit(shots) + "/chat_picture_received.png");
                          viewer->grab().save(QString::fromLocal8Bit(shots) + "/chat_picture_enlarged.png");
                        }
                        viewer->close();
                        return true;
                      }});
    steps_.push_back({"files downloaded",
                      [this] {
                        Click(List()->content_bubble(live_[1]));
                        Click(List()->content_bubble(live_[2]));
                      },
                      [this] {
                        for (int i = 1; i <= 2; ++i) {
                          auto* file = qobject_cast<FileBubbleForm*>(List()->content_bubble(live_[i]));
                          if (!file || file->state() != FileBubbleForm::kReadyToOpen) return false;
                        }
                        // What landed in the session's folder, and what it holds.
                        const QDir folder(QString::fromStdWString(GetUserFileDir(kStudent)));
                        std::string landed;
                        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
                          QFile f(folder.filePath(name));
                          f.open(QIODevice::ReadOnly);
                          landed += " " + name.toStdString() + "=" +
                                    QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5)
                                        .toHex()
                                        .toStdString();
                        }
                        QFile own(outside_);
                        own.open(QIODevice::ReadOnly);
                        Detail("in" + landed + " escaped " +
                               (QFile::exists(QString::fromStdString("/tmp/" + escape_)) ? "yes" : "no") +
                               " outside " + (own.readAll() == "the teacher's own file\n" ? "kept" : "changed"));
                        return true;
                      }});
    steps_.push_back(chat_child::OpenSession("team opened", kTeam));
    steps_.push_back({"member names",
                      [] { Click(ChatPage()->team_member_button()); },
                      [this] {
                        auto* popup = qobject_cast<MemberListForm*>(ChatPage()->member_popup(kTeam));
                        if (!popup || !popup->isVisible() || popup->rows().size() != 4) return false;
                        std::string names;
                        for (MemberItemForm* row : popup->rows()) {
                          if (row->name_label()->text().isEmpty()) return false;
                          names += " " + row->GetAccountId() + "=" + row->name_label()->text().toStdString();
                        }
                        Detail("teacher " + LoginUserInfo::GetInstance()->GetNickName() + names);
                        return true;
                      }});
  }

  // A turn of the mouse wheel upward over the list, as the teacher scrolls.
  void ScrollUp(BaseBubbleListForm* list) {
    QWidget* viewport = list->scroll_area()->viewport();
    const QPoint at = viewport->rect().center();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * 20), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    ++wheels_;
  }

  // The composer's picture button clicked, until Qt's file dialog shows: `name` traces
  // what the teacher reads on it.
  Step PictureDialogShown(std::string name) {
    return {std::move(name),
            [this] {
              picture_dialog_returned_ = false;
              file_dialog_ui::ClickToOpen([] { return ChatPage()->composer()->image_button(); },
                                          &picture_dialog_returned_);
            },
            [this] {
              QFileDialog* dialog = file_dialog_ui::Shown();
              if (!dialog) return false;
              Detail(file_dialog_ui::Describe(dialog));
              return true;
            }};
  }

  // The student has one more picture message; its attachment reads as a picture.
  bool ReceivedPicture() {
    const std::vector<Json::Value> got = Received();
    if (got.size() <= received_) return false;
    const Json::Value& m = got.back();
    Json::Value attach = m["msg_attach"];
    if (!attach.isObject()) json_util::ParseJson(json_util::GetString(m, "msg_attach"), attach);
    // The sent file is the upload copy the program wrote, named after the message.
    QFile sent(QString::fromStdWString(GetUserImageDir(kStudent)) +
               QString::fromStdString(json_util::GetString(m, "client_msg_id")));
    const std::string sentMd5 =
        sent.open(QIODevice::ReadOnly)
            ? QCryptographicHash::hash(sent.readAll(), QCryptographicHash::Md5).toHex().toStdString()
            : "unread";
    Detail("type " + std::to_string(m["msg_type"].asInt()) + " w " +
           std::to_string(attach["w"].asInt()) + " h " + std::to_string(attach["h"].asInt()) +
           " md5 " + (json_util::GetString(attach, "md5") == sentMd5 ? "of the sent file" : "differs"));
    return true;
  }

  student::ImPeer student_{kStudent};
  // The picture's path typed into the file dialog and opened; the dialog cancelled.
  std::unique_ptr<file_dialog_ui::TypeAndOpen> pick_;
  std::unique_ptr<file_dialog_ui::ClickUntilGone> cancel_;
  // The click that opened the picture dialog has returned (the dialog is gone).
  bool picture_dialog_returned_ = true;
  std::string escape_;  // the name the climbing file aims at in /tmp
  QString outside_;     // the teacher's file the other name aims at
  std::vector<std::string> live_;
  bool sent_ = false;
  size_t received_ = 0;
  std::vector<std::string> audio_calls_;
  int wheels_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  static ChatRun run;
  return child_program::Run(argc, argv, [] { run.Start(); });
}
