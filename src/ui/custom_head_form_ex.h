#pragma once

#include <QColor>
#include <QImage>
#include <QMetaType>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "base/weak_callback.h"

class QLabel;
class QPushButton;

// Receives the local file of a fetched head image ("" when the download failed).
using LocalPortraitCb = std::function<void(std::wstring)>;
Q_DECLARE_METATYPE(LocalPortraitCb)

// Registers the records this library sends through queued signals. Run once on the
// UI thread at start-up, after the shared records are registered.
void RegisterUiMetaTypes();

// A person's head picture: the head image cut by a mask, with an optional overlay,
// border ring and unread badge, composed lazily into a child label. It can fetch
// the head image from a URL into the program's files folder; a fetch that
// completes after the widget is gone is dropped. A click emits SignalHeadIsClicked.
class CustomHeadFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // How the picture file is obtained: (url, folder, completion on any thread with
  // the local path or "", whether the file must be a complete picture). Returns
  // the fetch's request id, or -1 when nothing was started.
  using FetchFunction = std::function<int(const std::string& url, const std::string& folder,
                                          std::function<void(std::string)> completion,
                                          bool image)>;

  static const wchar_t kDefaultTeacherHead[];
  static const wchar_t kDefaultStudentHead[];

  CustomHeadFormEx(int width, int height, bool is_teacher, QWidget* parent = nullptr);

  void SetHeadImagePath(const std::wstring& path);
  void SetMaskImage(const std::wstring& path);
  void SetOverlayImage(const std::wstring& path);
  void SetBorder(int width, const QColor& color);
  void SetUnreadCount(int count);
  // The badge picture lies behind the head, which moves to (left, top) inside it.
  void SetBadgeImage(const std::wstring& path, int left, int top, int right, int bottom);
  // Shows the picture at the URL (its 300 px wide variant), using a file fetched
  // before when it is a whole picture. A peer's file refused as a picture leaves the
  // head as it was (the default avatar until one is shown).
  void SetHeadImageUrl(const std::string& url);
  // The same, using a file fetched before only when it is a complete picture, and
  // telling `callback` the local file ("" on failure).
  void LoadHeadImage(const std::string& url, LocalPortraitCb callback);

  // Replaces the download service (tests); an empty function restores the API
  // client's file fetcher.
  static void SetFetchFunction(FetchFunction fetch);
  // The folder fetched head images are kept in (UTF-8, ending with "/").
  static std::string HeadImageFolder();

  const std::wstring& head_path() const { return head_path_; }
  // The count its badge shows (none at 0).
  int unread_count() const { return unread_count_; }
  QLabel* head_label() const { return head_label_; }
  QLabel* badge_label() const { return badge_label_; }
  QPushButton* click_button() const { return click_button_; }

 signals:
  void SignalHeadIsClicked();
  void SignalSetHeadImage(std::string path, LocalPortraitCb callback);

 public slots:
  void SlotSetHeadImage(std::string path, LocalPortraitCb callback);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class DecodedHeads;
  // A completion for a fetched file (callable on any thread, with the path or ""): the
  // picture is decoded at this head's size on a task thread, then SlotSetHeadImage shows
  // it and tells `callback`. Does nothing once the widget is gone.
  std::function<void(std::string)> DecodeThenShow(LocalPortraitCb callback);
  // The pixels of the head's shorter side on its screen.
  int PictureSide() const;
  // The head picture at this head's size in pixels, or null when the file is no picture.
  QImage HeadPicture(const std::wstring& path) const;
  void Compose();

  QLabel* head_label_ = nullptr;
  QLabel* badge_label_ = nullptr;
  QPushButton* click_button_ = nullptr;
  std::wstring head_path_;
  std::wstring overlay_path_;
  std::wstring badge_path_;
  std::wstring mask_path_;
  int head_width_ = 0;
  int head_height_ = 0;
  bool dirty_ = true;
  int badge_left_ = 0;
  int badge_top_ = 0;
  int border_width_ = 0;
  QColor border_color_;
  int unread_count_ = 0;
  bool is_teacher_ = false;
  // The picture decoded off the UI thread for the file shown, composed without decoding.
  std::wstring shown_path_;
  QImage shown_picture_;
  std::shared_ptr<DecodedHeads> decoded_;
};
