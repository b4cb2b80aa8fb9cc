#pragma once

#include <QString>

class QBoxLayout;
class QFrame;
class QLabel;
class QVBoxLayout;
class QProgressBar;
class QWidget;

// The homepage pages' pictures and style rules, compiled in; each page root applies the
// sheet so that its cards and rows inherit it.
void InitHomepageResources();
void ApplyHomepageStyleSheet(QWidget* widget);

// A white rounded card with the soft shadow of the homepage cards.
QFrame* NewHomepageCard(QWidget* parent);
// The card's title row (an orange bar and the title, 41 px high) and the 1 px line under
// it, appended to layout; returns the title label.
QLabel* AddCardTitle(QBoxLayout* layout, const QString& title);
// Fills `owner` with one card (minHeight > 0: at least that high) whose column starts with
// the card's title; returns the column, for what comes under the title. *card, when
// given, is the card.
QVBoxLayout* AddHomepageCard(QWidget* owner, const QString& title, int minHeight, int spacing,
                             QFrame** card = nullptr);
// A 80 x 16 px star bar of range 0 to 100 without text, drawn as stars by the sheet.
QProgressBar* NewStarBar(QWidget* parent, const char* objectName = "bar_stars");
// The star bar's value for a score of 0 to 5: score * 100 / 5, truncated toward zero.
int StarValue(double score);
// A label with an object name (and text).
QLabel* NewNamedLabel(QWidget* parent, const char* objectName, const QString& text = QString());
