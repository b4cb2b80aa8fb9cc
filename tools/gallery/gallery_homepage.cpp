/*
 * Fills the demand page, an evaluation window, a bill window and a remark tooltip with fixed
 * sample data and leaves them on screen or photographs them. DemoDemands builds the records, and
 * RunHomepageGallery places the windows and then enters the event loop. For screenshots it queues
 * closures that run one at a time from timers inside that loop, so layout and painting can happen
 * between them. The closures share one success flag, which becomes the exit code.
 */
#include "tools/gallery/gallery_homepage.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "homepage/bill_form_ex.h"
#include "homepage/case_item.h"
#include "homepage/case_main_form.h"
#include "homepage/case_tooltip_form_ex.h"
#include "homepage/evaluate_form_ex.h"
#include "login/login_user_info.h"
#include "ui/hover_label.h"
#include "tools/gallery/gallery_compose.h"

namespace {

// Ids are handed out in row order from 1001, so the second row becomes 1002. RunHomepageGallery
// looks for that id to place the tooltip, so inserting or moving rows above it changes which tile
// is chosen.
StudentCaseInfoMap DemoDemands() {
  struct Row {
    const wchar_t* parent;
    const wchar_t* province;
    const char* age;
    const wchar_t* subject;
    const char* min;
    const char* max;
    const wchar_t* comment;
    int64_t seconds;
    int picks;
    bool picked;
    int remain;
    bool isNew;
  };
  const Row rows[] = {
      {L"张女士", L"浙江", "6岁", L"围棋", "1.5", "2.5", L"孩子刚学会吃子，想找耐心的老师打基础", 7260, 1, false, 1, true},
      {L"李先生", L"北京", "8岁", L"国际象棋", "2", "3",
       L"已学一年，开局比较弱，希望老师能系统讲解开局原理，每周两到三次课，最好晚上七点以后上课", 86000, 3, false, 1, true},
      {L"王女士", L"上海", "7岁", L"围棋", "1.8", "2.8", L"", 3540, 2, true, 0, false},
      {L"赵先生", L"广东", "10岁", L"中国象棋", "1.2", "2", L"想参加比赛，需要实战指导", 45, 0, false, 1, false},
      {L"刘女士", L"江苏", "5岁", L"围棋", "1", "1.8", L"零基础启蒙\n希望老师活泼一些", 30000, 5, false, 0, false},
      {L"陈先生", L"四川", "9岁", L"国际象棋", "2.5", "3.5", L"残局练习", 2, 1, false, 1, false},
  };
  StudentCaseInfoMap demands;
  int id = 1001;
  for (const Row& r : rows) {
    StudentCaseInfo info;
    info.id = id++;
    info.parentName = r.parent;
    info.parentProvince = r.province;
    info.age = r.age;
    info.subject = r.subject;
    info.priceMin = r.min;
    info.priceMax = r.max;
    info.comment = r.comment;
    info.remainSeconds = r.seconds;
    info.pickCount = r.picks;
    info.isPicked = r.picked;
    info.remainPicks = r.remain;
    info.isNew = r.isNew;
    demands.emplace(info.id, info);
  }
  return demands;
}

bool Save(QWidget* widget, const QString& path) {
  return SaveWidgetOn(widget, path, QColor(0xe8, 0xe8, 0xe8));
}

}  // namespace

int RunHomepageGallery(const QString& screenshot) {
  LoginUserInfo::GetInstance()->SetApprovedForDemands(true);
  auto* page = new CaseMainForm;
  page->setWindowTitle(QStringLiteral("辅导需求"));
  page->resize(810, 626);
  page->move(0, 0);
  page->show();
  page->AppendDemands(DemoDemands());
  page->SlotOnGetNewDemandListEnd(0, L"", 3);
  // A few seconds of the countdown.
  for (int i = 0; i < 3; ++i) emit page->SignalUpdateTime();

  // The amounts agree with each other, 36 + 9 = 45, and the bill window below is given the same
  // figures, with the 36 negated.
  AppraiseFormInfo info;
  info.courseId = 5000000001;
  info.studentName = "李小萌";
  info.income = 36;
  info.serviceFee = 9;
  info.grossIncome = 45;
  LargeEvaluateFormEx::ShowForLesson(info);
  LargeEvaluateFormEx* evaluation = LargeEvaluateFormEx::GetOpenWindow();
  evaluation->move(830, 0);
  // Four stars, as a press on the fourth star chooses them.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 16), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // sendEvent delivers the press before it returns and does not take ownership, so the event can
  // live on the stack.
  QApplication::sendEvent(evaluation->form()->starBar(), &press);
  evaluation->form()->commentBox()->setPlainText(
      QStringLiteral("今天的死活题完成得很好，计算越来越准确，布局阶段还可以多想想大场。"));

  BillFormEx::ShowBill(-36, 9, 45);
  BillFormEx* bill = BillFormEx::GetOpenWindow();
  bill->move(830, 490);

  // Falls back to the first tile if no tile has id 1002, and to null if the page has no tiles; the
  // step that moves the tooltip checks for null.
  CaseItem* longRemark = page->tiles().size() > 0 ? page->tiles()[0] : nullptr;
  for (CaseItem* tile : page->tiles())
    if (tile->demandId() == 1002) longRemark = tile;
  CaseTooltipFormEx* tooltip = CaseTooltipFormEx::GetInstance();
  QString text = QStringLiteral(
      "已学一年，开局比较弱，希望老师能系统讲解开局原理，每周两到三次课，最好晚上七点以后上课");
  CaseTooltipFormEx::SetTooltipText(text);
  tooltip->show();

  if (screenshot.isEmpty()) return QApplication::exec();

  auto steps = std::make_shared<std::vector<std::function<bool()>>>();
  steps->push_back([=] { return Save(page, ShotPath(screenshot, "demands")); });
  // Saves no picture, so it reports success. It must stay ahead of the tooltip shot, which reads
  // the tooltip's position.
  steps->push_back([=] {
    // Where the pointer rests on the long remark, once the page is laid out.
    if (longRemark)
      tooltip->move(longRemark->remarkLabel()->mapToGlobal(QPoint(40, 10)) + QPoint(10, 10));
    return true;
  });
  steps->push_back([=] {
    // The tooltip over the page, where it stands.
    QImage shot(page->size(), QImage::Format_ARGB32);
    shot.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter painter(&shot);
    painter.drawImage(0, 0, page->grab().toImage());
    // Subtracting the page's position turns screen coordinates into picture coordinates: a tooltip
    // at (300, 200) over a page at (0, 0) is drawn at (300, 200).
    painter.drawImage(tooltip->pos() - page->pos(), tooltip->grab().toImage());
    painter.end();
    return SaveShot(shot, ShotPath(screenshot, "tooltip"));
  });
  steps->push_back([=] { return Save(evaluation, ShotPath(screenshot, "evaluation")); });
  steps->push_back([=] { return Save(bill, ShotPath(screenshot, "bill")); });
  // Shared, so that a failure in one step is still known when the last one has run.
  auto ok = std::make_shared<bool>(true);
  auto run = std::make_shared<std::function<void(size_t)>>();
  *run = [steps, ok, run](size_t i) {
    // With five steps, indexes 0 to 4 do work and index 5 ends the program.
    if (i == steps->size()) {
      QApplication::exit(*ok ? 0 : 1);
      return;
    }
    // A failed step does not stop the later ones; it only turns the exit code into 1.
    if (!(*steps)[i]()) *ok = false;
    QTimer::singleShot(300, [run, i] { (*run)(i + 1); });
  };
  QTimer::singleShot(800, [run] { (*run)(0); });
  return QApplication::exec();
}
