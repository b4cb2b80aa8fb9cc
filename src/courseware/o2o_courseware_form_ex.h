#pragma once

#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/weak_callback.h"
#include "channel/draw_op_info.h"
#include "courseware/courseware.h"
#include "courseware/courseware_page_info.h"
#include "courseware/student_picture_fetches.h"

class QListWidget;
class QListWidgetItem;
class O2OCoursewareCenterFormEx;
namespace Ui {
class O2OCoursewareForm;
}

// The courseware panel of a lesson: on the left three lists of page thumbnails (PPT,
// whiteboard, pictures) with their add buttons, on the right the courseware centre with
// the selected page. One page model per courseware type; the lists follow the models.
// Every page the teacher selects is announced to the student (command 14, 5 or 11 with
// the page number) and becomes the student's page, to which the student's strokes go.
//
// Pictures: the teacher picks a file, cuts it out in the image clip window and uploads it
// to the storage service; the URL goes to the student as command 6 before its page
// change 11. A student's picture arrives as a URL, becomes a page and (one-to-one) is
// downloaded into the lesson's picture folder. Page numbers from the peer are bounded
// (at most 10 past the last page, and at most kMaxPeerPages pages of a type made by the
// peer in all), only http and https URLs are taken, and every upload
// reserves its page number when it starts, so two uploads never share one.
//
// mode 0: one-to-one lesson; 1: classroom. UI thread only; asynchronous results come
// back through weak callbacks and are dropped once the panel is gone.
class O2OCoursewareFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // folder: the lesson's courseware folder, existing, ending in "/".
  O2OCoursewareFormEx(std::wstring folder, int mode, QWidget* parent = nullptr);
  ~O2OCoursewareFormEx() override;

  // ---- called by the lesson windows ----
  void SelectCoursewareType(int type);
  void SetPeerPage(int type, int page);
  void ExecuteStuDrawCommand(std::list<DrawOpInfo> ops);
  void ShowTeaPage(int type, int page);
  void ExecuteTeaDrawCommand(std::list<DrawOpInfo> ops);
  void SetDrawOperateType(int type);
  void AddStuUploadImage(std::string url);
  void AddStuUploadImageInRoom(std::string url);

  // ---- pages ----
  void SelectPage(int type, int page, bool send);
  void ShowPage(int type, int page, bool send);
  void SendPageChange(int type, int page);
  int CurrentPageIndex(int type) const;
  void AddPptPage(CoursewarePageInfo info);
  void AddPicturePage(CoursewarePageInfo info);
  void AddWhiteboardPage(CoursewarePageInfo info);

  // ---- pictures ----
  // The number after the first "_page" of a picture's URL or key (0 without one).
  static int ParsePageNumber(const std::string& url);
  // A student's picture: "rts_photo_p" after the first character.
  static bool IsStudentPicture(const std::string& url);
  // The storage key of the teacher's picture for page `page` at `ms` since 1970.
  static std::wstring UploadKey(int page, int64_t ms);
  void OnImageClipped(std::wstring path);

  // ---- views for the lesson windows and tests ----
  O2OCoursewareCenterFormEx* center() const { return center_; }
  Courseware* GetCourseware(int type) const;
  QListWidget* ListOf(int type) const;
  QListWidgetItem* ItemOf(int type, int page) const;
  int picture_counter() const { return picture_counter_; }
  size_t unfinished_student_pictures() const { return student_fetches_->Unfinished(); }
  int peer_page_type() const { return stu_page_type_; }
  int peer_page() const { return stu_page_; }
  int mode() const { return mode_; }
  Ui::O2OCoursewareForm* form() const { return ui_.get(); }

  // Pages the peer may name beyond the last one; farther numbers are refused.
  static constexpr int kMaxPagesAhead = 10;
  // Pages of one type the peer's messages may create (gaps filled included); each costs
  // a board and a list item, so a peer naming ever higher pages is refused past this.
  static constexpr int kMaxPeerPages = 200;
  int peer_created_pages(int type) const;

 signals:
  void SignalAddImage(std::string url, std::wstring local_path);
  void SignalUploadImageProgress(double percent);
  void SignalSwitchCoursewarePage(CoursewareItem* item);
  void SignalUpdateImage(std::string url, std::wstring local_path);

 public slots:
  void SlotOnAddPPT();
  void SlotOnAddPic();
  void SlotOnAddWhiteBoard();
  void SlotAddImageWhiteboard(std::string url, std::wstring local_path);
  void SlotUploadImageProgress(double percent);
  void SlotWhiteBoardThumbnailItemClick(QListWidgetItem* item);
  void SlotPictureThumbnailItemClick(QListWidgetItem* item);
  void SlotKeJianThumbnailItemClick(QListWidgetItem* item);
  void SlotChangeThumbnail(int type, int page);
  void SlotUpdateImage(std::string url, std::wstring local_path);

 private:
  void InitPages(int type);
  void AddPage(int type, CoursewarePageInfo info);
  void AppendItem(int type, int page, const QImage& thumbnail, const std::string& text);
  std::map<int, QListWidgetItem*>* ItemsOf(int type);
  const std::map<int, QListWidgetItem*>* ItemsOf(int type) const;
  void ApplyStyle();
  // A peer's page number that is within reach of the list and of the pages the peer may
  // still create.
  bool IsPageInReach(int type, int page) const;
  // The pages naming `page` creates at the end of the list (0 when it exists).
  int64_t PagesToCreate(int type, int page) const;
  // Counts the pages the peer's page number is about to create.
  void CountPeerPages(int type, int page);
  int ReservePicturePage();
  void ReleasePicturePage(int page);
  void UploadImage(int page, std::wstring path);
  void DownloadStudentImage(const std::string& url, const std::wstring& folder);

  std::unique_ptr<Ui::O2OCoursewareForm> ui_;
  O2OCoursewareCenterFormEx* center_ = nullptr;
  std::map<int, QListWidgetItem*> wb_items_;
  std::map<int, QListWidgetItem*> pic_items_;
  std::map<int, QListWidgetItem*> ppt_items_;
  std::map<int, std::unique_ptr<Courseware>> coursewares_;
  // New whiteboard pages whose thumbnail read has not arrived.
  std::set<int> new_whiteboard_reads_;
  int stu_page_type_ = 0;
  int stu_page_ = 0;
  int tea_page_type_ = 0;
  int tea_page_ = 0;
  int picture_counter_ = 0;
  // One past the highest page number an upload in flight holds.
  int next_free_picture_page_ = 0;
  int mode_;
  std::wstring folder_;
  // Pages created by the peer's messages, by type.
  std::map<int, int64_t> peer_pages_;
  bool peer_page_refusal_logged_ = false;
  // The student's pictures still on their way; stopped when the panel (the lesson) goes.
  std::shared_ptr<StudentPictureFetches> student_fetches_;
};
