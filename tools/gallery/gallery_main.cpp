// Gallery of the common widgets: every widget in one screen, with sample data.
//   kmv_gallery [--lesson-side-forms] [--screenshot <file.png>] [--from-screen]
//   kmv_gallery --records [--screenshot <file.png>]   (board records and board dialogs)
//   kmv_gallery --courseware [--screenshot <file.png>]   (whiteboard and image tools)
//   kmv_gallery --courseware-panel [--screenshot <file.png>]   (courseware panel pages)
//   kmv_gallery --settings [--screenshot <file.png>]  (settings page, device check, about)
//   kmv_gallery --lesson-go | --lesson-chess [--screenshot <file.png>]  (the lesson window)
//   kmv_gallery --call [--screenshot <file.png>]  (call windows and the missed-call notice)
//   kmv_gallery --chat [--screenshot <file.png>]  (chat page, emoji panel, screen capture)
//   kmv_gallery --classroom-panels [--screenshot <file.png>]  (the classroom's panels)
//   kmv_gallery --account [--screenshot <file.png>]  (account page, balance details, notice)
//   kmv_gallery --classroom-go|--classroom-chess [--screenshot <file.png>]  (the classroom window)
//   kmv_gallery --teacher-homepage [--screenshot <file.png>]  (homepage, evaluation list, cases)
//   kmv_gallery --my-students [--screenshot <file.png>]  (my-students page, popup, dialogs)
//   kmv_gallery --class-course [--screenshot <file.png>]  (the class-course creation wizard)
//   kmv_gallery --class-course-popups [--screenshot <file.png>]  (share code, questions dialog)
// --lesson-side-forms shows the lesson window's bars, columns and notices instead.
// With --screenshot the program saves the gallery once everything is shown and
// quits (for headless use under xvfb-run). The picture is composed from the windows
// themselves, as a compositing desktop shows them; with --from-screen it is what
// the display server itself shows (on a bare X server: no compositing).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <cstdio>

#include "gallery_chat.h"
#include "ui/high_dpi.h"
#include "gallery_lesson_side_forms.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "testing/game/board_commands.h"
#include "courseware/upload_progress_window.h"
#include "tools/gallery/gallery_homepage.h"
#include "tools/gallery/gallery_baskets.h"
#include "tools/gallery/gallery_account.h"
#include "tools/gallery/gallery_call.h"
#include "tools/gallery/gallery_class_course.h"
#include "tools/gallery/gallery_class_course_detail.h"
#include "tools/gallery/gallery_class_course_popups.h"
#include "tools/gallery/gallery_classroom_panels.h"
#include "tools/gallery/gallery_classroom_window.h"
#include "tools/gallery/gallery_manual.h"
#include "tools/gallery/gallery_my_student.h"
#include "tools/gallery/gallery_compose.h"
#include "tools/gallery/gallery_courseware.h"
#include "tools/gallery/gallery_courseware_panel.h"
#include "tools/gallery/gallery_teacher_homepage.h"
#include "tools/gallery/gallery_lesson_window.h"
#include "tools/gallery/gallery_records.h"
#include "tools/gallery/gallery_setting.h"
#include "ui/base_window.h"
#include "ui/c_line_edit.h"
#include "ui/common_blank_page.h"
#include "ui/custom_head_form_ex.h"
#include "ui/custom_menu_item.h"
#include "ui/flow_layout.h"
#include "ui/hover_label.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "ui/my_menu.h"
#include "ui/qr_encoder.h"
#include "ui/resource_init.h"
#include "ui/s_toast.h"
#include "ui/shadow_box.h"
#include "ui/text_fitting.h"
#include "ui/u_line_edit.h"
#include "ui/u_popup_window.h"
#include "login/login_user_info.h"
#include "manual/ui/leading_in_form.h"
#include "manual/ui/load_failed_form.h"

namespace {

using kmvtest::MakeCommand;

// A white card with a caption, the way pages group their content.
QFrame* Card(const QString& caption, QLayout* content) {
  auto* card = new QFrame;
  card->setObjectName("gallery_card");
  card->setStyleSheet("QFrame#gallery_card{background:#FFFFFF;border-radius:4px;}");
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 12, 16, 16);
  layout->setSpacing(10);
  auto* title = new QLabel(caption);
  title->setStyleSheet("font-size:14px;color:#222222;font-weight:bold;");
  layout->addWidget(title);
  layout->addLayout(content);
  layout->addStretch();
  return card;
}

// The two lesson boards mid-game, side by side in their lesson size: a 19-line Go game with
// numbers and the last-move mark, and a chess game with the chosen piece's moves shown.
QWidget* BuildBoards() {
  auto* boards = new QWidget;
  boards->setAutoFillBackground(true);
  boards->setPalette(QPalette(QColor(0xF5, 0xF5, 0xF5)));
  auto* layout = new QHBoxLayout(boards);
  layout->setContentsMargins(24, 16, 24, 16);
  layout->setSpacing(24);

  GoBoardGeometry geometry;
  geometry.originX = geometry.originY = 19;
  auto* go = new ClassOnlineGoBoardFormEx(
      19, QStringLiteral(":/go/images/class_online/go/go_board_bk.png"),
      QStringLiteral(":/go/images/class_online/go/circle.png"), geometry);
  go->setFixedSize(516, 518);
  ChessCmdInfoVector go_game;
  go_game.cmds.push_back(MakeCommand(67, 2, 1, 0, 0, 0, 0));
  const int stones[][2] = {{3, 3}, {15, 15}, {15, 3}, {3, 15}, {2, 5}, {5, 2}, {13, 2},
                           {16, 5}, {16, 13}, {9, 9}, {2, 13}, {13, 16}, {5, 16}, {10, 3}};
  int colour = 0;
  for (const auto& p : stones) {
    go_game.cmds.push_back(MakeCommand(46, 2, colour, -1, -1, p[0], p[1]));
    colour = 1 - colour;
  }
  go->ResetBoardFromCommands(go_game);
  go->SetShowNum(true);
  go->SetShowLastRed(true);

  auto* chess = new ChessBoard(58, boards);
  chess->setFixedSize(516, 518);
  chess->SetZouZiTipState(true);
  chess->ResetBoard(true, true);
  ChessCmdInfoVector chess_game;
  // 1. e4 e5 2. Nf3 Nc6 3. Bb5
  chess_game.cmds = {MakeCommand(67, 3, 1, 0, 1, 0, 0), MakeCommand(46, 3, 0, 4, 6, 4, 4),
                     MakeCommand(51, 3, 10, 4, 1, 4, 3), MakeCommand(46, 3, 2, 6, 7, 5, 5),
                     MakeCommand(51, 3, 12, 1, 0, 2, 2), MakeCommand(46, 3, 3, 5, 7, 1, 3),
                     MakeCommand(51, 3, 10, 0, 1, 0, 2)};
  chess->ResetBoardFromCommands(chess_game);
  chess->SetInputActive(true);
  layout->addWidget(go);
  layout->addWidget(chess);
  layout->addStretch();
  // A click on the white knight of f3 shows where it may go (the click is acted on after the
  // double-click time).
  QTimer::singleShot(300, chess, [chess] {
    const QPoint knight(26 + 5 * 58 + 29, 24 + 5 * 58 + 29);
    chess->OnBoardMousePress(knight.x(), knight.y());
    chess->OnBoardMouseRelease(knight.x(), knight.y());
  });
  return boards;
}

class DemoWindow : public BaseWindow {
 public:
  std::wstring GetWindowClassName() const override { return L"GalleryDemoWindow"; }
  std::wstring GetWindowId() const override { return L"GalleryDemoWindow"; }
  void OnInitWindow() override {
    setFixedSize(360, 220);
    setStyleSheet("DemoWindow{background:#FFFFFF;}");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* band = new QLabel(QStringLiteral("  无边框窗口（拖动顶部 66 像素）"));
    band->setFixedHeight(66);
    band->setStyleSheet("background:#FF5E00;color:white;font-size:14px;");
    layout->addWidget(band);
    auto* body = new QLabel(QStringLiteral("窗口注册表中的窗口，带阴影"));
    body->setAlignment(Qt::AlignCenter);
    body->setStyleSheet("background:#FFFFFF;color:#555555;font-size:13px;");
    layout->addWidget(body, 1);
  }
};

QWidget* BuildGallery() {
  auto* root = new QWidget;
  root->setObjectName("gallery_root");
  root->setStyleSheet("QWidget#gallery_root{background:#EAEAEA;}");
  root->setWindowTitle(QStringLiteral("通用控件一览"));
  auto* grid = new QGridLayout(root);
  grid->setContentsMargins(20, 20, 20, 20);
  grid->setSpacing(16);

  // Input fields of the login pages.
  auto* inputs = new QVBoxLayout;
  auto* mobile = new CLineEdit;
  mobile->SetIcons("", "", QStringLiteral("手机号"), QStringLiteral("请输入手机号"), false);
  mobile->SetText("13800138000");
  auto* password = new CLineEdit;
  password->SetIcons("", "", QStringLiteral("密码"), QStringLiteral("请输入密码"), true);
  password->SetText("secret");
  auto* code = new CLineEdit;
  code->SetIcons("", "", QStringLiteral("验证码"), QStringLiteral("请输入验证码"), false);
  code->ShowCodeButton();
  code->SetCodeButtonEnabled(true);
  auto* code_wait = new CLineEdit;
  code_wait->SetIcons("", "", QStringLiteral("验证码（倒计时）"), QStringLiteral("请输入验证码"),
                      false);
  code_wait->ShowCodeButton();
  code_wait->StartCodeCountdown();
  for (CLineEdit* e : {mobile, password, code, code_wait}) {
    e->setFixedSize(330, 64);
    inputs->addWidget(e);
  }
  grid->addWidget(Card(QStringLiteral("输入框"), inputs), 0, 0);

  // QR code of a share link.
  auto* qr_layout = new QVBoxLayout;
  QBitmap bitmap;
  auto* qr = new QLabel;
  if (MakeQrCodePixmap("https://www.example.com/share/class-course?id=20261212", bitmap, 160, 160))
    qr->setPixmap(bitmap);
  qr->setFixedSize(180, 180);
  qr->setAlignment(Qt::AlignCenter);
  qr->setStyleSheet("background:#FFFFFF;");
  qr_layout->addWidget(qr, 0, Qt::AlignHCenter);
  auto* qr_note = new QLabel(QStringLiteral("微信扫码分享班课"));
  qr_note->setObjectName("lb_text_63");
  qr_note->setAlignment(Qt::AlignCenter);
  qr_layout->addWidget(qr_note);
  grid->addWidget(Card(QStringLiteral("二维码"), qr_layout), 0, 1);

  // Flow layout of tags, menu items and a hover label.
  auto* flow_holder = new QWidget;
  auto* flow = new FlowLayout(flow_holder, 0, 8, 8);
  const char* tags[] = {"围棋", "中国象棋", "国际象棋", "入门班", "提高班", "死活题", "官子",
                        "布局", "定式", "残局", "对局复盘", "周末班"};
  for (const char* tag : tags) {
    auto* label = new QLabel(QString::fromUtf8(tag));
    label->setStyleSheet(
        "background:#FFF1E8;color:#FF5E00;border-radius:11px;padding:3px 12px;font-size:12px;");
    flow->addWidget(label);
  }
  flow_holder->setFixedWidth(280);
  flow_holder->setMinimumHeight(flow->heightForWidth(280));
  auto* flow_layout = new QVBoxLayout;
  flow_layout->addWidget(flow_holder);
  auto* items = new QHBoxLayout;
  auto* normal_item = new CustomMenuItem(1, L"重命名", nullptr);
  auto* hover_item = new CustomMenuItem(2, L"删除", nullptr);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(hover_item, &enter);
  for (CustomMenuItem* item : {normal_item, hover_item}) {
    item->setFixedWidth(100);
    items->addWidget(item);
  }
  items->addStretch();
  flow_layout->addLayout(items);
  auto* hover = new HoverLabel;
  QString elided = ElideTextByWidth(L"悬停标签：学员成功案例的标题很长很长很长很长", 0, 13, 260, false);
  hover->setText(elided);
  hover->setObjectName("lb_text_63");
  flow_layout->addWidget(hover);
  grid->addWidget(Card(QStringLiteral("流式布局、菜单项、悬停标签"), flow_layout), 0, 2);

  // Empty state and loading page.
  auto* blank_layout = new QVBoxLayout;
  auto* blank = new CommonBlankPage(L"该棋谱库中暂无棋谱", L"");
  blank->setFixedSize(330, 260);
  blank_layout->addWidget(blank);
  grid->addWidget(Card(QStringLiteral("空白页"), blank_layout), 1, 0);

  auto* loading_layout = new QVBoxLayout;
  auto* loading_host = new QLabel(QStringLiteral("课程列表\n\n第一课  围棋规则\n第二课  吃子\n第三课  "
                                                 "打劫"));
  loading_host->setObjectName("gallery_list");
  loading_host->setStyleSheet(
      "QLabel#gallery_list{background:#FFFFFF;color:#555555;font-size:13px;padding:10px;}");
  loading_host->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  loading_host->setFixedSize(300, 260);
  auto* loading = new LoadingPage(loading_host);
  loading->ShowLoading(true, 300, 260);
  loading_layout->addWidget(loading_host);
  grid->addWidget(Card(QStringLiteral("加载页"), loading_layout), 1, 1);

  auto* outage_layout = new QVBoxLayout;
  auto* outage = new NetOutageFormEx(nullptr, L"网络连接已断开，请检查网络后重试");
  outage->setFixedSize(400, 300);
  outage_layout->addWidget(outage);
  grid->addWidget(Card(QStringLiteral("断网页"), outage_layout), 1, 2);

  // Head images: default avatars, a round head with ring, unread badges.
  auto* heads_layout = new QVBoxLayout;
  auto* heads = new QHBoxLayout;
  heads->setSpacing(18);
  const QString photo = QDir::temp().filePath("kmv_gallery_head.png");
  {
    QImage picture(120, 120, QImage::Format_ARGB32);
    QLinearGradient gradient(0, 0, 120, 120);
    gradient.setColorAt(0, QColor("#8EC5FC"));
    gradient.setColorAt(1, QColor("#E0C3FC"));
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QColor("#FFFFFF"));
    QFont font("Microsoft YaHei");
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("王"));
    painter.end();
    picture.save(photo);
  }
  const struct {
    bool teacher;
    bool photo;
    int unread;
    int ring;
  } samples[] = {{true, false, 0, 0}, {false, false, 3, 0}, {false, true, 0, 2},
                 {false, true, 12, 0}, {true, true, 120, 0}};
  for (const auto& sample : samples) {
    auto* head = new CustomHeadFormEx(52, 52, sample.teacher);
    head->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
    if (sample.photo) head->SetHeadImagePath(photo.toStdWString());
    head->SetUnreadCount(sample.unread);
    if (sample.ring) head->SetBorder(sample.ring, QColor("#FF5E00"));
    heads->addWidget(head);
  }
  heads->addStretch();
  heads_layout->addLayout(heads);

  // Search box with its history pop-up, and a context menu.
  const std::wstring history = QDir::temp().filePath("kmv_gallery_search.dat").toStdWString();
  QFile::remove(QString::fromStdWString(history));
  auto* search = new ULineEdit(history, nullptr);
  search->setPlaceholderText(QStringLiteral("搜索学员姓名或手机号"));
  search->setFixedSize(260, 30);
  search->setStyleSheet(
      "QLineEdit{border:1px solid #DCDCDC;border-radius:15px;padding:0 12px;font-size:13px;"
      "color:#555555;background:#FFFFFF;}");
  for (const char* entry : {"李明", "王小围", "张棋", "刘象", "陈弈", "赵国际"}) {
    search->setText(QString::fromUtf8(entry));
    search->SaveSearchHistory();
  }
  search->clear();
  heads_layout->addSpacing(8);
  heads_layout->addWidget(search);
  heads_layout->addStretch();
  auto* head_card = Card(QStringLiteral("头像、搜索框"), heads_layout);
  head_card->setObjectName("gallery_card");
  grid->addWidget(head_card, 0, 3);
  search->setProperty("gallery_search", true);

  grid->setRowStretch(2, 1);
  return root;
}

// Saves a picture of `page` (and the windows over it) once everything is shown, then quits.
// `under`: top-level sections placed below the gallery, drawn beneath the windows.
void ScheduleScreenshot(QWidget* gallery, QSize size, QString screenshot, bool from_screen,
                        QList<QWidget*> under = {}) {
  QTimer::singleShot(2500, [screenshot, gallery, from_screen, size, under] {
    if (from_screen) {
      QScreen* screen = QGuiApplication::primaryScreen();
      const bool ok = screen && screen->grabWindow(0).copy(gallery->geometry()).save(screenshot);
      std::fprintf(stderr, ok ? "saved %s\n" : "could not save %s\n", qPrintable(screenshot));
      QApplication::exit(ok ? 0 : 1);
      return;
    }
    // Composed from the windows themselves, so that translucent windows look as
    // they do on a compositing desktop (a bare X server has no compositor).
    QImage shot(size, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter(&shot).drawImage(0, 0, gallery->grab().toImage());
    QPainter painter(&shot);
    // Shadows lie under their windows, and windows over the sections below the gallery.
    QList<QWidget*> order;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != gallery && w->isVisible() && w->isWindow()) {
        if (qobject_cast<ShadowBox*>(w) || under.contains(w))
          order.prepend(w);
        else
          order.append(w);
      }
    for (QWidget* w : order) {
      // The pop-up draws its soft border only in the first paints after a show.
      if (qobject_cast<UPopupWindow*>(w)) {
        w->hide();
        w->show();
      }
      DrawWindowAsShown(painter, w);
    }
    painter.end();
    const bool ok = shot.save(screenshot);
    std::fprintf(stderr, ok ? "saved %s\n" : "could not save %s\n", qPrintable(screenshot));
    QApplication::exit(ok ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  ui::SetHighDpiAttributes();
  QApplication app(argc, argv);
  InitUiResources();
  QFile sheet(kDefaultStyleSheet);
  if (sheet.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
  QTranslator translator;
  if (translator.load(QStringLiteral(KMV_QM_FILE))) app.installTranslator(&translator);

  QString screenshot;
  const QStringList args = app.arguments();
  const int at = args.indexOf("--screenshot");
  if (at >= 0 && at + 1 < args.size()) screenshot = args.at(at + 1);
  const bool from_screen = args.contains("--from-screen");
  if (args.contains("--records")) return RunRecordsGallery(screenshot);
  if (args.contains("--courseware-panel")) return RunCoursewarePanelGallery(screenshot);
  if (args.contains("--courseware")) return RunCoursewareGallery(screenshot);
  if (args.contains("--settings")) return RunSettingGallery(screenshot);
  if (args.contains("--lesson-go")) return RunLessonWindowGallery(1047, screenshot);
  if (args.contains("--lesson-chess")) return RunLessonWindowGallery(1048, screenshot);
  if (args.contains("--call")) return RunCallGallery(screenshot);
  if (args.contains("--chat")) return RunChatGallery(screenshot);
  if (args.contains("--classroom-panels")) return RunClassroomPanelsGallery(screenshot);
  if (args.contains("--account")) return RunAccountGallery(screenshot);
  if (args.contains("--classroom-go")) return RunClassroomWindowGallery(1047, screenshot);
  if (args.contains("--classroom-chess")) return RunClassroomWindowGallery(1048, screenshot);
  if (args.contains("--teacher-homepage")) return RunTeacherHomepageGallery(screenshot);
  if (args.contains("--demands")) return RunHomepageGallery(screenshot);
  if (args.contains("--my-students")) return RunMyStudentGallery(screenshot);
  if (args.contains("--class-course-popups")) return RunClassCoursePopupsGallery(screenshot);
  if (args.contains("--class-course")) return RunClassCourseGallery(screenshot);
  if (args.contains("--class-course-detail")) return RunClassCourseDetailGallery(screenshot);

  if (args.contains("--lesson-side-forms")) {
    QWidget* page = BuildLessonSideForms();
    page->setGeometry(0, 0, 2440, 1000);
    page->show();
    ShowLessonPriceDialog(page);
    if (!screenshot.isEmpty()) ScheduleScreenshot(page, page->size(), screenshot, from_screen);
    return app.exec();
  }

  QWidget* gallery = BuildGallery();
  gallery->setGeometry(0, 0, 1600, 1000);
  gallery->show();
  QWidget* boards = BuildBoards();
  boards->setGeometry(0, 1000, 1600, 560);
  boards->show();
  QWidget* baskets = BuildLessonBaskets();
  baskets->setGeometry(0, 1560, 1600, 580);
  baskets->show();
  ShowUploadProgressWindow();
  if (UploadProgressWindow* upload = GetUploadProgressWindow()) {
    upload->SetProgress(42.9);
    upload->move(1180, 1990);
  }
  // The manual library page and its move dialog, right of the gallery, saved to shots of
  // their own.
  const ManualGallery manuals = BuildManualGallery();
  manuals.page->move(1600, 0);
  manuals.page->show();
  manuals.move->move(1600, 700);
  manuals.move->show();

  // Top-level widgets placed over the gallery.
  auto* window = new DemoWindow;
  window->InitWindow();
  window->move(40, 770);
  window->ShowShadow();

  ShowMsgBoxWithCallback(L"本节课还有 5 分钟结束，确定要提前下课吗？", nullptr, L"提示", L"",
                         L"取消", 0, false);
  ShowMsgBox(L"课程记录已保存。本节课的棋谱、白板和课件已上传到云端，学生可以在课后复习时查看；"
             L"如需修改，请在“我的棋谱”中打开这节课的记录，修改后再次保存即可。",
             L"提示", 3600);
  int offset = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<MsgBox*>(w)) {
      box->move(440 + offset, 790);
      offset += 420;
    }
  }
  auto* menu = new MyMenu(nullptr, gallery);
  menu->AddMenuItem(1, L"加载到课堂");
  menu->AddMenuItem(2, L"重命名");
  menu->AddMenuItem(3, L"删除");
  menu->move(1020, 150);
  menu->show();
  // The search box's pop-up, as it shows for an empty box.
  for (ULineEdit* search : gallery->findChildren<ULineEdit*>()) search->SlotMatchStrings(QString());

  SToast::Instance()->setMessageVDuration(
      QStringLiteral("操作成功：已复制分享链接，发给学生或家长后，对方打开链接即可查看班课详情并报名👍"),
      60000, nullptr);
  SToast::Instance()->move(1095, 530);

  // The manual import below the lesson forms: mid-import, finished with failed files, and the
  // failed-files list.
  LoginUserInfo::GetInstance()->SetSubjectId(1048);
  auto game = [](bool ok, const wchar_t* message) {
    ChessManualParseResult result;
    result.ok = ok;
    result.message = message;
    return result;
  };
  auto* importing = new LeadingInForm(0, 4);
  importing->SlotUpdateParsingUI("/home/teacher/西西里防御.pgn",
                                 {game(true, L""), game(true, L""), game(false, L"")});
  importing->SlotAfterAddNewResource(true, 1, L"", [] {
    BaseFileInfo info;
    info.title = L"西西里防御1";
    return info;
  }());
  importing->move(40, 2160);
  importing->show();
  auto* finished = new LeadingInForm(0, 3);
  finished->SlotUpdateParsingUI("/home/teacher/意大利开局.pgn",
                                {game(true, L""), game(false, L"文件内容无法解析"), game(true, L"")});
  finished->SlotUpdateParsingUI("/home/teacher/残局练习.pgn", {});
  finished->SlotUpdateParsingUI("/home/teacher/王兵残局.pgn", {game(true, L"")});
  for (const wchar_t* title : {L"意大利开局1", L"意大利开局3", L"王兵残局"}) {
    BaseFileInfo info;
    info.title = title;
    finished->SlotAfterAddNewResource(true, 2, L"", info);
  }
  finished->move(470, 2160);
  finished->show();
  auto* failed = new LoadFailedForm(finished->Records(), nullptr);
  failed->move(900, 2160);
  failed->show();

  if (!screenshot.isEmpty()) {
    QTimer::singleShot(2400, [screenshot, manuals] {
      if (!SaveManualGallery(manuals, screenshot)) QApplication::exit(1);
    });
    ScheduleScreenshot(gallery, QSize(1600, 2720), screenshot, from_screen, {baskets});
  }
  return app.exec();
}
