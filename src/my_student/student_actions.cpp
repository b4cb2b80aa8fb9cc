/*
 * Provides the texts and actions that the list row and the detail card share. A lesson starts in
 * two steps: ChooseLessonKind settles between trial and normal, at once or through the audition
 * tip, and the caller's callback then goes on to StartStudentCall. Whatever needs the main window
 * reaches it through the shell hooks and is left out when the hook is empty.
 */
#include "my_student/student_actions.h"

#include <QCoreApplication>
#include <QFile>
#include <QVariant>
#include <QWidget>

#include "call/call_manager.h"
#include "common/base_session_info.h"
#include "common/call_records.h"
#include "common/json_util.h"
#include "im/im_send_helper.h"
#include "homepage/dictionary_manager.h"
#include "my_student/audition_tip_form_ex.h"
#include "my_student/change_remark.h"
#include "my_student/my_student_shell_hooks.h"

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitMyStudentResources() { Q_INIT_RESOURCE(my_student_res); }

namespace {
QString T(const char* text) { return QCoreApplication::translate("MyStudent", text); }
constexpr int kAgeGroupType = 42;
}  // namespace

QString StudentDisplayName(const PeerInfo& peer) {
  if (!peer.remarkName.empty()) return QString::fromStdString(peer.remarkName);
  if (!peer.name.empty()) return QString::fromStdString(peer.name);
  return QStringLiteral("--");
}

QString ContentItemText(int type, int id) {
  return QString::fromStdWString(DictionaryManager::Instance().GetItemContent(type, id));
}

// With no text for the age group and an empty province the result is 0-3岁/--.
QString StudentAgeRegionText(const PeerInfo& peer) {
  QString age = ContentItemText(kAgeGroupType, peer.age);
  if (age.isEmpty()) age = T("0-3岁");
  const QString province =
      peer.province.empty() ? QStringLiteral("--") : QString::fromStdString(peer.province);
  return age + "/" + province;
}

void StartStudentCall(const PeerInfo& peer, bool audition) {
  One2OneCallInfo info;
  info.launch_from = "pc_stu_item";
  info.peer_uid = peer.id;
  info.course_type = audition ? 2 : 0;
  info.peer_accid = peer.accId;
  info.parent_name = peer.name;
  info.peer_head_url = peer.portraitUrl;
  info.trial_balance = peer.trialBalance;
  CallManager::GetInstance()->CallStudent(info);
}

void ChooseLessonKind(const PeerInfo& peer, const std::function<void(bool)>& choose) {
  // With a balance of 0 the callback runs before this function returns. Otherwise it runs later,
  // from the tip, or not at all if the user closes the tip.
  if (peer.trialBalance == 0) {
    choose(false);
    return;
  }
  const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
  QWidget* main = hooks.main_window ? hooks.main_window() : nullptr;
  // Without a main window there is nothing to show the question over.
  if (!main) return;
  // The tip's Leave takes the mask down again, so the mask is raised only once it is certain that
  // a tip follows.
  if (hooks.set_mask_visible) hooks.set_mask_visible(true);
  auto* tip = new AuditionTipFormEx(choose, nullptr, false, peer.trialBalance, main);
  CentreInMainWindow(tip, main);
  tip->show();
  tip->raise();
}

void OpenStudentChat(const PeerInfo& peer) {
  BaseSessionInfo session;
  session.sessionId = peer.accId;
  session.type = kSessionTypeP2P;
  StartChatWithPeer(peer.id, 0);
  const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
  if (hooks.switch_form) hooks.switch_form(kMyStudentChatFormId, 0, QVariant::fromValue(session));
}

void OpenRemarkDialog(int64_t studentId) {
  const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
  // Checked before the dialog is created, because it has no parent and would have no owner if it
  // could not be handed over.
  if (!hooks.main_window || !hooks.main_window() || !hooks.show_shadow_form) return;
  hooks.show_shadow_form(new ChangeRemark(studentId));
}

void CentreInMainWindow(QWidget* widget, QWidget* mainWindow) {
  const QRect outer = mainWindow->geometry();
  const QRect inner = widget->geometry();
  // A child's position counts from its parent's corner, so only the sizes matter here. A 410 x 210
  // tip in a 1000 x 700 window goes to 500 - 205 = 295 and 350 - 105 = 245.
  widget->move(outer.width() / 2 - inner.width() / 2, outer.height() / 2 - inner.height() / 2);
}

void ApplyMyStudentStyle(QWidget* widget) {
  // Read once, on first use, and shared by later calls. The resource is registered first, as the
  // file under ":/" is looked up there. If it does not open, the style stays empty for the rest of
  // the run.
  static const QString style = [] {
    InitMyStudentResources();
    QFile file(":/my_student/my_student.qss");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  widget->setStyleSheet(style);
}
