// The class-course management page's not-started list with 10,000 courses at the service
// double (the page manager's 1,000 pages), loaded page by page as the teacher scrolls to
// the bottom once the list has laid out its last page. A page's courses arrive below
// the rows in sight, so once its cards are in the teacher turns the wheel one notch over
// the list, as she does to see them: for each page, the time from its reply (stored by
// the page manager) to the first paint of a card showing one of its courses, from the
// scroll to the bottom to that paint, and from the reply to its cards made, over all
// pages and over the pages around the 10th, 100th and 1,000th; beside the same pages'
// JSON, fetched again one at a time, read into records alone (the floor, which must read
// as many courses as the list shows); the resident memory the loaded list added; then the
// detail page of 20 courses spread over the list, each scrolled to and opened from its
// card, until both of the detail's frames have painted it. Offscreen unless a platform
// is set.
//
//   kmv_class_course_bench [courses=10000]

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "class_course/class_course_cards.h"
#include "class_course/class_course_detail_frame.h"
#include "class_course/class_detail_left_frame.h"
#include "class_course/class_detail_right_frame.h"
#include "class_course/class_course_detail_manager.h"
#include "class_course/class_course_management_entrance_form.h"
#include "class_course/class_course_page_manager.h"
#include "class_course/course_manage_list_forms.h"
#include "class_course/create/class_course_json.h"
#include "class_course/create/class_course_records.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "common/meta_types.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0, Clock::time_point t1) {
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void Report(const char* name, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-44s no samples\n", name);
    return;
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms[std::min(ms.size() - 1, size_t(p * (ms.size() - 1)))]; };
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("%-44s n %4zu  mean %7.3f  p50 %7.3f  p90 %7.3f  max %7.3f ms\n", name, ms.size(),
              sum / ms.size(), pct(0.5), pct(0.9), ms.back());
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// The samples of pages [from, to) (0-based), as far as the run got.
std::vector<double> Band(const std::vector<double>& pages, size_t from, size_t to) {
  if (from >= pages.size()) return {};
  return std::vector<double>(pages.begin() + from, pages.begin() + std::min(to, pages.size()));
}

// Marks the first paint of a widget that `counts` after Arm().
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(std::function<bool(QWidget*)> counts) : counts_(std::move(counts)) {}
  // The first paint inside `scope`.
  explicit PaintWatch(QWidget* scope)
      : PaintWatch([scope](QWidget* w) { return w == scope || scope->isAncestorOf(w); }) {}
  void Arm() { armed_ = true; painted_ = false; }
  bool Painted() const { return painted_; }
  Clock::time_point PaintedAt() const { return paintedAt_; }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (armed_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        counts_(static_cast<QWidget*>(watched))) {
      armed_ = false;
      painted_ = true;
      paintedAt_ = Clock::now();
    }
    return false;
  }

 private:
  std::function<bool(QWidget*)> counts_;
  bool armed_ = false;
  bool painted_ = false;
  Clock::time_point paintedAt_;
};

// The card that `w` is or lies in, inside `list`; null elsewhere.
ClassCourseBaseItemForm* CardOf(QWidget* w, QWidget* list) {
  for (; w && w != list; w = w->parentWidget())
    if (auto* card = qobject_cast<ClassCourseBaseItemForm*>(w)) return card;
  return nullptr;
}

// The pages' data as the service sends them, fetched through the API client one page at
// a time, as the list asks for them. Empty when a page could not be fetched: a floor of
// fewer pages would time less work.
std::vector<std::string> FetchPageTexts(int pages) {
  std::vector<std::string> texts;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  for (int p = 0; p < pages; ++p) {
    ApiParams params{{"limit", "10"}, {"offset", std::to_string(p * 10)}, {"status", "waiting"}};
    // Shared with the callback, which may outlive a wait that gave up.
    struct Answer {
      std::mutex mutex;
      std::condition_variable done;
      bool answered = false;
      ApiResult reply;
    };
    auto answer = std::make_shared<Answer>();
    ApiCaller().AsyncGet(PATH_COURSE_PLAN_LIST, params, [answer](const ApiResult& result) {
      std::lock_guard<std::mutex> lock(answer->mutex);
      answer->reply = result;
      answer->answered = true;
      answer->done.notify_all();
    }, false);
    std::unique_lock<std::mutex> lock(answer->mutex);
    if (!answer->done.wait_for(lock, std::chrono::seconds(60), [&] { return answer->answered; }) ||
        !answer->reply.IsSuccess()) {
      std::fprintf(stderr, "the floor could not fetch page %d%s\n", p,
                   answer->answered ? "" : " within 60 s");
      return {};
    }
    texts.push_back(Json::writeString(writer, answer->reply.GetData()));
  }
  return texts;
}

std::vector<double> ParseFloor(const std::vector<std::string>& texts, size_t* courses) {
  std::vector<double> ms;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (const std::string& text : texts) {
    const auto t0 = Clock::now();
    Json::Value data;
    std::string errors;
    reader->parse(text.data(), text.data() + text.size(), &data, &errors);
    ClassCourseList list;
    class_course_json::ReadList<ClassCourseInfo>(data, "data", &list);
    ms.push_back(MsSince(t0, Clock::now()));
    *courses += list.size();
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int wanted = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;

  kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error, {"--quiet"})) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  service.TrustInThisProcess();
  kmvtest::PointClientAtService(service, true);
  RegisterMetaTypes();
  // The demo teacher's own not-started courses stay; the rest are generated.
  const std::string fill = "/__test/class_course?action=fill&status=waiting&count=";
  if (service.Fetch("POST", fill + std::to_string(wanted)).status != 200) {
    std::fprintf(stderr, "the double did not take the courses\n");
    return 1;
  }

  QWidget window;  // stands for the main window
  window.resize(808, 626);
  ClassCourseShellHooks hooks;
  hooks.main_window = [&window]() -> QWidget* { return &window; };
  ClassCourseManagementEntranceForm* page = nullptr;
  // As the main window does after the page took its sub page: the page's refresh.
  hooks.switch_form = [&page](int, int, const QVariant&) {
    if (page) page->Refresh();
  };
  page = new ClassCourseManagementEntranceForm(&window, hooks);
  window.show();
  CourseManageBaseForm* list = page->Frame()->List(1);
  // The courses of the newest page: the paint timed is the first that shows one of them.
  std::set<uint32_t> newCourses;
  PaintWatch watch([&](QWidget* w) {
    const ClassCourseBaseItemForm* card = CardOf(w, list);
    return card && newCourses.count(card->CourseId()) > 0;
  });
  app.installEventFilter(&watch);
  QScrollBar* bar = list->ScrollArea()->verticalScrollBar();
  int wheelTurns = 0;

  // The reply's arrival, where the page manager stores it (the completion thread).
  std::atomic<int64_t> replyNs{0};
  std::atomic<int> replies{0};
  QObject::connect(ClassCoursePageManager::GetInstance(), &ClassCoursePageManager::SingalPagePulled,
                   ClassCoursePageManager::GetInstance(),
                   [&](bool, int, unsigned) {
                     replyNs = Clock::now().time_since_epoch().count();
                     ++replies;
                   },
                   Qt::DirectConnection);
  // Connected after the list's own slot: runs once the page's cards are in. A later page
  // lands below the rows in sight (the teacher is at the bottom): she turns the wheel a
  // notch over the list to see it, short of the new bottom, which would ask for the next.
  bool cardsIn = false;
  Clock::time_point cardsInAt;
  QObject::connect(
      ClassCoursePageManager::GetInstance(), &ClassCoursePageManager::SingalPagePulled, list,
      [&](bool ok, int state, unsigned pulled) {
        if (!ok || state != kClassCourseUnStarted) return;
        newCourses.clear();
        for (const ClassCourseBriefInfo& course :
             ClassCoursePageManager::GetInstance()->GetPageItems(state, pulled))
          newCourses.insert(course.courseId);
        cardsIn = true;
        cardsInAt = Clock::now();
        watch.Arm();
        if (pulled == 0 || newCourses.empty()) return;
        QWidget* viewport = list->ScrollArea()->viewport();
        const QPoint at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const int before = bar->value();
        QApplication::sendEvent(viewport, &wheel);
        if (bar->value() > before) ++wheelTurns;
      });

  std::vector<double> replyToPaint, scrollToPaint, replyToCards;
  int lastCards = 0;
  const long rssBefore = ResidentKiB();
  for (int round = 0; round < static_cast<int>(ClassCoursePageManager::kMaxPages); ++round) {
    if (round > 0) {
      // The scroll counts only once the list has laid out the page before: a bar whose
      // range has not grown yet is already at its bottom and asks nothing.
      if (!QTest::qWaitFor([&] { return bar->maximum() > bar->value(); }, 20000)) {
        std::fprintf(stderr, "the list did not lay out page %d\n", round - 1);
        break;
      }
    }
    cardsIn = false;
    const int before = replies;
    const auto sent = Clock::now();
    if (round == 0)
      QTest::mouseClick(page->Frame()->findChild<QToolButton*>(QStringLiteral("tbtn_unstarted")),
                        Qt::LeftButton);
    else
      bar->setValue(bar->maximum());
    if (!QTest::qWaitFor([&] { return replies > before && cardsIn; }, 20000)) {
      std::fprintf(stderr, "no reply for page %d\n", round);
      break;
    }
    // An empty page adds nothing: the list is complete and nothing is painted for it.
    if (list->CardCount() == lastCards) break;
    if (!QTest::qWaitFor([&] { return watch.Painted(); }, 20000)) {
      std::fprintf(stderr, "no course of page %d was painted\n", round);
      break;
    }
    const Clock::time_point reply{Clock::duration(replyNs.load())};
    replyToPaint.push_back(MsSince(reply, watch.PaintedAt()));
    replyToCards.push_back(MsSince(reply, cardsInAt));
    scrollToPaint.push_back(MsSince(sent, watch.PaintedAt()));
    lastCards = list->CardCount();
    if (std::getenv("KMV_BENCH_VERBOSE"))
      std::printf("page %3d cards %4d reply->paint %7.3f ms\n", round, lastCards,
                  replyToPaint.back());
  }
  const long rssAfter = ResidentKiB();
  // The detail of 20 courses spread over the list, each scrolled to and opened from its
  // card: from the press, and from the detail's reply, until both frames have painted it.
  std::vector<double> pressToPaint, detailReplyToPaint;
  ClassCourseDetailMainFrameFormEx* detail = page->Detail();
  PaintWatch left(detail->LeftFrame());
  PaintWatch right(detail->RightFrame());
  app.installEventFilter(&left);
  app.installEventFilter(&right);
  std::atomic<int64_t> detailNs{0};
  QObject::connect(ClassCourseDetailManager::GetInstance(),
                   &ClassCourseDetailManager::SignalGotDetailInfo,
                   ClassCourseDetailManager::GetInstance(),
                   [&](unsigned) { detailNs = Clock::now().time_since_epoch().count(); },
                   Qt::DirectConnection);
  const int courses = list->CardCount();
  for (int i = 0; i < 20 && i < courses; ++i) {
    page->ShowPage(0, QVariant());
    QTest::qWait(0);
    ClassCourseBaseItemForm* card = list->ShowCard(i * (courses / 20));
    if (!card) {
      std::fprintf(stderr, "no card for course %d\n", i * (courses / 20));
      break;
    }
    detailNs = 0;
    const auto pressed = Clock::now();
    QTest::mousePress(card, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return detail->CourseIdShown() == card->CourseId(); }, 20000)) {
      std::fprintf(stderr, "the detail of %u was not shown\n", card->CourseId());
      break;
    }
    left.Arm();
    right.Arm();
    if (!QTest::qWaitFor([&] { return left.Painted() && right.Painted(); }, 20000)) {
      std::fprintf(stderr, "the detail of %u was not painted\n", card->CourseId());
      break;
    }
    const auto painted = std::max(left.PaintedAt(), right.PaintedAt());
    pressToPaint.push_back(MsSince(pressed, painted));
    const Clock::time_point reply{Clock::duration(detailNs.load())};
    detailReplyToPaint.push_back(MsSince(reply, painted));
  }

  const int pages = static_cast<int>(replyToPaint.size());
  std::printf("class-course list: %d courses in %d pages painted (of %d courses at the double)\n",
              list->CardCount(), pages, wanted);
  std::printf("cards built: %d; resident memory added by the loaded list: %.1f MiB\n",
              static_cast<int>(list->findChildren<ClassCourseBaseItemForm*>().size()),
              (rssAfter - rssBefore) / 1024.0);
  std::printf("wheel turns that scrolled a page's courses into sight: %d\n", wheelTurns);
  Report("page reply -> its courses painted", replyToPaint);
  Report("  pages 1-10", Band(replyToPaint, 0, 10));
  Report("  pages 91-100", Band(replyToPaint, 90, 100));
  Report("  pages 991-1000", Band(replyToPaint, 990, 1000));
  Report("scroll to bottom -> new courses painted", scrollToPaint);
  Report("page reply -> its cards made", replyToCards);
  Report("card press -> detail's frames painted", pressToPaint);
  Report("detail reply -> detail's frames painted", detailReplyToPaint);
  size_t parsed = 0;
  const std::vector<std::string> texts = FetchPageTexts(pages);
  if (texts.empty()) return 1;
  Report("page JSON read into records (floor)", ParseFloor(texts, &parsed));
  std::printf("floor read %zu courses in %zu pages (the list: %d)\n", parsed, texts.size(),
              list->CardCount());
  return parsed == static_cast<size_t>(list->CardCount()) ? 0 : 1;
}
