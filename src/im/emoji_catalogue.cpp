/*
 * Loads the emoji table from an XML resource and rewrites bracketed tags in message text as
 * pictures. Loading fills lookups in both directions between tag and picture path, plus ready-made
 * HTML for each tag. ReplaceEmojiTags walks the text from bracket to bracket and hands each closed
 * token to ConvertEmojiTag. HTML and plain text grow side by side through AppendBoth, so both end
 * at the same place when the limit is reached. A Budget carries the limits and the picture count
 * between the two methods.
 */
#include "im/emoji_catalogue.h"

#include <QDomDocument>
#include <QFile>

#include <algorithm>

namespace {

// The character Qt's text documents hold in place of an inline picture, so each picture counts as
// one unit of plain text.
constexpr QChar kObjectReplacement(0xFFFC);

// Text of a message as HTML: markup characters escaped, line feeds kept as breaks.
// Runs without markup characters are copied whole.
void AppendEscaped(const QStringRef& text, QString& html) {
  const QChar* const data = text.unicode();
  const int size = text.size();
  // Start of the characters not copied yet. For "a<b" the run "a" is copied at i = 1, the entity
  // follows, run becomes 2, and the tail "b" is added after the loop.
  int run = 0;
  for (int i = 0; i < size; ++i) {
    const char16_t c = data[i].unicode();
    if (c != '<' && c != '>' && c != '&' && c != '"' && c != '\n') continue;
    if (i > run) html.append(data + run, i - run);
    switch (c) {
      case '<': html += QLatin1String("&lt;"); break;
      case '>': html += QLatin1String("&gt;"); break;
      case '&': html += QLatin1String("&amp;"); break;
      case '"': html += QLatin1String("&quot;"); break;
      default: html += QLatin1String("<br />"); break;
    }
    run = i + 1;
  }
  if (size > run) html.append(data + run, size - run);
}

QString PictureHtml(const std::wstring& path) {
  QString html = QStringLiteral("<img src=\"");
  const QString text = QString::fromStdWString(path);
  // Escaped because a quote in the file name would otherwise end the src attribute early.
  AppendEscaped(text.midRef(0), html);
  html += QLatin1String("\">");
  return html;
}

// Appends `text` to both while `plain` has room below `maxPlain`; false when the text had
// to be cut (the last unit kept is never the first half of a surrogate pair).
bool AppendBoth(const QStringRef& text, QString& html, QString& plain, int maxPlain) {
  const int room = maxPlain - plain.size();
  if (text.size() <= room) {
    AppendEscaped(text, html);
    plain += text;
    return true;
  }
  // With a limit of 10 and 8 units used, a text of 5 keeps 2, or 1 if the second is a high
  // surrogate. Room can be negative when the limit is, hence the lower bound of 0.
  int keep = std::max(room, 0);
  if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
  AppendEscaped(text.left(keep), html);
  plain += text.left(keep);
  return false;
}

}  // namespace

EmojiCatalogue* EmojiCatalogue::GetInstance() {
  static EmojiCatalogue* instance = [] {
    auto* catalogue = new EmojiCatalogue;
    catalogue->Load();
    return catalogue;
  }();
  return instance;
}

void EmojiCatalogue::Load() {
  if (loaded_) return;
  LoadFile(QStringLiteral("res/emoji.xml"));
  // Set whether or not the file could be read, so a missing or broken file leaves the catalogue
  // empty and is not tried again.
  loaded_ = true;
}

void EmojiCatalogue::LoadFile(const QString& path) {
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return;
  QDomDocument doc;
  if (!doc.setContent(file.read(kMaxFileBytes + 1), false)) return;
  // The entries are the children of the root's first child element. Without such an element the
  // list is empty and the loop does nothing.
  const QDomNodeList nodes = doc.documentElement().firstChildElement().childNodes();
  for (int i = 0; i < nodes.count(); ++i) {
    const QDomElement element = nodes.at(i).toElement();  // null for a non-element
    EmojiEntry entry;
    entry.file = element.attribute(QStringLiteral("File")).toStdWString();
    entry.tag = element.attribute(QStringLiteral("Tag")).toStdWString();
    entry.path = L"res/emoji/" + entry.file;
    entries_.push_back(entry);
    // If a tag occurs twice, the lookups keep the later picture, while entries_ keeps both.
    tagToPath_[entry.tag] = entry.path;
    pathToTag_[entry.path] = entry.tag;
    tagHtml_.insert(QString::fromStdWString(entry.tag), PictureHtml(entry.path));
  }
}

bool EmojiCatalogue::GetEmojiPath(const std::wstring& tag, std::wstring& path) const {
  const auto found = tagToPath_.find(tag);
  if (found == tagToPath_.end()) return false;
  path = found->second;
  return true;
}

std::wstring EmojiCatalogue::GetEmojiTag(const std::wstring& path) const {
  const auto found = pathToTag_.find(path);
  return found == pathToTag_.end() ? std::wstring() : found->second;
}

void EmojiCatalogue::ResetForTest() {
  entries_.clear();
  tagToPath_.clear();
  pathToTag_.clear();
  tagHtml_.clear();
  // Marked as loaded so that Load() does not bring the program's own table into a test.
  loaded_ = true;
}

int EmojiCatalogue::ReplaceEmojiTags(const QString& text, QString& html, QString& plain,
                                     int maxPlainUnits, int maxPictures, bool* cut) const {
  html.clear();
  plain.clear();
  const int size = text.size();
  html.reserve(size + size / 2);
  plain.reserve(std::min(size, std::max(maxPlainUnits, 0)));
  Budget budget{maxPlainUnits, maxPictures};
  int pos = 0;
  while (pos < size) {
    const int open = text.indexOf(QLatin1Char('['), pos);
    if (open < 0) {
      budget.cut = !AppendBoth(text.midRef(pos), html, plain, budget.maxPlainUnits);
      break;
    }
    if (!AppendBoth(text.midRef(pos, open - pos), html, plain, budget.maxPlainUnits)) {
      budget.cut = true;
      break;
    }
    const int close = text.indexOf(QLatin1Char(']'), open);
    // A bracket that is not closed cannot start a tag, so the rest of the text is added as it
    // stands.
    if (close < 0) {
      budget.cut = !AppendBoth(text.midRef(open), html, plain, budget.maxPlainUnits);
      break;
    }
    if (!ConvertEmojiTag(text.midRef(open, close - open + 1), html, plain, budget)) {
      budget.cut = true;
      break;
    }
    pos = close + 1;
  }
  if (cut) *cut = budget.cut;
  return budget.pictures;
}

bool EmojiCatalogue::ConvertEmojiTag(const QStringRef& token, QString& html, QString& plain,
                                     Budget& budget) const {
  // "[a[b]": "[a" is text and "[b]" the tag.
  const int last_open = token.lastIndexOf(QLatin1Char('['));
  if (!AppendBoth(token.left(last_open), html, plain, budget.maxPlainUnits)) return false;
  const QStringRef tag = token.mid(last_open);
  // Once the pictures are used up, tags stay as text and the scan goes on. When the plain text is
  // full, AppendBoth returns false and the caller stops.
  if (budget.pictures >= budget.maxPictures || plain.size() >= budget.maxPlainUnits)
    return AppendBoth(tag, html, plain, budget.maxPlainUnits);
  const auto picture = tagHtml_.constFind(tag.toString());
  if (picture != tagHtml_.constEnd()) {
    html += *picture;
    plain += kObjectReplacement;
    ++budget.pictures;
    return true;
  }
  return AppendBoth(tag, html, plain, budget.maxPlainUnits);
}
