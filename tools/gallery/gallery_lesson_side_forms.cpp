// The lesson window's side forms in one screen: the tool column in each of its states,
// the top bar with its tabs, the right column with the video views painting the IM
// stand-in's moving test picture, the information panels, the notices, the board mask
// and the price dialog.
#include "gallery_lesson_side_forms.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "base/base_thread_manager.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "lesson/forms/change_price_form.h"
#include "lesson/forms/class_online_extra_info_form_ex.h"
#include "lesson/forms/class_online_mask_form_ex.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_msg_box_muteable_form_ex.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"
#include "lesson/forms/class_online_tabbar_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "lesson/forms/class_online_vedio_form_ex.h"
#include "lesson/forms/custom_camera_form_ex.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/nim_sdk_instance.h"

namespace {

QLabel* Caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet("font-size:13px;color:#222222;font-weight:bold;");
  return label;
}

// One tool column with a caption above it.
QWidget* ToolColumn(const QString& caption, int game_type, bool one_to_one,
                    const std::function<void(ClassOnlineToolBarFormEx*)>& state) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Caption(caption, box));
  auto* bar = new ClassOnlineToolBarFormEx(game_type, one_to_one, box);
  bar->setFixedSize(120, 560);
  layout->addWidget(bar);
  layout->addStretch();
  // Checked once laid out, so that a chosen mark gets its frame.
  QTimer::singleShot(0, bar, [bar, state] { state(bar); });
  return box;
}

// The IM stand-in's camera and peer video: its video thread fills the frame cache that
// the camera views paint from.
void StartStandInVideo(ClassOnlineRightVediobarFormEx* bar) {
  auto channel = StartStandInLessonMedia("gallery_student");
  if (!channel || !channel->ShowLocalVideo(bar->GetOtherVideoWinId()))
    std::fprintf(stderr, "the IM stand-in's camera did not start\n");
  bar->StartOtherVideoRender("gallery_student");
  // The NIM channel hides the own view's window; the gallery paints the own camera too.
  bar->video_form()->camera()->front_view()->show();
  bar->StartVideoRender(true);
}

}  // namespace

std::shared_ptr<BaseChatChannel> StartStandInLessonMedia(const std::string& peer) {
  BaseThreadManager::GetInstance().StartThreads();
  nim_comp::NimInitManager::GetInstance()->NimInit(
      "gallery", QDir::temp().filePath("kmv_gallery_nim/").toStdString());
  auto* set_peers =
      reinterpret_cast<void (*)(const char*)>(nim::ClientFunction("nim_sim_set_media_peers"));
  if (set_peers) set_peers(("[\"" + peer + "\"]").c_str());
  auto channel = LessonChannelHolder::GetInstance()->CreateChatChannel(kChatChannelNim, 0);
  // The stand-in's threads stop before the program's statics go.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
    LessonChannelHolder::GetInstance()->ReleaseChatChannel();
    nim_comp::NimInitManager::GetInstance()->Cleanup();
    BaseThreadManager::GetInstance().StopThreads();
  });
  return channel;
}

QWidget* BuildLessonSideForms() {
  auto* root = new QWidget;
  root->setObjectName("lesson_gallery");
  root->setStyleSheet("QWidget#lesson_gallery{background:#EAEAEA;}");
  auto* outer = new QVBoxLayout(root);
  outer->setContentsMargins(20, 16, 20, 16);
  outer->setSpacing(12);

  // Top bars: before the start (board), after it (whiteboard, red dot).
  auto* top1 = new ClassOnlineTopbarFormEx(0, root);
  top1->setFixedSize(1024, 60);
  auto* top2 = new ClassOnlineTopbarFormEx(0, root);
  top2->setFixedSize(1024, 60);
  top2->SetCourseStarted();
  top2->GetTabbar()->findChild<QButtonGroup*>()->button(2)->click();
  top2->GetTabbar()->SlotShowRedPoint();
  outer->addWidget(Caption(QStringLiteral("顶部栏：上课前（棋盘）、上课后（白板，图片有新消息）"), root));
  outer->addWidget(top1);
  outer->addWidget(top2);

  auto* row = new QHBoxLayout;
  row->setSpacing(18);
  row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  outer->addLayout(row);
  row->addWidget(ToolColumn(QStringLiteral("围棋：黑白交替"), 1047, true,
                            [](ClassOnlineToolBarFormEx* bar) { bar->SetToolButtonChecked(1, true); }));
  row->addWidget(ToolColumn(QStringLiteral("围棋：标记中"), 1047, true, [](ClassOnlineToolBarFormEx* bar) {
    bar->SetToolButtonChecked(1, true);
    bar->SlotButtonsClicked(6);
    bar->tool_group()->button(6)->setChecked(true);
  }));
  row->addWidget(ToolColumn(QStringLiteral("国际象棋：画笔"), 1048, true, [](ClassOnlineToolBarFormEx* bar) {
    bar->SetToolButtonChecked(100, true);
    bar->SetToolButtonChecked(11, true);
  }));
  row->addWidget(ToolColumn(QStringLiteral("班课：围棋按钮停用"), 1047, false,
                            [](ClassOnlineToolBarFormEx* bar) {
                              bar->SetToolButtonChecked(12, true);
                              bar->SetGoButtonsDisabled(1);
                            }));

  // Right column of a regular lesson, with the moving test picture.
  auto* right_box = new QWidget(root);
  auto* right_layout = new QVBoxLayout(right_box);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->addWidget(Caption(QStringLiteral("视频栏（正式课）"), right_box));
  auto* right = new ClassOnlineRightVediobarFormEx(false, "", "王小明", 0, right_box);
  right->setFixedSize(180, 520);
  right->OnReceiveBalanceInfo({"126.50", "12.00", "2.0"});
  right->OnReceiveOnlineTime(QStringLiteral("00:06:12"));
  right->info_panel()->OnClickStartCourse();
  right_layout->addWidget(right);
  right_layout->addStretch();
  row->addWidget(right_box);

  // Audition panel and a video form with the camera closed and the views exchanged.
  auto* side_box = new QWidget(root);
  auto* side_layout = new QVBoxLayout(side_box);
  side_layout->setContentsMargins(0, 0, 0, 0);
  side_layout->addWidget(Caption(QStringLiteral("试听课信息"), side_box));
  auto* audition = new ClassOnlineExtraInfoFormEx(true, 30, side_box);
  side_layout->addWidget(audition);
  side_layout->addWidget(Caption(QStringLiteral("摄像头关闭、画面交换"), side_box));
  auto* video = new ClassOnlineVedioFormEx(side_box);
  video->setFixedSize(160, 229);
  video->SlotExchangeVedio();
  video->SlotCloseOrOpenVedio();
  side_layout->addWidget(video);
  side_layout->addStretch();
  row->addWidget(side_box);

  // A board area with the mask and the notices over it.
  auto* board_box = new QWidget(root);
  auto* board_layout = new QVBoxLayout(board_box);
  board_layout->setContentsMargins(0, 0, 0, 0);
  board_layout->addWidget(Caption(QStringLiteral("棋盘遮罩与课堂提示"), board_box));
  auto* board = new QLabel(board_box);
  board->setFixedSize(825, 515);
  {
    QPixmap picture(825, 515);
    picture.fill(QColor("#E8C48A"));
    QPainter painter(&picture);
    painter.setPen(QPen(QColor("#5a3920"), 1));
    for (int i = 0; i < 19; ++i) {
      painter.drawLine(230 + i * 26, 24, 230 + i * 26, 24 + 18 * 26);
      painter.drawLine(230, 24 + i * 26, 230 + 18 * 26, 24 + i * 26);
    }
    board->setPixmap(picture);
  }
  board_layout->addWidget(board);
  board_layout->addStretch();
  new ClassOnlineMaskFormEx(board);
  // The notices, as the lesson window lays them over itself.
  auto* notices = new QWidget(board_box);
  notices->setFixedSize(825, 240);
  auto* notice = new ClassOnlineMsgBox(notices);
  notice->SetMsgInfo({L"提示", L"", L"正式开始上课啦，本次课程价格为2.0元/分钟，\n请开始您的教学吧~",
                      "btn_msg_ok", nullptr});
  notice->move(0, 4);
  ClassOnlineMsgBoxMuteableInfo info;
  info.title = L"提示";
  info.sub_title = L"试听课结束提醒";
  info.line_1 = L"非常抱歉，该学生的免费试听课时间已用完";
  info.line_2 = L"马上引导学生去充值上课吧~";
  info.left_button_name = "btn_msg_box_type_401";
  auto* trial = new ClassOnlineMsgBoxMuteableFormEx(info, notices);
  trial->move(380, 4);
  board_layout->insertWidget(2, notices);
  row->addWidget(board_box);
  row->addStretch();

  QTimer::singleShot(0, right, [right] { StartStandInVideo(right); });
  return root;
}

void ShowLessonPriceDialog(QWidget* over) {
  ChangePriceForm* form = ShowChangePriceForm(1001, 2.0, nullptr, nullptr);
  form->price_edit()->setText(QStringLiteral("2.5"));
  form->move(over->geometry().right() - form->width() - 20, over->geometry().top() + 200);
}
