/*
 * Reaches the main window through the optional callbacks of the shell hooks, and builds the styled
 * widgets the dialogs are made of. The overlay and loading calls test both the main window and
 * their own hook first, so without either they do nothing. The widget builders set object names
 * for the style rules to select on, and leave it to the caller to fill or attach the layouts they
 * return.
 */
#include "manual/ui/manual_ui_util.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QListWidget>

#include "api/deployment.h"
#include "base/config_map.h"
#include "base/string_util.h"
#include "common/global_setting.h"
#include "manual/manual_shell_hooks.h"
#include "ui/style_paint.h"

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitManualUiResources() { Q_INIT_RESOURCE(manual_ui_res); }

QWidget* ManualMainWindow() {
  const auto& hooks = GetManualShellHooks();
  return hooks.main_window ? hooks.main_window() : nullptr;
}

bool ShowInManualShadowForm(QWidget* widget) {
  const auto& hooks = GetManualShellHooks();
  if (!widget || !ManualMainWindow() || !hooks.show_shadow_form) return false;
  hooks.show_shadow_form(widget);
  return true;
}

void HideManualShadowForm() {
  const auto& hooks = GetManualShellHooks();
  if (ManualMainWindow() && hooks.hide_shadow_form) hooks.hide_shadow_form();
}

void ShowManualLoading(bool show) {
  const auto& hooks = GetManualShellHooks();
  if (ManualMainWindow() && hooks.show_loading) hooks.show_loading(show);
}

bool IsManualEditorAvailable() { return IsGlobalSettingTrue(kSettingCefInitialized); }

std::string ManualEditorUrl(int64_t id, bool go) {
  // With id 42 the text after the host is "/accessory/courseware/?id=42#/go" or
  // "/accessory/courseware/?id=42#/". The cast is needed because %lld takes a long long, which
  // int64_t need not be.
  return GetHostConfig(deployment::kHostKeyWeb) + "/accessory/courseware/?id=" +
         StringPrintf(go ? "%lld#/go" : "%lld#/", static_cast<long long>(id));
}

void ApplyManualStyleSheet(QWidget* widget) {
  // Read on the first call and kept for later ones. A file that cannot be opened gives an empty
  // sheet, which is kept as well, so the read is not tried again.
  static const QString sheet = [] {
    InitManualUiResources();
    QFile file(QStringLiteral(":/manual/manual_style.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  widget->setStyleSheet(sheet);
}

void SetStyleName(QWidget* widget, const char* name) {
  if (widget->objectName() == QLatin1String(name)) return;
  // Qt does not match the style rules again when only the object name changes, so Restyle() has to
  // follow the rename.
  widget->setObjectName(QLatin1String(name));
  Restyle(widget);
}

void FillManualComboBox(QComboBox* box, const QStringList& texts) {
  auto* list = new QListWidget(box);
  list->setObjectName(QStringLiteral("list_common"));
  // The model must be set before the view: setView() hands the box's current model to the view,
  // and a QListWidget accepts no model but its own.
  box->setModel(list->model());
  box->setView(list);
  for (const QString& text : texts) {
    auto* item = new QListWidgetItem(text, list);
    item->setSizeHint(QSize(0, 50));
  }
  box->setCurrentIndex(0);
}

// Owner must not have a layout yet, since Qt refuses to install a second one.
QVBoxLayout* MakeManualCard(QWidget* owner, const char* style, QFrame** card) {
  auto* outer = new QVBoxLayout(owner);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(owner);
  frame->setObjectName(QLatin1String(style));
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  if (card) *card = frame;
  return column;
}

QPushButton* MakeManualButton(const QString& text, const char* style, int width, int height,
                              QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(style));
  button->setFixedSize(width, height);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QHBoxLayout* MakeManualButtonRow(QPushButton* left, QPushButton* right, int gap) {
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  row->addStretch();
  row->addWidget(left);
  row->addSpacing(gap);
  row->addWidget(right);
  row->addStretch();
  return row;
}
