// The translation file and the keys the program asks for. A context of the file holds one
// name and then its messages, each one source and one translation: lrelease takes a second
// name, or a message with two sources, without a word and files the messages under the
// wrong context or loses them, and the program then shows the key itself ("COMMON_HINT").
// So the file's form is checked, and the keys the sources ask for (with the context each
// is asked in) are looked up in the compiled file the program loads.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTranslator>
#include <QXmlStreamReader>

#include <vector>

namespace {

const QString kSource = QStringLiteral(KMV_SOURCE_DIR);

QString ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

// What is wrong with the form of a translation file, one line a fault; empty when none is.
QStringList FormFaults(const QString& text) {
  QStringList faults;
  QXmlStreamReader xml(text);
  QSet<QString> seen;  // context + '\n' + source
  QString context;
  int names = 0;
  int messages = 0;
  int sources = 0;
  int translations = 0;
  QString source;
  const auto where = [&] { return QStringLiteral("line %1: ").arg(xml.lineNumber()); };
  while (!xml.atEnd()) {
    xml.readNext();
    const QStringRef tag = xml.name();
    if (xml.isStartElement()) {
      if (tag == QLatin1String("context")) {
        context.clear();
        names = messages = 0;
      } else if (tag == QLatin1String("name")) {
        if (++names > 1) faults << where() + "a second name in context " + context;
        if (messages > 0) faults << where() + "a name after the messages of context " + context;
        const QString name = xml.readElementText().trimmed();
        if (names == 1) context = name;
      } else if (tag == QLatin1String("message")) {
        if (names == 0) faults << where() + "a message before the context's name";
        ++messages;
        sources = translations = 0;
        source.clear();
      } else if (tag == QLatin1String("source")) {
        if (++sources > 1) faults << where() + "a second source in one message of " + context;
        source = xml.readElementText();
      } else if (tag == QLatin1String("translation")) {
        ++translations;
        const QString type = xml.attributes().value("type").toString();
        const QString text = xml.readElementText();
        if (!type.isEmpty() || text.isEmpty())
          faults << where() + "no finished translation of " + source + " in " + context;
      }
    } else if (xml.isEndElement()) {
      if (tag == QLatin1String("message")) {
        if (sources != 1 || translations != 1)
          faults << where() + QStringLiteral("a message of %1 sources and %2 translations in ")
                                  .arg(sources).arg(translations) + context;
        else if (seen.contains(context + '\n' + source))
          faults << where() + source + " twice in " + context;
        seen.insert(context + '\n' + source);
      } else if (tag == QLatin1String("context") && names == 0) {
        faults << where() + "a context without a name";
      }
    }
  }
  if (xml.hasError()) faults << where() + "not well-formed: " + xml.errorString();
  return faults;
}

struct Request {
  QString context;  // empty: one the scan cannot name (a parameter of a helper)
  QString key;
  QString at;       // file:line
};

QString At(const QString& path, const QString& text, int offset) {
  return QDir(kSource).relativeFilePath(path) + ":" +
         QString::number(text.leftRef(offset).count('\n') + 1);
}

// The keys one source file asks for, with their contexts. The program asks in these ways:
//   tr("KEY") in a member of a class: that class's context;
//   Class::tr("KEY") (QObject::tr among them): Class;
//   QT_TR_NOOP("KEY") in a member, handed to tr() later: the class's context;
//   QCoreApplication::translate("Context", "KEY");
//   a helper of the file, Name(const char* key) { return QCoreApplication::translate(
//     "Context", key); }, called as Name("KEY");
//   a helper taking the context too, Name(context, "KEY"), the context a literal or a
//     constant of the file (const char kName[] = "Context");
//   tr(name) or Class::tr(name) of a variable: the literals the file assigns to that name.
std::vector<Request> ScanFile(const QString& path) {
  const QString text = ReadFile(path);
  std::vector<Request> found;
  // The class of the member being defined at each offset: the last definition line
  // (at the start of a line, Class::Member( ) before it.
  std::vector<std::pair<int, QString>> members;
  static const QRegularExpression definition(
      QStringLiteral("^(?![ \\t#/}])[^;\\n]*?\\b(\\w+)::~?\\w+\\("),
      QRegularExpression::MultilineOption);
  for (auto it = definition.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    members.emplace_back(m.capturedStart(), m.captured(1));
  }
  const auto classAt = [&](int offset) {
    QString cls;
    for (const auto& member : members)
      if (member.first <= offset) cls = member.second;
    return cls;
  };
  const auto add = [&](const QString& context, const QString& key, int offset) {
    found.push_back({context, key, At(path, text, offset)});
  };
  static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
  static const QRegularExpression memberTr(
      QStringLiteral("(?<![\\w:.>])(?:tr|QT_TR_NOOP)\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
  for (auto it = memberTr.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    add(classAt(m.capturedStart()), m.captured(1), m.capturedStart());
  }
  static const QRegularExpression classTr(
      QStringLiteral("\\b(\\w+)::tr\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
  for (auto it = classTr.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    add(m.captured(1), m.captured(2), m.capturedStart());
  }
  static const QRegularExpression translate(QStringLiteral(
      "\\bQ(?:Core)?Application::translate\\(\\s*\"(\\w+)\",\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
  for (auto it = translate.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    add(m.captured(1), m.captured(2), m.capturedStart());
  }
  // The file's constants that name a context.
  QHash<QString, QString> constants;
  static const QRegularExpression constant(
      QStringLiteral("\\bconst char (\\w+)\\[\\]\\s*=\\s*\"(\\w+)\";"));
  for (auto it = constant.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    constants.insert(m.captured(1), m.captured(2));
  }
  // Helpers of one key with a fixed context, and helpers of a context and a key.
  static const QRegularExpression keyHelper(QStringLiteral(
      "\\b(\\w+)\\(const char\\*\\s*\\w+\\)\\s*\\{\\s*return\\s+QCoreApplication::translate\\("
      "\\s*\"(\\w+)\""));
  for (auto it = keyHelper.globalMatch(text); it.hasNext();) {
    const auto h = it.next();
    const QRegularExpression call("(?<![\\w:.>])" + h.captured(1) +
                                  "\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto c = call.globalMatch(text); c.hasNext();) {
      const auto m = c.next();
      add(h.captured(2), m.captured(1), m.capturedStart());
    }
  }
  static const QRegularExpression contextHelperCall(
      QStringLiteral("(?<![\\w:.>])LoginTr\\(\\s*(\"\\w+\"|\\w+),\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
  for (auto it = contextHelperCall.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    QString context = m.captured(1);
    if (context.startsWith('"')) context = context.mid(1, context.size() - 2);
    else context = constants.value(context);
    add(context, m.captured(2), m.capturedStart());
  }
  // tr(name) of a variable: what the file assigns to the name.
  static const QRegularExpression variableTr(
      QStringLiteral("(?<![\\w.>])(?:(\\w+)::)?tr\\(\\s*([A-Za-z_]\\w*)\\s*\\)"));
  for (auto it = variableTr.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const QString context = m.captured(1).isEmpty() ? classAt(m.capturedStart()) : m.captured(1);
    const QRegularExpression assigned("\\b" + m.captured(2) + "\\s*=\\s*([^;]*);");
    for (auto a = assigned.globalMatch(text); a.hasNext();) {
      const auto assignment = a.next();
      for (auto l = literal.globalMatch(assignment.captured(1)); l.hasNext();)
        add(context, l.next().captured(1), assignment.capturedStart());
    }
  }
  return found;
}

std::vector<Request> ScanSources() {
  std::vector<Request> all;
  QDirIterator files(kSource + "/src", {"*.cpp", "*.h"}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const std::vector<Request> found = ScanFile(files.next());
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

bool IsAscii(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() > 0x7f) return false;
  return true;
}

// Keys asked for on purpose without a translation: none today. (The class-course pages
// write their Chinese texts in the sources and ask for no key; a source text that is
// already the Chinese the program shows needs no translation, see below.)
const QSet<QString> kUntranslated = {};

TEST(TranslationFile, ContextsAndMessagesAreWellFormed) {
  const QString text = ReadFile(kSource + "/res/translations/qt_zh.ts");
  ASSERT_FALSE(text.isEmpty());
  const QStringList faults = FormFaults(text);
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The check of the form names what lrelease would take silently.
TEST(TranslationFile, FormCheckNamesEachFault) {
  const QString head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TS version=\"2.1\">";
  const QString good = "<message><source>A</source><translation>甲</translation></message>";
  struct Case {
    const char* name;
    QString body;
    const char* fault;  // null: none
  };
  const Case cases[] = {
      {"well formed", "<context><name>X</name>" + good + "</context>", nullptr},
      {"a second name", "<context><name>X</name>" + good + "<name>Y</name></context>",
       "a second name in context X"},
      {"no name", "<context>" + good + "</context>", "a message before the context's name"},
      {"two sources in a message",
       "<context><name>X</name><message><source>A</source><translation>甲</translation>"
       "<source>B</source><translation>乙</translation></message></context>",
       "a second source in one message of X"},
      {"an unfinished translation",
       "<context><name>X</name><message><source>A</source>"
       "<translation type=\"unfinished\"></translation></message></context>",
       "no finished translation of A in X"},
      {"a key twice", "<context><name>X</name>" + good + good + "</context>", "A twice in X"},
      {"cut short", "<context><name>X</name>" + good, "not well-formed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool cut = QLatin1String(c.name) == QLatin1String("cut short");
    const QStringList faults = FormFaults(head + c.body + (cut ? "" : "</TS>"));
    if (!c.fault) {
      EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    } else {
      ASSERT_FALSE(faults.isEmpty());
      EXPECT_TRUE(faults.join('\n').contains(c.fault)) << faults.join('\n').toStdString();
    }
  }
}

// Every key the sources ask for has a translation in the compiled file, in the context it
// is asked in. A source text that is not plain ASCII is already the Chinese shown (the
// program shows a source text that has no translation as it stands); a key is ASCII.
TEST(TranslationFile, EveryKeyTheProgramAsksForIsTranslatedInItsContext) {
  QTranslator translator;
  ASSERT_TRUE(translator.load(QStringLiteral(KMV_QM_FILE)));
  const std::vector<Request> requests = ScanSources();
  // The scan still finds the ways the program asks (a scan that found nothing would pass).
  const auto asked = [&](const char* context, const char* key) {
    for (const Request& r : requests)
      if (r.context == QLatin1String(context) && r.key == QLatin1String(key)) return true;
    return false;
  };
  EXPECT_TRUE(asked("SendingForm", "COMMON_HINT"));                  // tr() in a member
  EXPECT_TRUE(asked("ClassRoomWindow", "CLASSROOM_LEAVE_ROOM_MSGTOAST"));  // Class::tr
  EXPECT_TRUE(asked("QObject", "CHAT_FORM_SHOW_TEXT_6"));            // tr() of a variable
  EXPECT_TRUE(asked("EvaluateFormEx", "EVALUATE_FORM_LB_EVA_TEXT_4"));  // QT_TR_NOOP
  EXPECT_TRUE(asked("ForgetPwdForm", "FORGETPWD_BTN_CONFIRM_0"));    // a helper with a context
  EXPECT_TRUE(asked("ScoreForm", "SCORE_FORM_LB_TITLE"));            // a file's key helper
  EXPECT_TRUE(asked("MainWindow", "MAIN_WINDOW_MSG_BOX_1"));         // another

  QSet<QString> contexts;
  for (const Request& r : requests)
    if (!r.context.isEmpty()) contexts.insert(r.context);
  const auto translatedSomewhere = [&](const QString& key) {
    for (const QString& context : contexts)
      if (!translator.translate(context.toUtf8().constData(), key.toUtf8().constData()).isEmpty())
        return true;
    return false;
  };
  QStringList missing;
  for (const Request& r : requests) {
    if (!IsAscii(r.key) || kUntranslated.contains(r.context + "/" + r.key)) continue;
    if (r.context.isEmpty()) {
      // A helper's own parameter names the context (the login pages' shared fields): the
      // key must be translated in one context at least.
      if (!translatedSomewhere(r.key)) missing << r.at + ": " + r.key + " in no context";
      continue;
    }
    const QString shown =
        translator.translate(r.context.toUtf8().constData(), r.key.toUtf8().constData());
    if (shown.isEmpty()) missing << r.at + ": " + r.context + " / " + r.key;
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

// Qt's own dialogs (the file dialogs the program opens) speak the interface's language
// through the system's Qt translation, which start-up loads beside the program's own.
TEST(QtTranslationTest, QtsOwnDialogTextsAreInChinese) {
  const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
  QTranslator qt;
  ASSERT_TRUE(qt.load(QStringLiteral("qtbase_zh_CN"), folder))
      << "no qtbase_zh_CN.qm in " << folder.toStdString()
      << ": Qt's own dialogs would show English (scripts/install-deps.sh installs "
         "qttranslations5-l10n)";
  const struct {
    const char* context;
    const char* source;
    const char* shown;
  } texts[] = {{"QFileDialog", "File &name:", "文件名"},
               {"QFileDialog", "Look in:", "查找范围"},
               {"QPlatformTheme", "Open", "打开"},
               {"QPlatformTheme", "Cancel", "取消"},
               {"QFileSystemModel", "Date Modified", "修改日期"}};
  for (const auto& t : texts)
    EXPECT_TRUE(qt.translate(t.context, t.source).contains(QString::fromUtf8(t.shown)))
        << t.context << " / " << t.source << " -> "
        << qt.translate(t.context, t.source).toStdString();
}

}  // namespace
