#pragma once

// What the student row of the list and the detail card of the popup share: the texts
// they show of a student and the actions on that student (call, chat, remark).

#include <QString>

#include <functional>

#include "base/weak_callback.h"
#include "common/peer_info.h"

class QWidget;

// The remark name, else the name, else "--".
QString StudentDisplayName(const PeerInfo& peer);
// Age group and region: "<age group>/<province>", the age group from the content items
// (type 42; "0-3岁" when unknown), "--" for an empty province.
QString StudentAgeRegionText(const PeerInfo& peer);
// The text of a content item of `type`, empty when it is not cached.
QString ContentItemText(int type, int id);

// Hands the student's call to the call manager: an audition lesson when `audition`.
void StartStudentCall(const PeerInfo& peer, bool audition);
// With trial minutes left, asks through the audition tip over the main window which lesson
// to start; `choose` (a weak closure of the asking widget) gets the answer. Without trial
// minutes, `choose` gets false at once.
void ChooseLessonKind(const PeerInfo& peer, const std::function<void(bool)>& choose);
// Tells the service the chat starts and switches the main window to the student's chat.
void OpenStudentChat(const PeerInfo& peer);
// The remark dialog for the student in the main window's overlay; nothing without one.
void OpenRemarkDialog(int64_t studentId);
// Centres `widget` over the main window (integer halves of the size differences).
void CentreInMainWindow(QWidget* widget, QWidget* mainWindow);

// The page's own style rules, on top of the program's style sheet.
void ApplyMyStudentStyle(QWidget* widget);
