#pragma once

#include <QVariant>

class QWidget;

// The homepage's main pages (7 homepage, 8 evaluations, 9 success cases): made with the
// main window, and given their entry work when the window switches to them.

// The page for formId, or null when formId is not one of them. Installs what the pages
// need of the main window (loading page, page switch).
QWidget* NewHomepagePage(int formId, QWidget* parent);
// Runs before the window refreshes the page it switched to: the homepage shows the
// signed-in teacher, the two lists the teacher in data when it holds one; the evaluation
// list, which is no refreshable page, reloads here.
void EnterHomepagePage(QWidget* page, int formId, const QVariant& data);
