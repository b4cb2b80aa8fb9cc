#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QWidget>

#include <memory>
#include <set>
#include <string>

#include "base/weak_callback.h"
#include "common/picture_decode_pool.h"

// Runs the picture download of one page. Held by the page's shared pointer; the
// fetcher gets a weak callback, so a download that ends after the page is gone does
// nothing. Otherwise the result reaches the page as a queued signal.
class PaintImageProxy : public QObject, public wcb::SupportWeakCallback<PaintImageProxy> {
  Q_OBJECT

 public:
  // How a download is started: url, folder (UTF-8, ending with "/"), file name and the
  // completion that receives the local path ("" on failure) on any thread. Tests
  // install their own; null restores the API client's file fetcher.
  using Fetch = std::function<void(const std::string& url, const std::string& folder,
                                   const std::string& file_name,
                                   std::function<void(std::string)> done)>;
  static void SetFetchForTesting(Fetch fetch);

  // Downloads the picture at url into folder as "pic_<ms since 1970>".
  void DownloadImage(const std::string& url, const std::string& folder);
  // Decodes the picture at path off the UI thread, fitted into `page` (after a reduced
  // copy is made of a large one in `folder`, see PaintImage::ShrinkLargeImage); the
  // result comes as SignalPictureDecoded with the path the picture now has ("" when it
  // was refused) and the fitted picture. A page shown goes before one about to be.
  PictureDecodeTicket DecodePicture(int generation, const std::wstring& path,
                                    const std::wstring& folder, const QSize& page,
                                    PictureUrgency urgency);

 signals:
  void SignalImageDownloaded(std::string url, std::string path);
  void SignalPictureDecoded(int generation, QString path, QImage picture);
};

// The picture of one courseware page (a PPT page, an uploaded picture or a blank
// whiteboard page) fitted into the page area, with an optional notice in the middle
// and a caption at the top right. A shown page whose picture file is missing but
// whose URL is known downloads it once (per page object) into its folder; pictures
// above 1920 x 1080 are replaced by a reduced JPEG copy. The picture is decoded off the
// UI thread at the size the page shows it; the page is composed when it arrives (until
// then it shows what it showed). A hidden page keeps no composed image, so that many
// pages can exist at once. UI thread only.
class PaintImage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLargeWidth = 1920;
  static constexpr int kLargeHeight = 1080;

  PaintImage(int width, int height, int context, bool draw_enabled, int margin_h, int margin_v,
             int page_index, bool student_side, QWidget* parent = nullptr);
  ~PaintImage() override;

  // Keeps the old folder when the new one does not exist.
  void SetFolder(const std::wstring& folder);
  // Only http and https URLs are kept; any other clears the URL.
  void SetUrl(const std::string& url);
  void SetKey(const std::string& key) { key_ = key; }
  void SetCentred(bool centred) { centred_ = centred; }
  void SetPaintEnabled(bool enabled) { paint_enabled_ = enabled; }
  void SetText(const std::wstring& text);
  void SetCaption(const std::wstring& caption);
  void LoadPicture(std::wstring path);
  virtual void ShowPage(bool shown);
  void Resize(int width, int height);
  QSize GetPageSize() const { return size_; }
  // A copy of the composed page (clears modified), or a null image when not ready.
  QImage TakePageImage();
  bool IsPageModified() const { return modified_; }

  std::wstring GetLocalPath() const { return local_path_; }
  std::string GetUrl() const { return url_; }
  std::string GetKey() const { return key_; }
  std::wstring GetFolder() const { return folder_; }
  std::wstring GetText() const { return text_; }
  std::wstring GetCaption() const { return caption_; }
  bool IsReady() const { return ready_; }
  bool IsShown() const { return shown_; }
  bool IsCentred() const { return centred_; }
  bool IsPaintEnabled() const { return paint_enabled_; }
  // Whether this page has started a download of url.
  bool HasRequested(const std::string& url) const { return requested_urls_.count(url) > 0; }

  // Reads the picture at path; above 1920 x 1080 (both) it is reduced to fit, saved as
  // folder + stem + "_new.jpeg" (quality 80) and both path and picture become the
  // copy's. True when reduced. A page without a folder writes the copy beside the file.
  bool ShrinkLargeImage(std::wstring& path, QImage& picture) const;
  static bool ShrinkLargeImage(const std::wstring& folder, std::wstring& path, QImage& picture);
  // Whether a decode of the page's picture is under way.
  bool IsDecoding() const { return decoding_ != 0; }

 public slots:
  void SlotImageDownloaded(std::string url, std::string path);
  void SlotPictureDecoded(int generation, QString path, QImage picture);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Draws the picture, the text and the caption onto the page image.
  void ComposePage(const QImage& picture);
  QImage NewPageImage() const;

  QSize size_;
  QImage page_image_;
  bool ready_ = false;
  std::wstring text_;
  std::wstring local_path_;
  std::string url_;
  std::wstring folder_;
  std::string key_;
  bool centred_ = false;
  bool shown_ = false;
  bool paint_enabled_ = true;
  bool modified_ = false;
  std::wstring caption_;
  std::set<std::string> requested_urls_;
  // The decode asked last (an older one's result is dropped) and whether it is pending.
  int generation_ = 0;
  int decoding_ = 0;
  PictureDecodeTicket decode_;
  // The page's file before the pending decode's, for a refusal to give back.
  std::wstring path_before_;
  // The picture as last fitted into the page, while the page is shown: text and caption
  // changes compose it again without a decode.
  QImage fitted_;
  std::wstring fitted_path_;
  QSize fitted_size_;
  std::shared_ptr<PaintImageProxy> proxy_;
};
