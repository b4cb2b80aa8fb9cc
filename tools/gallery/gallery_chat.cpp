/*
 * Runs the chat page, the emoji panel and the screen-capture overlay on sample data, with no
 * message service behind them. Profiles, hooks and the screen grab are replaced by local answers
 * first; then the page is built and the event hub feeds it sessions, team details and messages, in
 * the order MakePage keeps. A timer drags a selection on the overlay. When a screenshot path is
 * given, simulated clicks open the student's and the team's chat, and a later timer renders the
 * parts to separate pictures and quits. The hooks outlive the functions that set them, so the data
 * they refer to is static.
 */
#include "gallery_chat.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "api/api_result.h"
#include "gallery_compose.h"
#include "im/bubble_info.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/capture_screen.h"
#include "im/ui/emoji_form.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/sending_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "im/im_event_hub.h"
#include "im/ui/message_main_form.h"
#include "im/user_cache.h"

namespace {

// Sample times are offsets from this constant rather than from the clock, so each run feeds the
// page the same times.
const int64_t kNow = 1765600000000;

// Sample profiles answered at once, without a service.
void AnswerProfilesLocally() {
  // The reply is given inside the request call. A profile is included when its id occurs somewhere
  // in the accIds text; without that parameter the data array stays empty and the code is still 0.
  UserCache::GetInstance()->SetRequesterForTest(
      [](const std::string&, const ApiParams& params, const ApiResultCallback& reply) {
        static const std::map<std::string, std::string> names = {
            {"stu1", "王小明"}, {"stu2", "李思琪"}, {"stu3", "陈一鸣"}, {"tea1s", "张老师"}};
        Json::Value root;
        root["code"] = 0;
        root["data"] = Json::Value(Json::arrayValue);
        auto ids = params.find("accIds");
        for (const auto& n : names) {
          if (ids == params.end() || ids->second.find(n.first) == std::string::npos) continue;
          Json::Value one;
          one["accId"] = n.first;
          one["userId"] = 1;
          one["name"] = n.second;
          one["portraitUrl"] = "";
          root["data"].append(one);
        }
        reply(ApiResult(root));
      });
}

// Draws the image message's picture at 520 x 312, the same size Chat announces for it; keep the
// two in step.
QString SamplePicture(const QString& dir) {
  QImage image(520, 312, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 312);
  sky.setColorAt(0, QColor("#8EC5FC"));
  sky.setColorAt(1, QColor("#E0C3FC"));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor("#3D7A3D"));
  painter.setPen(Qt::NoPen);
  // The hills are ellipses centred below the lower edge, of which only the tops show: this one
  // reaches up to 380 - 160 = 220 and the next to 400 - 170 = 230.
  painter.drawEllipse(QPoint(150, 380), 260, 160);
  painter.drawEllipse(QPoint(420, 400), 240, 170);
  painter.setBrush(QColor("#FFD54F"));
  painter.drawEllipse(QPoint(420, 80), 40, 40);
  painter.end();
  const QString path = dir + "/landscape.png";
  image.save(path);
  return path;
}

// Fills in the fields that the message kinds have in common and returns the changed copy, so the
// concrete type is kept for Shared. Each message counts as sent and live.
template <typename T>
T Base(T info, const std::string& id, int64_t time, int side, const std::string& sender,
       const std::string& session) {
  info.msgId = id;
  info.msgTime = time;
  info.side = side;
  info.senderId = sender;
  info.sessionId = session;
  info.sendState = kSendStateDone;
  info.isLive = true;
  return info;
}

// T is deduced as the concrete bubble type, so the shared object keeps its kind-specific fields
// when it is stored through BubblePtr.
template <typename T>
BubblePtr Shared(T info) {
  return std::make_shared<T>(std::move(info));
}

// A session's messages of every kind, as the service hands them to the page.
BubbleList Chat(const std::string& session, bool team, const QString& picture) {
  // In a one-to-one chat the session id is also the other person's id; in a team the sender has to
  // be named separately.
  const std::string peer = team ? "stu2" : session;
  BubbleList out;
  RichTextBubbleInfo hello;
  hello.SetText("老师好[微笑]，今天的作业我做完了，第三题的死活题还是有点不明白[思考]");
  out.push_back(Shared(Base(hello, "m1", kNow - 3600000, kBubbleSidePeer, peer, session)));
  ImageBubbleInfo image;
  image.SetDisplaySize(520, 312);
  image.localPath = picture.toStdWString();
  out.push_back(Shared(Base(image, "m2", kNow - 3590000, kBubbleSidePeer, peer, session)));
  AudioBubbleInfo voice;
  // The whole seconds are given rounded up: 7400 ms goes with 8, and 3000 ms below with 3.
  voice.durationMs = 7400;
  voice.durationSeconds = 8;
  out.push_back(Shared(Base(voice, "m3", kNow - 3580000, kBubbleSidePeer, peer, session)));
  RichTextBubbleInfo answer;
  answer.SetText("好的[赞]，第三题关键是先点眼位，我们下节课一起复盘。");
  out.push_back(Shared(Base(answer, "m4", kNow - 1200000, kBubbleSideOwn, "tea1s", session)));
  AudioBubbleInfo own_voice;
  own_voice.durationMs = 3000;
  own_voice.durationSeconds = 3;
  out.push_back(Shared(Base(own_voice, "m5", kNow - 1190000, kBubbleSideOwn, "tea1s", session)));
  FileBubbleInfo file;
  file.fileName = "第三单元死活题练习.pdf";
  file.fileExt = ".pdf";
  file.fileSize = 2457600;
  file.url = "https://files.example/p.pdf";
  out.push_back(Shared(Base(file, "m6", kNow - 1180000, kBubbleSidePeer, peer, session)));
  // Only a team gets the centred notice, which has no sender. A one-to-one chat gets two call
  // entries on the teacher's side instead, one answered and one missed.
  if (team) {
    SystemBubbleInfo notice;
    notice.noticeText = L"陈一鸣加入了群聊";
    out.push_back(Shared(Base(notice, "m7", kNow - 600000, kBubbleSideCentre, "", session)));
  } else {
    CalloutBubbleInfo call;
    call.noticeText = L"通话时长 12:05";
    out.push_back(Shared(Base(call, "m7", kNow - 600000, kBubbleSideOwn, "tea1s", session)));
    CalloutBubbleInfo missed;
    missed.noticeText = L"对方未接听在线辅导";
    out.push_back(Shared(Base(missed, "m8", kNow - 590000, kBubbleSideOwn, "tea1s", session)));
  }
  RichTextBubbleInfo last;
  last.SetText("谢谢老师！");
  // The messages are added in rising time order, from one hour before kNow to one minute before
  // it. This last time equals the one in the session rows of both chats.
  out.push_back(Shared(Base(last, team ? "m9t" : "m9", kNow - 60000, kBubbleSidePeer, peer,
                            session)));
  return out;
}

BaseSessionInfo Session(const std::string& id, const wchar_t* name, const wchar_t* text,
                        int64_t time, int unread, bool top, bool team = false) {
  // The team flag decides both the type and the member count: 12 for a team, 0 for a single
  // person.
  BaseSessionInfo s;
  s.sessionId = id;
  s.name = name;
  s.lastMsgText = text;
  s.lastMsgTime = time;
  s.unreadCount = unread;
  s.onTop = top;
  s.type = team ? kSessionTypeTeam : kSessionTypeP2P;
  s.memberCount = team ? 12 : 0;
  return s;
}

// The chat page as the main window shows it, fed the way the IM service feeds it: the
// page's hooks answer from these sample sessions, the hub brings the sessions and the
// messages.
MessageMainForm* MakePage(const QString& picture,
                          std::vector<std::function<void(std::string)>>* openers) {
  // Static because the hooks below use it without capturing it and are still called after MakePage
  // has returned.
  static std::map<std::string, BaseSessionInfo> known = {
      {"team1", Session("team1", L"围棋启蒙A班", L"[图片]", kNow - 60000, 3, true, true)},
      {"stu1", Session("stu1", L"王小明", L"谢谢老师！", kNow - 60000, 0, false)}};
  ImUiHooks& hooks = GetImUiHooks();
  // An unknown id yields a default session instead of failing. The page has to cope with that for
  // stu2 and stu3, which are listed but not known here.
  hooks.getSessionInfo = [](const std::string& id) {
    auto it = known.find(id);
    return it == known.end() ? BaseSessionInfo() : it->second;
  };
  hooks.getTeamSessionInfo = [](const std::string& id, int) {
    ImEventHub::GetInstance()->NotifyCheckExist(id);
  };
  hooks.getClassDetailInfo = [](const std::string& id,
                                std::function<void(int, std::wstring, int64_t)>) {
    ImEventHub::GetInstance()->NotifyClassDetailInfo(id, L"09月06日-12月27日", 880001);
  };
  hooks.queryTeamInfo = [](const std::string& id) {
    auto it = known.find(id);
    // Passes on just the one entry that was found; an unknown id gets no answer at all.
    if (it != known.end()) ImEventHub::GetInstance()->NotifyTeamInfoUpdate({*it});
  };
  hooks.getTeamMembers = [](const std::string& id) {
    // The same four ids have a sample profile in AnswerProfilesLocally, so a name can be looked up
    // for each member.
    ImEventHub::GetInstance()->NotifyTeamMembers(id, {"tea1s", "stu1", "stu2", "stu3"});
  };
  // Observers are collected here and openSession calls each of them with the id, which links a
  // request to open a chat with whoever registered. The list belongs to the caller and must live
  // as long as the hooks.
  hooks.addOpenSessionObserver = [openers](std::function<void(std::string)> observer) {
    openers->push_back(std::move(observer));
  };
  hooks.openSession = [openers](const std::string& id) {
    for (auto& open : *openers) open(id);
  };
  hooks.queryChatHistory = [](const std::string& id, int, int) {
    // The hub is told before the hook returns, so listeners can be running while the caller is
    // still inside its query.
    ImEventHub::GetInstance()->NotifyChatHistory(id, 1);
    return 0;
  };

  // Made after the hooks are filled, so that anything the page registers or asks for while it is
  // being built reaches them.
  auto* page = new MessageMainForm;
  page->Refresh();
  ImEventHub* hub = ImEventHub::GetInstance();
  hub->NotifySessionList({Session("stu1", L"", L"谢谢老师！", kNow - 60000, 0, false),
                          known["team1"],
                          Session("stu2", L"", L"[语音消息]", kNow - 7200000, 2, false),
                          Session("stu3", L"", L"老师，下周几上课？", kNow - 86400000, 0, false)},
                         0);
  // The rows asked for the team while they were being made; the answer comes now.
  hub->NotifyTeamInfoUpdate({{"team1", known["team1"]}});
  hub->NotifyAddMessages(Chat("stu1", false, picture));
  hub->NotifyAddMessages(Chat("team1", true, picture));
  // The total has to agree with the rows above: 3 for the team and 2 for stu2 make 5.
  hub->NotifyUnreadCount(5);
  page->composer()->text_edit()->setPlainText(QStringLiteral("下节课我们复习打劫的基本形"));
  return page;
}

bool Save(QWidget* window, const QString& path) {
  // A new pixmap has undefined content, so it is cleared first; parts the window leaves unpainted
  // stay transparent.
  QPixmap shot(window->size());
  shot.fill(Qt::transparent);
  QPainter painter(&shot);
  window->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  painter.end();
  return SaveShot(shot, path);
}

// "out/chat.png" with "p2p" gives "out/chat_p2p.png", and so does "out/chat". The ending is
// matched in lower case only.
QString WithSuffix(const QString& path, const QString& suffix) {
  QString base = path;
  if (base.endsWith(".png")) base.chop(4);
  return base + "_" + suffix + ".png";
}

}  // namespace

int RunChatGallery(const QString& screenshot) {
  // From here on a relative screenshot path is also resolved against this directory.
  QDir::setCurrent(QStringLiteral(KMV_BINARY_DIR));  // res/emoji.xml and its drawn pictures
  // Static so that the folder with the sample picture exists until the process ends; messages
  // refer to the picture by its path.
  static QTemporaryDir dir;
  AnswerProfilesLocally();
  // Set before the overlay is made, so that it gets this drawn desktop instead of the real screen.
  // The size of 1280 x 800 matches the overlay's own.
  GetImUiHooks().grabScreen = [] {
    QImage desk(1280, 800, QImage::Format_RGB32);
    QPainter p(&desk);
    QLinearGradient g(0, 0, 1280, 800);
    g.setColorAt(0, QColor("#2C3E50"));
    g.setColorAt(1, QColor("#4CA1AF"));
    p.fillRect(desk.rect(), g);
    p.fillRect(QRect(200, 150, 700, 450), QColor("#F5F5F5"));
    p.setPen(QColor("#333333"));
    p.setFont(QFont("Microsoft YaHei", 20));
    p.drawText(QRect(200, 150, 700, 450), Qt::AlignCenter, QStringLiteral("课件：打劫的基本形"));
    p.end();
    return QPixmap::fromImage(desk);
  };
  const QString picture = SamplePicture(dir.path());
  // Static because the hooks keep a pointer to it.
  static std::vector<std::function<void(std::string)>> openers;
  MessageMainForm* page = MakePage(picture, &openers);
  page->setWindowTitle(QStringLiteral("我的消息"));
  page->show();
  auto* emoji = new EmojiForm;
  emoji->move(60, 60);
  emoji->show();
  auto* capture = new CaptureScreen;
  capture->resize(1280, 800);
  capture->show();
  // The drag runs from (260, 200) to (840, 560), which lies inside the courseware window drawn
  // above. It fires at 400 ms, well before the pictures are taken at 1500 ms, so the selection is
  // in place by then.
  QTimer::singleShot(400, [=] {
    // A selection as a user drags it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(260, 200), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(capture, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(840, 560), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(capture, &move);
    // The buttons argument is the state after the event, hence none for a release, while the press
    // and the move report the left one.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(840, 560), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(capture, &release);
  });
  if (screenshot.isEmpty()) return QApplication::exec();
  // The student's chat, opened as a click on its row opens it.
  QTest::mouseClick(page->session_list()->FindRow("stu1"), Qt::LeftButton);
  QTimer::singleShot(1500, [=] {
    // The student's chat has to be saved before the click below switches the same page to the
    // team.
    Save(page, WithSuffix(screenshot, "p2p"));
    // The team, as a click on its row opens it, with its member popup.
    QTest::mouseClick(page->session_list()->FindRow("team1"), Qt::LeftButton);
    QTest::mouseClick(page->team_member_button(), Qt::LeftButton);
    // Lets pending layout and paint events run after the two clicks, since the rendering follows
    // in the same callback.
    QApplication::processEvents();
    Save(page, WithSuffix(screenshot, "team"));
    if (QWidget* popup = page->member_popup("team1")) Save(popup, WithSuffix(screenshot, "members"));
    QPixmap panel(emoji->size());
    panel.fill(QColor("#EAEAEA"));
    QPainter painter(&panel);
    // Only the children are drawn, without the form's window background, so the grey fill shows
    // behind the emoji.
    emoji->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    panel.save(WithSuffix(screenshot, "emoji"));
    QPixmap overlay(capture->size());
    QPainter op(&overlay);
    capture->render(&op);
    // The tool bar is composed separately and after the overlay, so that it ends up on top of it.
    DrawWindowAsShown(op, capture->tool_bar());
    op.end();
    overlay.save(WithSuffix(screenshot, "capture"));
    QApplication::quit();
  });
  return QApplication::exec();
}
