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
#include <QElapsedTimer>

#include <memory>

#include "ui/plain_text.h"

#include <algorithm>

#include <fcntl.h>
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

void ExpectPlainAndBounded(const std::vector<WidgetCase>& widgets) {
  OpenWatch watch;
  for (const WidgetCase& widget : widgets) {
    for (const HostileText& hostile : HostileTexts(watch.path())) {
      SCOPED_TRACE(std::string(widget.name) + ", " + hostile.name);
      QElapsedTimer timer;
      timer.start();
      std::unique_ptr<QWidget> form(widget.make(hostile.text));
      form->show();
      form->adjustSize();
      form->grab();  // lays out and paints every label
      Shown shown = ReadShown(form.get());
      AddTextEdits(form.get(), &shown);
      const qint64 ms = timer.elapsed();

      EXPECT_TRUE(shown.resources.isEmpty()) << shown.resources.join(", ").toStdString();
      EXPECT_FALSE(watch.TakeOpened()) << "a file named in the text was opened";
      EXPECT_FALSE(shown.richImageOrLink);
      if (!widget.richByDesign) EXPECT_FALSE(shown.richBold);
      // Cut before layout: a line of 1 MB never reaches a label whole.
      EXPECT_LE(shown.longestText, 2 * kMaxShownTextUnits + 200);
      // A generous bound, for a machine under heavy load: a read of /dev/zero took 25 s,
      // a 1 MB line laid out whole far longer.
      EXPECT_LT(ms, 15000);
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
