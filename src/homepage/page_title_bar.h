#pragma once

#include <QString>

class QBoxLayout;
class QLabel;

// The 50 px title bar of the full evaluation and success-case pages, with the 1 px
// lines around it, appended to layout; returns the title label.
QLabel* AddPageTitleBar(QBoxLayout* layout, const QString& title);
