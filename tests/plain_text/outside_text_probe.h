#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace outsidetext {

// A text as a hostile peer, parent or service would write it, and what of it must show
// as written wherever a widget shows it.
struct HostileText {
  const char* name;
  QString text;
  QString literal;  // empty: the text only has to stay bounded
};

// A file that tells whether anything opened it (inotify, so the answer is exact and
// needs no waiting): what a resource named in outside text must never cause.
class OpenWatch {
 public:
  OpenWatch();
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  QString path() const { return path_; }
  // Whether the file was opened since the last call.
  bool TakeOpened();

 private:
  QTemporaryDir dir_;
  QString path_;
  int inotify_ = -1;
};

// `<img src='/dev/zero'>`, `<img src='/etc/passwd'>`, an image and a style sheet naming
// the watched file, `<b>`, `<a href>` and a line of 1 MB.
std::vector<HostileText> HostileTexts(const QString& watchedFile);

// What a reader sees of every label and tooltip below (and of) the widget: plain text as
// it stands, rich text laid out in a document that refuses (and records) every
// resource it asks for. Bold fragments and images and links that the markup made are
// reported.
struct Shown {
  QStringList texts;        // every label's and tooltip's shown text
  QStringList resources;    // every resource a rich text asked for
  bool richBold = false;    // a rich text holds a bold fragment
  bool richImageOrLink = false;
  int longestText = 0;      // the longest text a label or tooltip holds, markup included
};
Shown ReadShown(QWidget* widget);

// The shown text of one label text or tooltip, as above.
QString ShownOf(const QString& text, bool rich);

// Builds a widget and hands it the outside text in the fields the service fills.
struct WidgetCase {
  const char* name;
  std::function<QWidget*(const QString& text)> make;
  bool richByDesign = false;  // the page shows this text's inline emphasis
};
inline std::wstring W(const QString& text) { return text.toStdWString(); }
inline std::string U8(const QString& text) { return text.toStdString(); }
template <typename Form>
QWidget* Sized(Form* form) {
  form->resize(800, 200);
  return form;
}

// Feeds every hostile text to every widget: each shows the markup as written, asks for
// no resource, opens no file, holds a bounded text and is built in bounded processor
// time; a row that runs past its bound ends the test at once, naming the row.
void ExpectPlainAndBounded(const std::vector<WidgetCase>& widgets);

}  // namespace outsidetext
