#include "common/money_text.h"

#include <cmath>

QString FenText(int64_t fen, bool plusForNonNegative) {
  // The magnitude in unsigned arithmetic, so that the most negative amount has one too.
  const uint64_t magnitude = fen < 0 ? 0 - static_cast<uint64_t>(fen) : static_cast<uint64_t>(fen);
  QString text = fen < 0 ? QStringLiteral("-") : plusForNonNegative ? QStringLiteral("+") : QString();
  text += QString::number(magnitude / 100);
  text += QLatin1Char('.');
  const unsigned cents = static_cast<unsigned>(magnitude % 100);
  text += QLatin1Char(static_cast<char>('0' + cents / 10));
  text += QLatin1Char(static_cast<char>('0' + cents % 10));
  return text;
}

QString YuanText(double yuan) {
  if (!std::isfinite(yuan)) return QStringLiteral("--");
  // 2^62 fen: far beyond any real amount, and where a double no longer tells fen apart.
  constexpr double kLargestFen = 4611686018427387904.0;
  const double fen = std::round(yuan * 100.0);
  if (std::fabs(fen) < kLargestFen) return FenText(static_cast<int64_t>(fen));
  return QString::number(yuan, 'f', 2);
}
