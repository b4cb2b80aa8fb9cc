#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "base/weak_callback.h"

struct CoursewareItem;
class O2OToolbarFormEx;
namespace Ui {
class O2OCoursewareCenterForm;
}

// The right-hand part of the courseware panel: the whiteboard tool bar above one shown
// courseware page (its board canvas, resized to 620 x 465). It keeps the teacher's pen
// (colour, cursor picture, pen or eraser) and gives it to every page it shows and to the
// shown page whenever it changes. Every 2 s the shown page's thumbnail is refreshed when
// the page was modified, and SignalChangeThumbnail(type, page) tells the panel; the
// refresh is timed on task thread 0 but composes on the UI thread, where the page is
// drawn, so the two never meet. With a course id set, leaving a page saves a JPEG
// snapshot of it for the course-note queue. UI thread only.
class O2OCoursewareCenterFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit O2OCoursewareCenterFormEx(QWidget* parent = nullptr);
  ~O2OCoursewareCenterFormEx() override;

  // The page area: the parent of every page board.
  QWidget* GetPageContainer() const;
  // The pen colour for the shown page and the next ones; name and draw type stay.
  void SetPenColor(const QColor& colour);
  // The lesson's course id; 0 (the start) saves no snapshots.
  void SetCourseId(int64_t course_id) { course_id_ = course_id; }

  O2OToolbarFormEx* toolbar() const { return toolbar_; }
  CoursewareItem* shown_page() const { return shown_page_; }
  QColor pen_color() const { return pen_color_; }
  const std::string& pen_name() const { return pen_name_; }
  int draw_type() const { return draw_type_; }

  // One thumbnail refresh as the 2 s timer runs it (on the UI thread).
  void RefreshThumbnail();

 signals:
  void SignalChangeThumbnail(int type, int page);

 public slots:
  void SlotSwitchCoursewarePage(CoursewareItem* item);
  void SlotDrawOperateType(int type);

 private:
  void InitForm();
  void SavePageNote();
  void ApplyPen();

  std::unique_ptr<Ui::O2OCoursewareCenterForm> ui_;
  O2OToolbarFormEx* toolbar_ = nullptr;
  CoursewareItem* shown_page_ = nullptr;
  QColor pen_color_;
  std::string pen_name_ = "black";
  int draw_type_ = 0;
  nbase::WeakCallbackFlag thumbnail_timer_{this};
  int64_t course_id_ = 0;
};
