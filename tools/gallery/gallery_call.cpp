/*
 * Shows an incoming call window, an outgoing trial call window and the missed-call notice with
 * sample students, without placing a call. The fake delegate and the head picture fetcher are
 * installed before the first window is made, so that whatever the windows ask for is answered
 * locally. Without a screenshot path the windows simply stay open under the event loop. With one,
 * a timer saves a picture of each and ends the application with 0 if all were written, otherwise
 * with 1.
 */
#include "tools/gallery/gallery_call.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

#include "call/call_header.h"
#include "call/call_window.h"
#include "call/fake_call_window_delegate.h"
#include "call/missed_call_form.h"
#include "tools/gallery/gallery_compose.h"
#include "ui/custom_head_form_ex.h"

namespace {

// A head picture as a student would upload it: a face on a coloured background.
QString DrawHead(const QString& folder, const QString& name, QColor background, QColor hair) {
  // The folder must end in a slash, because the file name is appended to it as it is. The gradient
  // covers the whole image, which replaces the undefined pixels of the new QImage.
  QImage image(300, 300, QImage::Format_ARGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, background.lighter(130));
  sky.setColorAt(1, background);
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3d, 0x5a, 0x80));  // shoulders
  p.drawEllipse(QRectF(50, 215, 200, 170));
  p.setBrush(QColor(0xf6, 0xd3, 0xb3));  // neck and face
  p.drawRect(QRectF(128, 180, 44, 50));
  p.drawEllipse(QRectF(88, 78, 124, 140));
  p.setBrush(hair);
  QPainterPath fringe;
  fringe.moveTo(84, 150);
  fringe.cubicTo(70, 40, 230, 40, 216, 150);
  fringe.cubicTo(200, 100, 140, 95, 84, 150);
  p.drawPath(fringe);
  p.setBrush(QColor(0x2b, 0x2b, 0x2b));  // eyes and smile
  p.drawEllipse(QPointF(128, 152), 7, 8);
  p.drawEllipse(QPointF(172, 152), 7, 8);
  p.setPen(QPen(QColor(0xc0, 0x5a, 0x4a), 4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. From 200
  // degrees over 140 to 340 the arc passes the bottom at 270, which makes a smile.
  p.drawArc(QRectF(130, 160, 40, 30), 200 * 16, 140 * 16);
  p.end();
  const QString path = folder + name + ".png";
  image.save(path);
  return path;
}

// Draws the window as a compositing desktop shows it, on a plain desktop colour.
bool Save(QWidget* window, const QString& path) {
  const int margin = 24;
  QImage shot(window->size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
  shot.fill(QColor(0xd5, 0xdb, 0xe3));
  QPainter painter(&shot);
  // Moves the window's desktop position to the margin corner: for a window at (500, 40) the shift
  // is (-476, -16), and its corner lands on (24, 24).
  painter.translate(QPoint(margin, margin) - window->pos());
  DrawWindowAsShown(painter, window);
  painter.end();
  return SaveShot(shot, path);
}

}  // namespace

int RunCallGallery(const QString& screenshot) {
  // No call manager: the windows talk to a recorder, and the head pictures are drawn here.
  SetCallWindowDelegateForTesting(std::make_unique<FakeCallWindowDelegate>());
  const QString folder = QDir::tempPath() + "/kmv_gallery_call/";
  QDir().mkpath(folder);
  const QString heads[] = {
      DrawHead(folder, "head_7001", QColor(0x8e, 0xc5, 0xfc), QColor(0x2e, 0x22, 0x1c)),
      DrawHead(folder, "head_7002", QColor(0xf7, 0xb7, 0xa3), QColor(0x4a, 0x2c, 0x1d))};
  // The completion runs before the fetch returns, so a head is there at once. An address without
  // "7002" gets the first picture. The lambda holds its own copy of the paths.
  CustomHeadFormEx::SetFetchFunction([heads](const std::string& url, const std::string&,
                                             std::function<void(std::string)> completion, bool) {
    completion((url.find("7002") != std::string::npos ? heads[1] : heads[0]).toStdString());
    return 1;
  });

  CallWindowInfo incoming;
  incoming.isCaller = false;
  incoming.peerName = "王梓涵";
  incoming.peerHeadUrl = "https://img.example/head/7001.png";
  incoming.peerId = 7001;
  auto* incomingWindow = new CallWindow(incoming);
  incomingWindow->InitWindow();
  incomingWindow->move(40, 40);
  incomingWindow->show();

  CallWindowInfo outgoing;
  outgoing.isCaller = true;
  outgoing.peerName = "李沐阳";
  outgoing.peerHeadUrl = "https://img.example/head/7002.png";
  outgoing.peerId = 7002;
  outgoing.isAudition = true;
  outgoing.trialBalance = 25;
  auto* outgoingWindow = new CallWindow(outgoing);
  outgoingWindow->InitWindow();
  outgoingWindow->move(500, 40);
  outgoingWindow->show();
  // A few seconds into the call.
  for (int i = 0; i < 4; ++i) outgoingWindow->GetHeader()->SlotRefreshTime();

  // Two missed calls are reported, the older first: 540000 ms and then 120000 ms before now.
  PeerCallBasicInfo first;
  first.peer_accid = "stu_7003";
  first.peer_uid = 7003;
  first.peer_name = "陈一诺";
  ShowMissedCallsForm(first, QDateTime::currentMSecsSinceEpoch() - 9 * 60 * 1000);
  PeerCallBasicInfo second;
  second.peer_accid = "stu_7001";
  second.peer_uid = 7001;
  second.peer_name = "王梓涵";
  ShowMissedCallsForm(second, QDateTime::currentMSecsSinceEpoch() - 2 * 60 * 1000);

  if (screenshot.isEmpty()) return QApplication::exec();
  QTimer::singleShot(2000, [=] {
    MissedCallsFormEx* missed = GetMissedCallsForm();
    // The single & is deliberate: unlike &&, it still saves the other windows after one has
    // failed. The && inside keeps a null notice from being saved and counts it as a failure.
    const bool ok = Save(incomingWindow, ShotPath(screenshot, "incoming")) &
                    Save(outgoingWindow, ShotPath(screenshot, "outgoing")) &
                    (missed && Save(missed, ShotPath(screenshot, "missed")));
    QApplication::exit(ok ? 0 : 1);
  });
  return QApplication::exec();
}
