/*
 * Builds two courseware panels side by side, one with picture pages and one with whiteboards, and
 * draws on both. The problem pictures are painted into a temporary folder first and then added as
 * pages. Teacher strokes go through the board's mouse steps in pixels, while student strokes are
 * handed over as ready-made operations in fractions of the board. With a path, the whole backdrop
 * is saved after 2.5 s as one picture and the result becomes the exit code.
 */
#include "tools/gallery/gallery_courseware.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <list>

#include "courseware/o2o_courseware_center_form_ex.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/whiteboard/draw_board.h"

namespace {

// A photographed Go problem, as a teacher would upload it.
QString WriteProblemPicture(const QString& folder, const QString& name, int first_stone) {
  // Paints a grid of 11 by 11 lines with stones and a question, and returns the file's path.
  // Stones before `first_stone` are left out, so 0 draws all ten and 3 draws seven.
  QImage picture(900, 640, QImage::Format_RGB32);
  picture.fill(QColor(238, 206, 140));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // The grid runs from 60 to 60 + 10 * 52 = 580, which leaves the text its place from x = 630.
  const int cell = 52, left = 60, top = 60;
  p.setPen(QPen(QColor(60, 40, 20), 2));
  for (int i = 0; i < 11; ++i) {
    p.drawLine(left, top + i * cell, left + 10 * cell, top + i * cell);
    p.drawLine(left + i * cell, top, left + i * cell, top + 10 * cell);
  }
  // Each entry is column, row and colour, where 1 is white and 0 black. The stone {4, 2, 1} has
  // its centre at (60 + 4 * 52, 60 + 2 * 52) = (268, 164).
  const int stones[][3] = {{2, 2, 0}, {3, 2, 1}, {3, 3, 0}, {4, 2, 1}, {2, 4, 0},
                           {4, 3, 1}, {5, 4, 0}, {4, 5, 1}, {3, 5, 0}, {6, 3, 1}};
  for (int i = first_stone; i < 10; ++i) {
    p.setBrush(stones[i][2] ? Qt::white : Qt::black);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawEllipse(QPoint(left + stones[i][0] * cell, top + stones[i][1] * cell), 23, 23);
  }
  p.setPen(QColor(60, 40, 20));
  QFont font(QStringLiteral("Microsoft YaHei"), 22);
  p.setFont(font);
  p.drawText(QRect(630, 80, 260, 200), Qt::AlignLeft, QStringLiteral("黑先\n如何吃掉白子？"));
  p.end();
  // The two are joined as they are, so the folder has to end with a slash.
  const QString path = folder + name;
  picture.save(path);
  return path;
}

// Turns points into pen operations: the first begins the stroke, the last ends it and those
// between move it. Six points give one begin, four moves and one end. A single point gives a begin
// with no end, and an empty list gives nothing.
std::list<DrawOpInfo> Stroke(std::initializer_list<QPointF> points) {
  std::list<DrawOpInfo> ops;
  int i = 0;
  const int last = static_cast<int>(points.size()) - 1;
  for (const QPointF& point : points) {
    DrawOpInfo op;
    op.kind = i == 0 ? kDrawPenBegin : (i == last ? kDrawPenEnd : kDrawPenMove);
    op.x = point.x();
    op.y = point.y();
    ops.push_back(op);
    ++i;
  }
  return ops;
}

// A local stroke through the board's own mouse steps (as the teacher draws).
void Draw(DrawBoard* board, std::initializer_list<QPoint> points) {
  // Needs at least one point, since the first and last are read unchecked. The release repeats the
  // last point, where the pen already is.
  auto it = points.begin();
  board->MousePress(it->x(), it->y());
  for (++it; it != points.end(); ++it) board->MouseMove(it->x(), it->y());
  board->MouseRelease((points.end() - 1)->x(), (points.end() - 1)->y());
}

O2OCoursewareFormEx* NewPanel(QWidget* parent, const QString& folder, QPoint at) {
  QDir().mkpath(folder);
  auto* panel = new O2OCoursewareFormEx(folder.toStdWString(), 0, parent);
  // At 840 wide, the panel placed at x = 10 ends at 850 and the one at 870 ends at 1710, inside
  // the backdrop's 1720.
  panel->setFixedSize(840, 530);
  panel->move(at);
  return panel;
}

}  // namespace

int RunCoursewareGallery(const QString& screenshot) {
  auto* backdrop = new QWidget;
  // A palette, not a style sheet: a sheet's background would reach every page layer.
  QPalette palette = backdrop->palette();
  palette.setColor(QPalette::Window, QColor(0xfd, 0xf7, 0xec));
  backdrop->setPalette(palette);
  backdrop->setAutoFillBackground(true);
  backdrop->setGeometry(0, 0, 1720, 620);
  auto* caption = new QLabel(QStringLiteral("课件：图片页与白板页"), backdrop);
  caption->setStyleSheet(QStringLiteral("color:#7a5a2e;font-size:18px;font-weight:bold;"));
  caption->move(24, 16);

  const QString root = QDir::tempPath() + QStringLiteral("/kmv_gallery_courseware/");
  // Pages left from an earlier run are removed before the panels are given their folders.
  QDir(root).removeRecursively();

  // Pictures: two uploaded problems, the second shown with the teacher's marks on it.
  O2OCoursewareFormEx* pictures = NewPanel(backdrop, root + QStringLiteral("a/"), {10, 60});
  const QString pic_folder = root + QStringLiteral("a/picture/");
  for (int page = 0; page < 2; ++page) {
    CoursewarePageInfo info;
    info.page_index = page;
    info.local_path =
        WriteProblemPicture(pic_folder, QStringLiteral("problem_%1.png").arg(page), page * 3)
            .toStdWString();
    // A name under .invalid never resolves, so the picture has to come from the local path.
    info.url = "https://example.invalid/kalmorvend_pc_rts_photo_s_page" + std::to_string(page);
    info.from_student = page == 1;
    info.upload_label = true;
    pictures->AddPicturePage(info);
  }
  pictures->SelectCoursewareType(kCoursewarePicture);
  // Page indexes start at 0, so this is the second picture. The same index fetches the board
  // below, which puts the marks on the page that is shown.
  pictures->SelectPage(kCoursewarePicture, 1, false);
  DrawBoard* picture_board = pictures->GetCourseware(kCoursewarePicture)->GetPage(1)->board;
  // The last point equals the first, so the stroke closes into a ring.
  Draw(picture_board, {{262, 230},
                       {290, 214},
                       {318, 224},
                       {332, 250},
                       {320, 276},
                       {290, 284},
                       {264, 268},
                       {262, 230}});

  // Whiteboard: the teacher's red and blue strokes beside the student's.
  O2OCoursewareFormEx* board = NewPanel(backdrop, root + QStringLiteral("b/"), {870, 60});
  board->SlotOnAddWhiteBoard();
  board->SlotOnAddWhiteBoard();
  board->SelectPage(kCoursewareWhiteboard, 1, false);
  DrawBoard* wb = board->GetCourseware(kCoursewareWhiteboard)->GetPage(1)->board;
  Draw(wb, {{60, 80}, {120, 60}, {200, 70}, {260, 110}, {300, 170}});
  // Changed between the two strokes so that the second differs from the first, and set back to 1
  // once all strokes are done.
  board->center()->SlotDrawOperateType(2);
  Draw(wb, {{80, 300}, {160, 260}, {240, 300}, {320, 260}, {400, 300}});
  // The points are fractions from 0 to 1, not pixels. With x from 0.55 up, the student's strokes
  // stay right of the teacher's, which end at pixel 400 on a panel 840 wide.
  wb->ExecuteStuDrawCommand(
      Stroke({{0.55, 0.25}, {0.62, 0.18}, {0.72, 0.2}, {0.78, 0.32}, {0.7, 0.42}, {0.6, 0.4}}),
      true);
  wb->ExecuteStuDrawCommand(Stroke({{0.58, 0.7}, {0.68, 0.62}, {0.8, 0.66}, {0.9, 0.58}}), true);
  board->center()->SlotDrawOperateType(1);

  backdrop->show();
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(2500, [screenshot, backdrop, pictures, board] {
      // The thumbnails follow the drawn pages every 2 s on the task threads, which this
      // gallery does not run: one refresh by hand.
      pictures->center()->RefreshThumbnail();
      board->center()->RefreshThumbnail();
      const bool ok = backdrop->grab().toImage().save(screenshot);
      std::fprintf(stderr, ok ? "saved %s\n" : "could not save %s\n", qPrintable(screenshot));
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return QApplication::exec();
}
