#pragma once

// The emoji of chat text: "[tag]" in a message body, a picture in a bubble. The list
// comes from "res/emoji.xml" beside the program (the program runs in its own folder),
// loaded once on first use; an unreadable file leaves the catalogue empty for the run.
// UI thread only.

#include <QHash>
#include <QString>

#include <climits>

#include <map>
#include <string>
#include <vector>

struct EmojiEntry {
  std::wstring tag;   // as written in text, brackets included
  std::wstring file;  // the picture's file name
  std::wstring path;  // "res/emoji/" + file, relative to the program folder
};

class EmojiCatalogue {
 public:
  static EmojiCatalogue* GetInstance();

  void Load();
  // Appends the entries of one file; nothing for an unreadable or broken file. Files
  // larger than kMaxFileBytes are refused whole.
  void LoadFile(const QString& path);
  std::vector<EmojiEntry> GetEmojiList() const { return entries_; }
  bool GetEmojiPath(const std::wstring& tag, std::wstring& path) const;
  std::wstring GetEmojiTag(const std::wstring& path) const;

  // Replaces every known "[tag]" of `text` by a picture: `<img src="path">` in `html` and
  // U+FFFC in `plain`; everything else is copied to both, with the markup characters of
  // `html` escaped so that peer text can never become markup. Returns the number of
  // pictures. Linear in the length of the text.
  //
  // Bounded: `plain` stops at `maxPlainUnits` UTF-16 units (a picture is one; a surrogate
  // pair is never split), and tags after the first `maxPictures` pictures stay text. The
  // rest of `text` is then not read; `cut` tells whether anything was left out.
  int ReplaceEmojiTags(const QString& text, QString& html, QString& plain,
                       int maxPlainUnits = INT_MAX, int maxPictures = INT_MAX,
                       bool* cut = nullptr) const;

  static constexpr qint64 kMaxFileBytes = 1 << 20;

  // Tests start from an empty catalogue; the program never unloads it.
  void ResetForTest();

 private:
  EmojiCatalogue() = default;
  struct Budget {
    int maxPlainUnits;
    int maxPictures;
    int pictures = 0;
    bool cut = false;
  };
  // False once the budget of plain units is used up.
  bool ConvertEmojiTag(const QStringRef& token, QString& html, QString& plain,
                       Budget& budget) const;

  std::vector<EmojiEntry> entries_;
  std::map<std::wstring, std::wstring> tagToPath_;
  std::map<std::wstring, std::wstring> pathToTag_;
  // Each tag's picture as the HTML a bubble shows, made once at loading: a message's
  // tags then cost one lookup each.
  QHash<QString, QString> tagHtml_;
  bool loaded_ = false;
};
