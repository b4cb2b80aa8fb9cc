#pragma once

#include <QByteArray>
#include <QLocale>

#include <cstdlib>

namespace ui {

// Set before the QApplication is made. What Qt's own widgets show of dates, sizes and
// numbers follows the program's language, Chinese: those that read the default locale
// and those that read the system's (Qt's file dialogs list their files' sizes and dates
// in the system locale, "279 bytes" under a C locale). The C library keeps the user's
// locale, whose character set names the files, and so does every process the program
// starts: the environment names Chinese only while Qt reads its system locale, which it
// does once. printf-style numbers stay C's (LC_NUMERIC, set after the application).
inline void UseProgramLocale() {
  const bool had = qEnvironmentVariableIsSet("LC_ALL");
  const QByteArray all = qgetenv("LC_ALL");
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  (void)QLocale::system();
  if (had)
    setenv("LC_ALL", all.constData(), 1);
  else
    unsetenv("LC_ALL");
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

}  // namespace ui
