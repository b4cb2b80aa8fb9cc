/*
 * Shows the share-code popup and, beside it, the questions dialog on a dimmed overlay. Without a
 * path both stay open until closed. With one, a timer gives them 300 ms to paint, saves a picture
 * of each and ends the loop with 0 if both were written, else 1.
 */
#include "tools/gallery/gallery_class_course_popups.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "class_course/classcourse_about_form_ex.h"
#include "class_course/qr_code_form_ex.h"
#include "tools/gallery/gallery_compose.h"

int RunClassCoursePopupsGallery(const QString& screenshot) {
  auto* popup = new QRCodeFormEx(nullptr);
  popup->SetShareUrl("https://m.qingpingge.example/share/course?id=9301&courseId=880003");
  popup->move(40, 40);
  popup->show();
  // The dialog as the main window's overlay hosts it: centred on a dimmed page.
  auto* overlay = new QWidget;
  overlay->setObjectName(QStringLiteral("gallery_overlay"));
  overlay->setStyleSheet(QStringLiteral("QWidget#gallery_overlay{background:rgba(0,0,0,102);}"));
  overlay->resize(760, 480);
  auto* dialog = new ClasscourseAboutFormEx(overlay);
  dialog->move((overlay->width() - dialog->width()) / 2, (overlay->height() - dialog->height()) / 2);
  overlay->move(440, 40);
  overlay->show();
  if (screenshot.isEmpty()) return QApplication::exec();
  QTimer::singleShot(300, [popup, overlay, screenshot] {
    // The popup is translucent: drawn as a desktop shows it, over a page's grey.
    QImage share(popup->size() + QSize(40, 40), QImage::Format_ARGB32);
    share.fill(QColor(0xF5, 0xF5, 0xF5));
    {
      QPainter painter(&share);
      const QPoint at = popup->pos();
      // The window is drawn at its own position, so it moves to (20, 20) for the shot: the image
      // is 40 larger each way, which leaves an even margin of 20. It then returns to where it
      // stood.
      popup->move(20, 20);
      DrawWindowAsShown(painter, popup);
      popup->move(at);
    }
    bool ok = SaveShot(share, ShotPath(screenshot, "share_code"));
    // The save stands left of && so that it runs even when the first picture failed.
    ok = SaveWidgetOn(overlay, ShotPath(screenshot, "questions"), QColor(0xF5, 0xF5, 0xF5)) && ok;
    delete popup;
    delete overlay;
    QApplication::exit(ok ? 0 : 1);
  });
  return QApplication::exec();
}
