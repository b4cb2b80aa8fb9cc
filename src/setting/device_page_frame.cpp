/*
 * Supplies the layout, controls and styling that the device pages share. A page calls
 * BuildDevicePageFrame first, fills the returned left column with titled blocks, and then styles
 * the frame with StyleDevicePageFrame. The frame holds plain pointers; the widgets are children of
 * the page, which deletes them. FillDeviceCombo is used later, for each new list of devices.
 */
#include "setting/device_page_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "setting/device_page_settings.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

namespace {

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

QString DefaultServiceText() { return QStringLiteral("客服："); }

DevicePageFrame BuildDevicePageFrame(QWidget* page, int left_spacing,
                                     const std::array<const char*, 6>& hint_texts) {
  DevicePageFrame frame;
  auto* root = new QVBoxLayout(page);
  root->setObjectName(QStringLiteral("verticalLayout_7"));
  root->setSpacing(0);
  root->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("horizontalLayout_5"));
  row->setSpacing(24);
  // A layout created without a parent belongs to the page only once it is added to a layout that
  // does; the same goes for the nested ones below.
  root->addLayout(row);

  frame.left = new QVBoxLayout;
  frame.left->setObjectName(QStringLiteral("verticalLayout_6"));
  frame.left->setSpacing(left_spacing);
  frame.left->setContentsMargins(0, 0, 0, 0);
  row->addLayout(frame.left);

  frame.lb_vseprator = NewLabel(page, QStringLiteral("lb_vseprator"));
  row->addWidget(frame.lb_vseprator);

  auto* right = new QVBoxLayout;
  right->setObjectName(QStringLiteral("verticalLayout_2"));
  right->setSpacing(10);
  row->addLayout(right);
  for (int i = 0; i < 6; ++i) {
    // The first label has no number: the names run lb_hint, lb_hint_1 and so on to lb_hint_5.
    const QString name = i == 0 ? QStringLiteral("lb_hint") : QStringLiteral("lb_hint_%1").arg(i);
    frame.hints[i] = NewLabel(page, name, QString::fromUtf8(hint_texts[i]));
  }
  // Four hints stand 10 pixels apart. The last two go into a nested column without spacing, where
  // the final hint shares a row with the reload button and reads on into it.
  for (int i = 0; i < 4; ++i) right->addWidget(frame.hints[i]);
  auto* last = new QVBoxLayout;
  last->setObjectName(QStringLiteral("verticalLayout"));
  last->setSpacing(0);
  last->addWidget(frame.hints[4]);
  auto* reload_row = new QHBoxLayout;
  reload_row->setObjectName(QStringLiteral("horizontalLayout"));
  reload_row->setSpacing(0);
  reload_row->addWidget(frame.hints[5]);
  frame.btn_reload = new QPushButton(QStringLiteral("点击重新加载设备"), page);
  frame.btn_reload->setObjectName(QStringLiteral("btn_reload"));
  reload_row->addWidget(frame.btn_reload);
  reload_row->addStretch();
  last->addLayout(reload_row);
  right->addLayout(last);
  right->addStretch();
  frame.lb_service = NewLabel(page, QStringLiteral("lb_service"), DefaultServiceText());
  frame.lb_service->setAlignment(Qt::AlignCenter);
  right->addWidget(frame.lb_service, 0, Qt::AlignHCenter);

  // Created here but left out of the layouts: the page adds it to its left column after its own
  // blocks.
  frame.btn_ok = new QPushButton(QStringLiteral("确定"), page);
  frame.btn_ok->setObjectName(QStringLiteral("btn_ok"));
  return frame;
}

// The stretch keeps the title at the left in its natural width. Styling is left to the caller,
// unlike in AddDeviceBlock.
QLabel* AddDeviceTitle(QVBoxLayout* column, QWidget* page, const char* name, const char* text) {
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  QLabel* title = NewLabel(page, QLatin1String(name), QString::fromUtf8(text));
  row->addWidget(title);
  row->addStretch();
  column->addLayout(row);
  return title;
}

QLabel* AddDeviceBlock(QVBoxLayout* column, QWidget* page, const char* name, const char* text,
                       QWidget* control, int spacing, bool stretch) {
  auto* block = new QVBoxLayout;
  block->setSpacing(spacing);
  QLabel* title = AddDeviceTitle(block, page, name, text);
  block->addWidget(control);
  if (stretch) block->addStretch();
  column->addLayout(block);
  SetStyledName(title, "lb_text_63");
  return title;
}

void DevicePageFrame::SetServiceTel(const std::wstring& text) {
  SetPlainText(lb_service, QString::fromStdWString(text));
}

// Qt layouts give hidden widgets no room, so the columns close up. The hints and the reload button
// stay usable.
void DevicePageFrame::HideOkAndService(bool hide) {
  btn_ok->setVisible(!hide);
  lb_service->setVisible(!hide);
}

void StyleDeviceCombo(QComboBox* combo) {
  SetStyledName(combo, "combo_1");
  // The volume slider and the level bar have the same width of 272, so the controls of a column
  // line up; change them together.
  combo->setFixedSize(272, 32);
  combo->setCursor(Qt::PointingHandCursor);
}

// Needs a frame from BuildDevicePageFrame, as every pointer is used without a null test.
void StyleDevicePageFrame(DevicePageFrame& frame) {
  for (QLabel* hint : frame.hints) SetStyledName(hint, "lb_text_34");
  SetStyledName(frame.btn_ok, "btn_1001");
  frame.btn_ok->setFixedSize(120, 27);
  frame.btn_ok->setCursor(Qt::PointingHandCursor);
  SetStyledName(frame.btn_reload, "btn_underline_2");
  frame.btn_reload->setFixedHeight(15);
  frame.btn_reload->setCursor(Qt::PointingHandCursor);
  SetStyledName(frame.lb_vseprator, "lb_seprator_12");
  frame.lb_vseprator->setFixedWidth(1);
  SetStyledName(frame.lb_service, "lb_service");
  frame.lb_service->setFixedSize(247, 34);
}

void FillDeviceCombo(QComboBox* combo, const QStringList& names, int index,
                     const QString& placeholder) {
  // Clearing, adding the first item and selecting would each emit currentIndexChanged, which on
  // the speaker page stops the sound and switches the device. The blocker covers both ways out of
  // the function.
  const QSignalBlocker blocker(combo);
  combo->clear();
  if (names.isEmpty()) {
    // The placeholder is a real item at index 0 with no device behind it; DeviceListing::At(0)
    // gives null for an empty list.
    combo->addItem(placeholder, 0);
    combo->setCurrentIndex(0);
    return;
  }
  // Qt selects item 0 by itself when an empty box gets its first entry, so the selection below
  // must be set even when it is -1. With three names, index 2 is kept, while 3 becomes -1.
  for (int i = 0; i < names.size(); ++i) combo->addItem(QIcon(), names.at(i), i);
  // -1 (nothing restored) leaves the box without a selection, as the backend has none.
  combo->setCurrentIndex(index >= 0 && index < names.size() ? index : -1);
}

QSlider* NewVolumeSlider(QWidget* page) {
  auto* slider = new QSlider(Qt::Horizontal, page);
  slider->setObjectName(QStringLiteral("slider_volume"));
  // The range is that of the volume setters in BaseDeviceDetect, so a slider value can be passed
  // on without scaling; setValue clamps anything outside it.
  slider->setRange(0, 255);
  slider->setFixedWidth(272);
  slider->setCursor(Qt::PointingHandCursor);
  return slider;
}

QProgressBar* NewLevelBar(QWidget* page) {
  auto* bar = new QProgressBar(page);
  bar->setObjectName(QStringLiteral("pro_voice"));
  bar->setTextVisible(false);
  // QProgressBar ignores a value outside its range and keeps the old one, so a level of 600 would
  // leave the bar unmoved; callers have to stay within 0 to 500.
  bar->setRange(0, 500);
  bar->setValue(0);
  bar->setFixedSize(272, 16);
  SetStyledName(bar, "pro_weave");
  return bar;
}
