/*
 * Fills homepage, evaluation and case windows from one JSON fixture and shows them together,
 * either for viewing by hand or for saving as images. The fixture is read once into records, and
 * the rating totals are computed from those records, so the figures agree with the evaluations.
 * Each window is built and shown before its data is delivered, because a signal reaches only the
 * slots connected when it is emitted. With a screenshot path, a timer chain then works through a
 * list of steps inside the event loop, and the exit status tells whether they all succeeded.
 */
#include "tools/gallery/gallery_teacher_homepage.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "common/json_util.h"
#include "common/meta_types.h"
#include "homepage/all_evaluation_form_ex.h"
#include "homepage/all_success_case_form_ex.h"
#include "homepage/eva_list_form_ex.h"
#include "homepage/homepage_manager.h"
#include "homepage/homepage_records.h"
#include "homepage/main_homepage_form_ex.h"
#include "tools/gallery/gallery_compose.h"

namespace {

// The demo teacher's homepage as the service double answers it.
Json::Value DemoHomepage() {
  // If the fixture cannot be opened, root stays a null JSON value and is returned as such.
  QFile file(QStringLiteral(KMV_HOMEPAGE_FIXTURE));
  Json::Value root;
  if (file.open(QIODevice::ReadOnly)) json_util::ParseJson(file.readAll().toStdString(), root);
  return root;
}

// Tallies the whole list by score: 4 and up is good, 3 up to 4 is middling, the rest bad. Scores
// 5, 3.5 and 2 give one of each and an average of 3.5.
BaseEvaluationInfo StatsOf(const std::vector<EvaluateDetail>& list) {
  BaseEvaluationInfo info;
  double sum = 0;
  for (const EvaluateDetail& e : list) {
    ++info.appraiseCnt;
    sum += e.score;
    if (e.score >= 4) ++info.goodAppraiseCnt;
    else if (e.score >= 3) ++info.midAppraiseCnt;
    else ++info.badAppraiseCnt;
  }
  info.appraiseUserCnt = 14;
  // The empty case is split off to avoid dividing by zero.
  info.avgCourseAppraiseScore = list.empty() ? 0 : sum / list.size();
  return info;
}

// Evaluations whose comments are long: whole paragraphs, and one of line feeds that
// the card shows in its bounded lines.
std::vector<EvaluateDetail> LongEvaluations(const std::vector<EvaluateDetail>& demo) {
  // The sentence is repeated past the wanted length and then cut, so each comment has exactly that
  // many QChars.
  const QString words = QStringLiteral(
      "老师讲解耐心细致，每一步棋都会问孩子为什么这样下，孩子的计算和布局进步很快。");
  std::vector<EvaluateDetail> out;
  for (int length : {336, 204, 120}) {
    QString comment;
    while (comment.size() < length) comment += words;
    comment.truncate(length);
    // The index wraps round when the demo has fewer entries than there are lengths; an empty demo
    // gives default records and never reaches the modulo.
    EvaluateDetail e = demo.empty() ? EvaluateDetail() : demo[out.size() % demo.size()];
    e.comment = comment.toStdString();
    out.push_back(e);
  }
  EvaluateDetail lines = out.front();
  QString text;
  for (int i = 1; i <= 4096; ++i) text += QStringLiteral("第%1行\n").arg(i);
  lines.comment = text.toStdString();
  out.push_back(lines);
  return out;
}

}  // namespace

int RunTeacherHomepageGallery(const QString& screenshot) {
  RegisterMetaTypes();
  const Json::Value demo = DemoHomepage();
  const PeerExtInfo detail = ReadTeacherDetail(json_util::Member(demo, "detail"), 4294967297LL);
  const SuccessCaseInfomationVec cases = ReadSuccessCases(json_util::Member(demo, "cases"));
  const std::vector<EvaluateDetail> evaluations =
      ReadEvaluateList(json_util::Member(demo, "evaluations"));
  const BaseEvaluationInfo stats = StatsOf(evaluations);
  // At most 20 entries go to the pages, while stats still counts the full list.
  const std::vector<EvaluateDetail> firstPage(
      evaluations.begin(), evaluations.begin() + std::min<size_t>(20, evaluations.size()));

  // The answers reach the pages through the manager's and the list's own signals, as the
  // service's would; no request leaves the gallery.
  auto* home = new MainHomepageFormEx;
  home->setWindowTitle(QStringLiteral("个人主页"));
  home->move(0, 0);
  home->show();
  HomepageManager* manager = HomepageManager::GetInstance();
  home->SlotSetTeacherDetailInfo(0, L"", detail);
  emit manager->SignalGetAllSuccessCases(0, L"", cases);
  emit manager->SignalGetAppraiseListResult(0, L"", stats, false);
  emit manager->SignalGetAppraiseList(0, L"", firstPage);

  auto* all = new AllEvaluationFormEx;
  all->setWindowTitle(QStringLiteral("全部评价"));
  all->move(820, 0);
  all->show();
  emit all->list()->SignalGetBasicInfoEnd(0, L"", stats);
  emit all->list()->SignalGetItemEnd(0, L"", firstPage);

  // A second window of the same class; emitting on its own list keeps the long comments out of the
  // first.
  auto* longPage = new AllEvaluationFormEx;
  longPage->setWindowTitle(QStringLiteral("全部评价（长评语）"));
  longPage->move(820, 660);
  longPage->show();
  emit longPage->list()->SignalGetBasicInfoEnd(0, L"", stats);
  emit longPage->list()->SignalGetItemEnd(0, L"", LongEvaluations(evaluations));

  auto* casePage = new AllSuccessCaseFormEx;
  casePage->setWindowTitle(QStringLiteral("成功案例"));
  casePage->move(0, 660);
  casePage->show();
  casePage->ShowCases(cases);

  if (screenshot.isEmpty()) return QApplication::exec();

  auto save = [](QWidget* w, const QString& path) {
    return SaveWidgetOn(w, path, QColor(0xf5, 0xf6, 0xf8));
  };
  auto steps = std::make_shared<std::vector<std::function<bool()>>>();
  steps->push_back([=] { return save(home, ShotPath(screenshot, "homepage_top")); });
  // Scrolling is a step of its own, so the event loop can repaint before the next step saves.
  steps->push_back([=] {
    QScrollBar* bar = home->scroll_area()->verticalScrollBar();
    bar->setValue(bar->maximum());
    return true;
  });
  steps->push_back([=] { return save(home, ShotPath(screenshot, "homepage_ratings")); });
  steps->push_back([=] { return save(all, ShotPath(screenshot, "evaluations")); });
  steps->push_back([=] { return save(longPage, ShotPath(screenshot, "evaluations_long")); });
  steps->push_back([=] { return save(casePage, ShotPath(screenshot, "cases")); });
  // Stays true only while every step succeeds; a failed step does not stop the later ones.
  auto ok = std::make_shared<bool>(true);
  auto run = std::make_shared<std::function<void(size_t)>>();
  *run = [steps, ok, run](size_t i) {
    if (i == steps->size()) {
      QApplication::exit(*ok ? 0 : 1);
      return;
    }
    *ok = (*steps)[i]() && *ok;
    // Waits in the event loop rather than blocking, so the windows keep painting between steps.
    // With six steps from 1500 ms on, the exit comes after about 5.7 seconds at the earliest.
    QTimer::singleShot(700, [run, i] { (*run)(i + 1); });
  };
  QTimer::singleShot(1500, [run] { (*run)(0); });
  return QApplication::exec();
}
