#include "outside_text_probe.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "ui/plain_text.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace outsidetext {

namespace {

// A document that loads nothing: every resource asked for is noted and refused.
class RefusingDocument : public QTextDocument {
 public:
  QStringList asked;

 protected:
  QVariant loadResource(int, const QUrl& name) override {
    asked << name.toString();
    return QVariant();
  }
};

struct RichLook {
  QString text;
  QStringList asked;
  bool bold = false;
  bool imageOrLink = false;
};

RichLook LayOut(const QString& html) {
  RichLook look;
  RefusingDocument document;
  document.setHtml(html);
  document.setTextWidth(400);
  document.documentLayout()->documentSize();  // images are sized (loaded) here
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.isImageFormat() || format.isAnchor()) look.imageOrLink = true;
      if (format.fontWeight() > QFont::Normal) look.bold = true;
    }
  }
  look.text = document.toPlainText();
  look.asked = document.asked;
  return look;
}

bool IsRich(const QLabel* label) {
  switch (label->textFormat()) {
    case Qt::PlainText: return false;
    case Qt::RichText: return true;
    default: return Qt::mightBeRichText(label->text());
  }
}

void Add(const QString& text, bool rich, Shown* shown) {
  shown->longestText = std::max(shown->longestText, static_cast<int>(text.size()));
  if (!rich) {
    shown->texts << text;
    return;
  }
  const RichLook look = LayOut(text);
  shown->texts << look.text;
  shown->resources << look.asked;
  shown->richBold = shown->richBold || look.bold;
  shown->richImageOrLink = shown->richImageOrLink || look.imageOrLink;
}

// Processor time the calling thread has used, in ms.
qint64 ThreadCpuMs(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Ends the process as soon as one row has used more processor time on the UI thread
// than a row may, or has taken far longer than any row should on a loaded machine: a
// row that lays out what it should have cut runs for minutes, and a check after the row
// would report it only at the test runner's time limit. Processor time is what the
// program controls, so a busy machine does not trip the first bound.
class RowWatchdog {
 public:
  RowWatchdog(std::string row, qint64 cpuLimitMs, std::chrono::seconds wallLimit)
      : row_(std::move(row)), cpuLimitMs_(cpuLimitMs) {
    if (pthread_getcpuclockid(pthread_self(), &clock_) != 0) clock_ = CLOCK_THREAD_CPUTIME_ID;
    startCpuMs_ = ThreadCpuMs(clock_);
    const auto deadline = std::chrono::steady_clock::now() + wallLimit;
    thread_ = std::thread([this, deadline] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!done_) {
        const qint64 used = ThreadCpuMs(clock_) - startCpuMs_;
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (used > cpuLimitMs_ || late) {
          std::fprintf(stderr,
                       "FAILED: %s: %s (%lld ms of processor time); the row is stopped\n",
                       row_.c_str(), late ? "still running past the time limit"
                                          : "over the processor time a row may use",
                       static_cast<long long>(used));
          std::fflush(stderr);
          std::_Exit(1);
        }
        wake_.wait_for(lock, std::chrono::milliseconds(50));
      }
    });
  }
  ~RowWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  RowWatchdog(const RowWatchdog&) = delete;
  RowWatchdog& operator=(const RowWatchdog&) = delete;

  // Processor time the row has used so far.
  qint64 CpuMs() const { return ThreadCpuMs(clock_) - startCpuMs_; }

 private:
  const std::string row_;
  const qint64 cpuLimitMs_;
  clockid_t clock_{};
  qint64 startCpuMs_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

OpenWatch::OpenWatch() {
  path_ = dir_.filePath(QStringLiteral("watched.txt"));
  QFile file(path_);
  if (file.open(QIODevice::WriteOnly)) file.write("a file that outside text names\n");
  file.close();
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ >= 0) inotify_add_watch(inotify_, QFile::encodeName(path_).constData(), IN_OPEN);
}

OpenWatch::~OpenWatch() {
  if (inotify_ >= 0) close(inotify_);
}

bool OpenWatch::TakeOpened() {
  if (inotify_ < 0) return true;  // no watch: never report a clean run
  bool opened = false;
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = read(inotify_, buffer, sizeof buffer)) > 0) opened = true;
  return opened;
}

std::vector<HostileText> HostileTexts(const QString& watchedFile) {
  const QString line = QString(1 << 19, QChar(u'棋')) + QString(1 << 19, QLatin1Char('a'));
  return {
      {"image of /dev/zero", QStringLiteral("<img src='/dev/zero'>评语"), QStringLiteral("<img")},
      {"image of /etc/passwd", QStringLiteral("<img src='/etc/passwd'>"), QStringLiteral("<img")},
      {"image of a watched file", QStringLiteral("<img src='%1'>").arg(watchedFile),
       QStringLiteral("<img")},
      {"style sheet of a watched file",
       QStringLiteral("<link rel='stylesheet' href='%1'>家长").arg(watchedFile),
       QStringLiteral("<link")},
      {"bold", QStringLiteral("<b>粗体</b>"), QStringLiteral("<b>")},
      {"link", QStringLiteral("<a href='https://example.com/'>点我</a>"), QStringLiteral("<a href")},
      {"a line of 1 MB", line, QString()},
  };
}

// What a QTextEdit shows is its document, never a guess: its plain text is what it holds.
static void AddTextEdits(QWidget* widget, Shown* shown) {
  for (QTextEdit* edit : widget->findChildren<QTextEdit*>()) {
    shown->texts << edit->toPlainText();
    shown->longestText = std::max(shown->longestText, static_cast<int>(edit->toPlainText().size()));
  }
}

// The processor time one row may use on the UI thread.
constexpr qint64 kRowCpuLimitMs = 10000;

void ExpectPlainAndBounded(const std::vector<WidgetCase>& widgets) {
  OpenWatch watch;
  for (const WidgetCase& widget : widgets) {
    for (const HostileText& hostile : HostileTexts(watch.path())) {
      const std::string row = std::string(widget.name) + ", " + hostile.name;
      SCOPED_TRACE(row);
      // A clean row takes well under a second; one that lays out a text it should have
      // cut takes minutes.
      RowWatchdog watchdog(row, kRowCpuLimitMs, std::chrono::minutes(2));
      std::unique_ptr<QWidget> form(widget.make(hostile.text));
      form->show();
      form->adjustSize();
      form->grab();  // lays out and paints every label
      Shown shown = ReadShown(form.get());
      AddTextEdits(form.get(), &shown);
      const qint64 cpuMs = watchdog.CpuMs();

      EXPECT_TRUE(shown.resources.isEmpty()) << shown.resources.join(", ").toStdString();
      EXPECT_FALSE(watch.TakeOpened()) << "a file named in the text was opened";
      EXPECT_FALSE(shown.richImageOrLink);
      if (!widget.richByDesign) {
        EXPECT_FALSE(shown.richBold);
      }
      // Cut before layout: a line of 1 MB never reaches a label whole.
      EXPECT_LE(shown.longestText, 2 * kMaxShownTextUnits + 200);
      // A read of /dev/zero took 25 s, a 1 MB line laid out whole far longer.
      EXPECT_LT(cpuMs, kRowCpuLimitMs);
      if (!hostile.literal.isEmpty() && !(widget.richByDesign && hostile.literal == "<b>")) {
        bool literal = false;
        for (const QString& text : shown.texts) literal = literal || text.contains(hostile.literal);
        EXPECT_TRUE(literal) << "the markup does not show as written: " << shown.texts.join(" | ").left(300).toStdString();
      }
      form.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

QString ShownOf(const QString& text, bool rich) { return rich ? LayOut(text).text : text; }

Shown ReadShown(QWidget* widget) {
  Shown shown;
  QList<QWidget*> widgets = widget->findChildren<QWidget*>();
  widgets.prepend(widget);
  for (QWidget* w : widgets) {
    if (auto* label = qobject_cast<QLabel*>(w)) Add(label->text(), IsRich(label), &shown);
    // QToolTip shows whatever Qt::mightBeRichText accepts as rich text.
    if (!w->toolTip().isEmpty()) Add(w->toolTip(), Qt::mightBeRichText(w->toolTip()), &shown);
  }
  return shown;
}

}  // namespace outsidetext
