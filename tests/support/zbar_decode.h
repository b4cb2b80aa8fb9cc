#pragma once
// Reading a QR code back with an independent decoder (zbarimg), for the tests of the QR
// encoder and of the windows that show codes.
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <string>

#include "support/test_env.h"

namespace zbar_decode {

// True when zbarimg is on the PATH.
inline bool Available() { return !QStandardPaths::findExecutable("zbarimg").isEmpty(); }

// Draws `symbol` (one pixel per module, or already scaled: `scale` = 1) with a 4-module
// quiet zone at `scale` pixels per module on white and lets zbarimg read it back. Returns
// the decoded bytes, or an error text in angle brackets.
inline std::string Decode(const QImage& symbol, const QString& name, int scale = 4,
                          int quietPixels = 16) {
  QImage canvas(symbol.width() * scale + 2 * quietPixels,
                symbol.height() * scale + 2 * quietPixels, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    painter.drawImage(QRect(quietPixels, quietPixels, symbol.width() * scale,
                            symbol.height() * scale),
                      symbol);
  }
  const QString path = testenv::MakeTempDir("qr") + name + ".png";
  if (!canvas.save(path)) return "<cannot save>";
  QProcess zbar;
  zbar.start("zbarimg", {"--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", path});
  if (!zbar.waitForFinished(20000)) return "<zbarimg timed out>";
  if (zbar.exitCode() != 0) return "<zbarimg exit " + std::to_string(zbar.exitCode()) + ">";
  QByteArray out = zbar.readAllStandardOutput();
  if (out.endsWith('\n')) out.chop(1);
  return out.toStdString();
}

}  // namespace zbar_decode
