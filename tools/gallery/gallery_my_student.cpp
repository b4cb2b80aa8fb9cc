#include "tools/gallery/gallery_my_student.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <json/json.h>

#include <functional>
#include <memory>
#include <vector>

#include "api/api_result.h"
#include "my_student/address_list_controller.h"
#include "my_student/address_list_entrance_form_ex.h"
#include "my_student/address_list_scroll_form_ex.h"
#include "my_student/audition_tip_form_ex.h"
#include "my_student/change_remark.h"
#include "my_student/my_student_shell_hooks.h"
#include "my_student/popup_student_form.h"
#include "my_student/student_actions.h"
#include "ui/window_registry.h"

#include "tools/gallery/gallery_compose.h"

namespace {

const char* const kNames[] = {"林小雨", "陈子轩", "王一诺", "李浩然", "张思涵", "刘雨桐",
                              "赵梓萱", "黄宇航", "周欣怡", "吴俊杰", "孙若曦", "郑明哲"};
const char* const kProvinces[] = {"浙江", "北京", "上海", "广东", "江苏", ""};

// Builds the reply as JSON text and parses it back, so the model gets an ApiResult made by the
// usual parser. The first four students go under "chargedParent" and the other eight under
// "unchargedParent".
ApiResult Students() {
  Json::Value root;
  root["code"] = 0;
  for (int i = 0; i < 12; ++i) {
    Json::Value s;
    s["id"] = 2001 + i;
    s["accId"] = "kmvstu" + std::to_string(2001 + i);
    s["name"] = kNames[i];
    s["remarkName"] = i == 2 ? "小棋迷" : "";
    s["province"] = kProvinces[i % 6];
    s["priceOnline"] = 1.5 + (i % 4) * 0.5;
    s["onlineStatus"] = i % 5 == 1;
    // Charged students have no trial minutes left to show; the others cycle through 60, 45 and 30.
    // For i = 4 the remainder is 1, which gives 45.
    s["trialBalance"] = i < 4 ? 0 : 60 - (i % 3) * 15;
    s["remark"] = i % 3 == 0 ? "周末上课，喜欢死活题" : "";
    root["data"][i < 4 ? "chargedParent" : "unchargedParent"].append(s);
  }
  ApiResult result;
  ParseApiResult(Json::FastWriter().write(root), result);
  return result;
}

}  // namespace

int RunMyStudentGallery(const QString& screenshot) {
  // The main window's stand-in: its page area, mask and overlay.
  auto* main = new QWidget;
  main->setWindowTitle(QStringLiteral("我的学员"));
  main->setFixedSize(808, 620);
  main->setStyleSheet("QWidget#overlay{background-color:rgba(0,0,0,100);}");
  auto* overlay = new QWidget(main);
  overlay->setObjectName("overlay");
  overlay->setAttribute(Qt::WA_StyledBackground);
  overlay->setGeometry(0, 0, 808, 620);
  overlay->hide();
  MyStudentShellHooks hooks;
  hooks.main_window = [main]() -> QWidget* { return main; };
  // Moves the widget into the overlay and centres it: a 400 x 300 widget in the 808 x 620 overlay
  // lands at (204, 160). setParent hides a widget, so show() has to follow it. The overlay is
  // raised because the page is created later and would otherwise lie above it.
  hooks.show_shadow_form = [overlay](QWidget* widget) {
    widget->setParent(overlay);
    widget->move((overlay->width() - widget->width()) / 2,
                 (overlay->height() - widget->height()) / 2);
    widget->show();
    overlay->raise();
    overlay->show();
  };
  hooks.set_mask_visible = [overlay](bool visible) {
    overlay->raise();
    overlay->setVisible(visible);
  };
  SetMyStudentShellHooks(hooks);

  auto* page = new AddressListEntranceFormEx(main);
  main->show();
  AddressListModel::GetInstance()->OnMyStudents(0, Students());
  std::list<TeamItemInfo> teams;
  const wchar_t* const names[] = {L"围棋启蒙班（周六上午）", L"国际象棋提高班", L"围棋进阶班"};
  const char* const ids[] = {"31001", "31002", "31003"};
  for (int i = 0; i < 3; ++i) teams.push_back({names[i], static_cast<uint32_t>(4 + i * 3), "", ids[i]});

  // Repeats the id, name, province and trial balance that Students() gives for i = 4, so the popup
  // and the dialogs concern a student who is in the list.
  PeerInfo peer;
  peer.id = 2005;
  peer.name = "张思涵";
  peer.province = "江苏";
  peer.priceOnline = 2.5;
  peer.trialBalance = 45;
  peer.remark = "周末上课，喜欢死活题";

  // An interactive run stops here and stays open on the students. The groups are filled in by a
  // step below.
  if (screenshot.isEmpty()) return QApplication::exec();

  auto steps = std::make_shared<std::vector<std::function<bool()>>>();
  steps->push_back([=] { return SaveWidgetOn(main, ShotPath(screenshot, "students"), Qt::white); });
  // "班课群": the page's first refresh explains the trial lessons first.
  steps->push_back([=] {
    page->findChild<QPushButton*>("btn_416")->click();
    return true;
  });
  steps->push_back([=] { return SaveWidgetOn(main, ShotPath(screenshot, "tip_info"), Qt::white); });
  // findChildren also returns hidden tips, so only the visible one is answered, as if its button
  // had been used. This comes before the groups are filled and photographed.
  steps->push_back([=] {
    for (AuditionTipFormEx* tip : main->findChildren<AuditionTipFormEx*>())
      if (tip->isVisible()) tip->SlotStartNormalCourse();
    return true;
  });
  // The list is cleared first so that it holds just the three sample groups. Dates are given for
  // 31001 and 31002 only, which also shows a group without them.
  steps->push_back([=] {
    page->teamList()->Clear();
    page->teamList()->AddTeamItems(teams);
    page->teamList()->UpdateTeamClassInfo({{L"", L"2026.09.05 - 2027.01.30", "31001"},
                                           {L"", L"2026.10.10 - 2027.01.09", "31002"}});
    return true;
  });
  steps->push_back([=] { return SaveWidgetOn(main, ShotPath(screenshot, "groups"), Qt::white); });
  steps->push_back([=] {
    ShowPopupStudentWindow(peer);
    return true;
  });
  // The popup is a window of its own, so it is looked up in the registry and saved instead of the
  // main window. If it isn't there the step fails, but the later steps still run.
  steps->push_back([=] {
    BaseWindow* popup =
        WindowRegistry::GetInstance()->GetWindow(L"ClassPopupStudent", L"ClassPopupStudent");
    return popup && SaveWidgetOn(popup, ShotPath(screenshot, "popup"), QColor(0xf0, 0xf0, 0xf0));
  });
  steps->push_back([=] {
    OpenRemarkDialog(peer.id);
    return true;
  });
  steps->push_back([=] { return SaveWidgetOn(main, ShotPath(screenshot, "remark"), Qt::white); });
  // The overlay left from the remark dialog is hidden before the tip is asked for. The choice
  // itself is ignored.
  steps->push_back([=] {
    overlay->hide();
    ChooseLessonKind(peer, [](bool) {});
    return true;
  });
  steps->push_back([=] { return SaveWidgetOn(main, ShotPath(screenshot, "tip"), Qt::white); });
  auto ok = std::make_shared<bool>(true);
  // Runs step i, then books step i + 1. The step is called before the old result is looked at, so
  // one failure sets the exit code to 1 without stopping the rest. With twelve steps, the call
  // with i = 12 ends the program.
  auto run = std::make_shared<std::function<void(size_t)>>();
  *run = [steps, ok, run](size_t i) {
    if (i == steps->size()) {
      QApplication::exit(*ok ? 0 : 1);
      return;
    }
    *ok = (*steps)[i]() && *ok;
    QTimer::singleShot(700, [run, i] { (*run)(i + 1); });
  };
  QTimer::singleShot(1500, [run] { (*run)(0); });
  return QApplication::exec();
}
