#pragma once

// Small helpers shared by the library pages and dialogs: the main window's overlay
// through the shell hooks, the manual editor's address and availability, and the
// pages' own style rules.

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <string>

// The main window, or null when none is open.
QWidget* ManualMainWindow();
// Hands widget to the main window's shadow overlay (which owns it from then on);
// false, widget untouched, when there is no main window.
bool ShowInManualShadowForm(QWidget* widget);
// Hides the overlay when there is a main window.
void HideManualShadowForm();
// Shows or hides the main window's loading page when there is a main window.
void ShowManualLoading(bool show);

// Whether the embedded browser could be started (setting "cef_initlized").
bool IsManualEditorAvailable();
// The web editor's page of a manual: WEB_HOST + "/accessory/courseware/?id=" + id +
// "#/go" for a Go manual or "#/" for a chess manual.
std::string ManualEditorUrl(int64_t id, bool go);

// Gives a top-level page or dialog of the library the library's style rules (on top
// of the application's style sheet).
void ApplyManualStyleSheet(QWidget* widget);
// Gives a choice box of the library's dialogs its list ("list_common", rows 50 px
// high) with these entries; the first is chosen.
void FillManualComboBox(class QComboBox* box, const QStringList& texts);
// Lays owner out as one card frame (style name `style`) that fills it; returns the
// card's column layout (spacing 0, margins 0) and the card through `card`.
class QVBoxLayout* MakeManualCard(QWidget* owner, const char* style, class QFrame** card = nullptr);
// A dialog button: fixed size, pointing-hand cursor, style name.
class QPushButton* MakeManualButton(const QString& text, const char* style, int width,
                                    int height, QWidget* parent);
// A row of two buttons centred with `gap` pixels between them.
class QHBoxLayout* MakeManualButtonRow(QPushButton* left, QPushButton* right, int gap);
// Sets a new object name and applies the style rules for it at once.
void SetStyleName(QWidget* widget, const char* name);
