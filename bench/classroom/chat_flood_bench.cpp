// kmv_chat_flood_bench [long LENGTH... | flood LINES]
//
// What students' chat costs the teacher's right bar (offscreen):
//   long LENGTH...  one student's line of LENGTH characters (and the teacher's own line of
//                   499, the longest he can send), from its arrival until it is laid out
//                   and painted;
//   flood LINES     LINES short lines one after another, each laid out and painted: the
//                   time per line (mean and worst per thousand), the slowest single line
//                   and the growth of the resident memory.
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "classroom/model/chat_room_module.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "login/login_user_info.h"

namespace {

// Resident memory of the process in KiB, from /proc.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

ChatLineInfo PeerLine(const std::wstring& text) {
  ChatLineInfo line;
  line.account = "stu1";
  line.nickName = L"小明";
  line.text = text;
  return line;
}

// Delivers the line and waits until the bar has laid it out and painted it.
double ShowMs(ClassroomRightBarFormEx& bar, const ChatLineInfo& line) {
  QElapsedTimer timer;
  timer.start();
  bar.OnChatLine(line);
  QApplication::processEvents();
  bar.repaint();
  return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterClassroomMetaTypes();
  LoginUserInfo::GetInstance()->SetNickName("王老师");
  ClassroomRightBarFormEx bar;
  bar.show();
  QApplication::processEvents();
  const std::string mode = argc > 1 ? argv[1] : "long";

  if (mode == "long") {
    std::wstring own(ClassroomRightBarFormEx::kMaxChatUnits, L'字');
    QElapsedTimer timer;
    timer.start();
    bar.SendChatText(own);
    QApplication::processEvents();
    bar.repaint();
    std::printf("teacher's own line of %d characters: %.1f ms\n", ClassroomRightBarFormEx::kMaxChatUnits,
                timer.nsecsElapsed() / 1e6);
    for (int i = 2; i < argc || i == 2; ++i) {
      const int length = i < argc ? std::atoi(argv[i]) : 2000;
      if (length <= 0) continue;
      std::printf("student's line of %d characters: %.1f ms\n", length,
                  ShowMs(bar, PeerLine(std::wstring(length, L'字'))));
      std::fflush(stdout);
    }
    return 0;
  }

  const int lines = argc > 2 ? std::atoi(argv[2]) : 30000;
  const long before = ResidentKiB();
  double total = 0;
  double chunk = 0;
  double worst_line = 0;
  for (int i = 1; i <= lines; ++i) {
    const double ms = ShowMs(bar, PeerLine(L"老师，第" + std::to_wstring(i) + L"个问题我还不懂"));
    total += ms;
    chunk += ms;
    worst_line = std::max(worst_line, ms);
    if (i % 1000 == 0 || i == lines) {
      std::printf("lines %6d: %.2f ms per line over the last thousand, resident +%ld KiB\n", i,
                  chunk / (i % 1000 == 0 ? 1000 : i % 1000), ResidentKiB() - before);
      std::fflush(stdout);
      chunk = 0;
    }
  }
  std::printf("%d lines: %.2f ms per line, slowest line %.1f ms, resident memory +%.1f MiB, "
              "lines kept %d\n",
              lines, total / lines, worst_line, (ResidentKiB() - before) / 1024.0,
              bar.ChatLineCount());
  return 0;
}
