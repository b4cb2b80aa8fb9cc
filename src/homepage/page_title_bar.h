#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QWidget;

// The 50 px title bar of the full evaluation and success-case pages, with the 1 px
// lines around it, appended to layout; returns the title label.
QLabel* AddPageTitleBar(QBoxLayout* layout, const QString& title);

// Makes `page` one of those full pages: 800 x 626, the title bar, and under it a scroll
// area (set in *scroll) whose content widget is returned, for the page's list.
QWidget* BuildHomepageListPage(QWidget* page, const QString& title, QScrollArea** scroll);
