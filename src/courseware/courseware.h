#pragma once

#include <QCoreApplication>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "channel/draw_op_info.h"
#include "courseware/courseware_page_info.h"

class DrawBoard;
class QWidget;

// One page of a courseware list: its board canvas, the folder its snapshots go to and
// the thumbnail the panel's list shows (empty until the page is updated or refreshed).
struct CoursewareItem {
  DrawBoard* board = nullptr;
  std::wstring folder;
  QImage thumbnail;
  int thumbnail_read = 0;  // the latest read of the thumbnail asked (an older one is dropped)
};

// The pages of one courseware type of a lesson, by page number from 0 without gaps.
// Each page is a hidden 400 x 300 board under the given parent (the centre's page area);
// skipped numbers are filled with empty pages, and a number that exists updates its
// page. The teacher's strokes on any of the boards leave as lesson commands 1-3 (pen)
// and 43-45 (eraser) with the point as two floats. Pages are never removed; the boards
// are released with deleteLater when the model goes. UI thread only.
class Courseware : public nbase::SupportWeakCallback {
 public:
  // folder (ending in "/") is kept only when it exists now.
  Courseware(int type, std::wstring folder, QWidget* parent);
  ~Courseware() override;

  Courseware(const Courseware&) = delete;
  Courseware& operator=(const Courseware&) = delete;

  void AddPage(CoursewarePageInfo info);
  // Null for a number below 0 or not below the page count.
  CoursewareItem* GetPage(int page) const;
  std::wstring GetFolder() const { return folder_; }
  int type() const { return type_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Reads the page's thumbnail from the picture at path off the UI thread; when it arrives
  // (null for a picture the intake refuses) it becomes the page's, and the function set
  // with SetThumbnailRead is told the page.
  void ReadThumbnail(int page, const std::wstring& path);
  void SetThumbnailRead(std::function<void(int page)> read) { thumbnail_read_ = std::move(read); }
  // Thumbnail reads asked whose picture has not arrived.
  int PendingThumbnails() const { return pending_thumbnails_; }

  // The lesson command of one local drawing step.
  static int CommandCodeOf(int draw_op_kind);
  void SendDrawOperation(DrawOpInfo op);

 private:
  void UpdatePage(const CoursewarePageInfo& info);
  void AppendPage(const CoursewarePageInfo& info, bool filler);
  std::wstring GetEmptyTooltip() const;
  void Clear();

  int type_;
  std::wstring folder_;
  std::vector<CoursewareItem*> pages_;
  QWidget* parent_;
  // Thumbnails arrive on the UI thread, and not after the model is gone.
  nbase::WeakCallbackFlag thumbnail_flag_{QCoreApplication::instance()};
  std::function<void(int page)> thumbnail_read_;
  int pending_thumbnails_ = 0;
};
