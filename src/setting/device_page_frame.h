#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <string>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The frame every device page shares: the left column that each page fills with its
// own controls, a 1-px separator, and the right column of hints with the reload link
// and the customer-service number. The pages differ only in texts and controls.
struct DevicePageFrame {
  QVBoxLayout* left = nullptr;  // "verticalLayout_6"
  QLabel* lb_vseprator = nullptr;
  std::array<QLabel*, 6> hints{};  // "lb_hint", "lb_hint_1" ... "lb_hint_5"
  QPushButton* btn_reload = nullptr;
  QLabel* lb_service = nullptr;
  QPushButton* btn_ok = nullptr;  // made here, placed by the page at the foot of its column

  void SetServiceTel(const std::wstring& text);
  // Hides ("btn_ok" and "lb_service" invisible) or shows them again.
  void HideOkAndService(bool hide);
};

// Builds the frame on `page` with the six hint texts; `left_spacing` is the spacing of
// the left column.
DevicePageFrame BuildDevicePageFrame(QWidget* page, int left_spacing,
                                     const std::array<const char*, 6>& hint_texts);

// A title label in a row of its own with a spacer behind it, added to `column`.
QLabel* AddDeviceTitle(QVBoxLayout* column, QWidget* page, const char* name, const char* text);

// A titled block of the left column: the title (style "lb_text_63") over `control`,
// `spacing` apart, with a stretch below when asked. Returns the title.
QLabel* AddDeviceBlock(QVBoxLayout* column, QWidget* page, const char* name, const char* text,
                       QWidget* control, int spacing = 6, bool stretch = false);

// The look shared by the pages' controls (style names, sizes, cursors).
void StyleDeviceCombo(QComboBox* combo);
void StyleDevicePageFrame(DevicePageFrame& frame);

// Fills the combo box with the names (item data = position) and selects `index`; an
// empty list shows `placeholder` (data 0) selected. The box's signals are blocked while
// it fills: the backend has already applied the restored device, and nothing must be
// chosen or saved that the teacher did not choose.
void FillDeviceCombo(QComboBox* combo, const QStringList& names, int index,
                     const QString& placeholder);

// "客服：" before any number arrived.
QString DefaultServiceText();
