/*
 * Builds the settings page in one pass: a title bar above a scroll area that stacks the device
 * check and the about section. BuildForm runs once, from the constructor, creating the widgets and
 * layouts, fixing heights on the way and giving out style names last. The two embedded forms do
 * the real work; the page places them and passes start and stop on to the device form. Building
 * the page starts no device test, so the caller has to start one after showing it.
 */
#include "setting/main_setting_form_ex.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "setting/about_form_ex.h"
#include "setting/main_device_setting_form_ex.h"
#include "setting/setting_style.h"
#include "ui/style_paint.h"

namespace {

// The object name is read as Latin-1 and so must stay plain ASCII; the visible text is a QString
// and may hold Chinese.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// One section: its caption in a narrow column on the left, `content` on the right.
QHBoxLayout* SectionRow(QWidget* section, const char* row_name, const QMargins& margins,
                        const char* column_name, QLabel* caption, const char* content_name) {
  // Constructing the layout on `section` installs it there, and a widget takes only one layout, so
  // call this once per section.
  auto* row = new QHBoxLayout(section);
  row->setObjectName(QLatin1String(row_name));
  row->setSpacing(0);
  row->setContentsMargins(margins);
  auto* column = new QVBoxLayout;
  column->setObjectName(QLatin1String(column_name));
  column->setContentsMargins(0, 4, 0, 0);
  column->addWidget(caption, 0, Qt::AlignLeft | Qt::AlignTop);
  column->addStretch();
  auto* content = new QHBoxLayout;
  content->setObjectName(QLatin1String(content_name));
  content->setSpacing(0);
  content->setContentsMargins(0, 0, 0, 0);
  // Stretches 2 and 10 give the caption a sixth of the width, as far as minimum sizes allow. Of
  // 800 px, 44 go to the grid margins and 60 to the right margin; the remaining 696 split into 116
  // and 580, before the scroll bar takes its share.
  row->addLayout(column, 2);
  row->addLayout(content, 10);
  return content;
}

}  // namespace

MainSettingFormEx::MainSettingFormEx(QWidget* parent) : BaseWidget(parent) {
  InitSettingResources();
  BuildForm();
}

// Nothing to delete by hand: every widget made in BuildForm ends up a descendant of this page, and
// Qt deletes it with the page.
MainSettingFormEx::~MainSettingFormEx() = default;

void MainSettingFormEx::BuildForm() {
  setObjectName(QStringLiteral("MainSettingForm"));
  ApplySettingStyleSheet(this);
  auto* root = new QVBoxLayout(this);
  root->setObjectName(QStringLiteral("verticalLayout_2"));
  root->setSpacing(0);
  root->setContentsMargins(0, 0, 0, 0);

  // Title bar: the title sits at the bottom of the 50-px bar, above two 1-px lines.
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("frame"));
  frame->setFrameShape(QFrame::NoFrame);
  frame->setFrameShadow(QFrame::Raised);
  frame_ = frame;
  auto* bar = new QVBoxLayout(frame);
  bar->setObjectName(QStringLiteral("verticalLayout"));
  bar->setSpacing(0);
  bar->setContentsMargins(22, 0, 30, 0);
  bar->addStretch();
  auto* title_row = new QHBoxLayout;
  title_row->setObjectName(QStringLiteral("horizontalLayout"));
  lb_title_ = NewLabel(frame, "lb_title", QStringLiteral("设置"));
  title_row->addWidget(lb_title_);
  title_row->addStretch();
  bar->addLayout(title_row);
  lb_hseprator_ = NewLabel(frame, "lb_hseprator");
  lb_hseprator_2_ = NewLabel(frame, "lb_hseprator_2");
  bar->addWidget(lb_hseprator_);
  bar->addWidget(lb_hseprator_2_);
  root->addWidget(frame);

  caseraea_ = new QScrollArea(this);
  caseraea_->setObjectName(QStringLiteral("caseraea"));
  caseraea_->setFrameShape(QFrame::NoFrame);
  caseraea_->setLineWidth(0);
  caseraea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  caseraea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The contents follow the viewport's width; with the horizontal bar off, anything wider would be
  // cut off.
  caseraea_->setWidgetResizable(true);
  caseraea_->setAlignment(Qt::AlignCenter);
  // Created without a parent; the setWidget call below hands it to the scroll area, which then
  // owns it.
  contents_ = new QWidget;
  contents_->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
  auto* contents_layout = new QVBoxLayout(contents_);
  contents_layout->setObjectName(QStringLiteral("verticalLayout_3"));
  contents_layout->setSpacing(0);
  contents_layout->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("horizontalLayout_2"));
  row->setSpacing(0);
  row->setContentsMargins(0, 0, 0, 0);
  contents_layout->addLayout(row);
  auto* grid = new QGridLayout;
  grid->setObjectName(QStringLiteral("layout_widgets"));
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(16);
  grid->setContentsMargins(22, 18, 22, 0);
  grid->setColumnStretch(0, 2);
  row->addLayout(grid);

  wid_device_ = new QWidget(contents_);
  wid_device_->setObjectName(QStringLiteral("wid_device"));
  wid_device_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  lb_title_device_ = NewLabel(wid_device_, "lb_title_device", QStringLiteral("设备调试"));
  QHBoxLayout* layout_device = SectionRow(wid_device_, "horizontalLayout_3", {0, 32, 60, 40},
                                          "verticalLayout_4", lb_title_device_, "layout_device");
  grid->addWidget(wid_device_, 0, 0);

  // Both lines share one grid cell; in rows of their own the grid's 16-px vertical spacing would
  // part them.
  auto* seprators = new QVBoxLayout;
  seprators->setObjectName(QStringLiteral("verticalLayout_6"));
  seprators->setContentsMargins(0, 0, 0, 0);
  seprators->setSpacing(0);
  lb_seprator_1_ = NewLabel(contents_, "lb_seprator_1");
  lb_seprator_2_ = NewLabel(contents_, "lb_seprator_2");
  seprators->addWidget(lb_seprator_1_);
  seprators->addWidget(lb_seprator_2_);
  grid->addLayout(seprators, 1, 0);

  wid_about_ = new QWidget(contents_);
  wid_about_->setObjectName(QStringLiteral("wid_about"));
  wid_about_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  wid_about_->setMinimumSize(0, 0);
  lb_title_about_ = NewLabel(wid_about_, "lb_title_about", QStringLiteral("关于青枰阁"));
  QHBoxLayout* layout_about = SectionRow(wid_about_, "horizontalLayout_5", {0, 20, 60, 36},
                                         "verticalLayout_5", lb_title_about_, "layout_about");
  grid->addWidget(wid_about_, 2, 0);
  // Qt wants the widget's layout in place before setWidget, so this comes after the grid is set
  // up.
  caseraea_->setWidget(contents_);
  root->addWidget(caseraea_);

  frame->setFixedHeight(50);
  lb_hseprator_->setFixedHeight(1);
  lb_hseprator_2_->setFixedHeight(1);

  // The zeros mean outside a lesson and the Agora engine; because of the first, StopDeviceCheck
  // ends the detection as well as the page tests.
  device_ = new MainDeviceSettingFormEx(wid_device_, 0, 0);
  layout_device->addWidget(device_);
  // Overrides the Expanding policy set above. Less the section's 32 and 40 px margins, the device
  // form gets 302 px.
  wid_device_->setFixedHeight(374);

  about_ = new AboutFormEx(wid_about_);
  // Once per settings page: the number does not change while the program runs.
  about_->RequestServiceTel();
  layout_about->addWidget(about_);
  wid_about_->setFixedHeight(264);

  wid_device_->setAutoFillBackground(true);
  wid_about_->setAutoFillBackground(true);
  lb_seprator_1_->setFixedHeight(1);
  lb_seprator_2_->setFixedHeight(1);
  // The bar leaves 576 px for the scroll area, while the contents need 18 + 374 + 16 + 2 + 16 +
  // 264 = 690, so the page scrolls by 114 px. Recheck this sum when changing a section height.
  setFixedSize(800, 626);

  SetStyledName(lb_title_device_, "lb_text_34");
  SetStyledName(lb_title_about_, "lb_text_34");
  SetStyledName(lb_title_, "lb_title_bar");
  SetStyledName(contents_, "wid_11");
  SetStyledName(wid_device_, "wid_11");
  SetStyledName(wid_about_, "wid_11");
  SetStyledName(lb_hseprator_, "lb_seprator_9");
  SetStyledName(lb_hseprator_2_, "lb_seprator_6");
  SetStyledName(lb_seprator_2_, "lb_seprator_6");
  SetStyledName(lb_seprator_1_, "lb_seprator_4");
  QScrollBar* bar_v = caseraea_->verticalScrollBar();
  // Otherwise a right click on the bar can open Qt's own scrolling menu.
  bar_v->setContextMenuPolicy(Qt::NoContextMenu);
  SetStyledName(bar_v, "main_bar");
}

void MainSettingFormEx::paintEvent(QPaintEvent* event) { BaseWidget::paintEvent(event); }

void MainSettingFormEx::StartDeviceCheck() {
  // The page test works on the detection, so the detection is started first.
  device_->StartDetect();
  device_->RestartPageTest();
}

void MainSettingFormEx::StopDeviceCheck() { device_->StopDeviceCheck(); }
