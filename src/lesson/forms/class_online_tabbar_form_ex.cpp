/*
 * Turns clicks on an exclusive group of radio buttons into page switches. One click can raise two
 * kinds of signal: idToggled restyles the tab that lost the check and the one that gained it,
 * while idClicked decides whether the switch is allowed and announces it. Checking a tab from code
 * therefore changes its text style but emits no selectWindow. The button ids double as page
 * numbers, so the order of the tab table matters.
 */
#include "lesson/forms/class_online_tabbar_form_ex.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/s_toast.h"
#include "ui/style_paint.h"

namespace {

// The tabs are radio buttons without their round mark: a zero size alone still leaves a
// dot of the style's indicator.
const char kCheckedStyle[] =
    "QRadioButton{font-family:'Microsoft YaHei';font-size:16px;color:#ffffff;"
    "padding-bottom:10px;padding-left:28px;}"
    "QRadioButton::indicator{width:0px;height:0px;image:none;border:none;background:none;}";
// Only the text colour differs from the checked style. Font and padding have to stay equal, or a
// tab's text would shift when it is chosen.
const char kUncheckedStyle[] =
    "QRadioButton{font-family:'Microsoft YaHei';font-size:16px;color:#222222;"
    "padding-bottom:10px;padding-left:28px;}"
    "QRadioButton::indicator{width:0px;height:0px;image:none;border:none;background:none;}";

// Picture numbers run one above the tab ids, so id 2 takes tab3; the default serves the board, id
// 0.
const char* TabBackground(int id) {
  switch (id) {
    case 2: return ":/image_online_class/tab3_bk.svg";
    case 3: return ":/image_online_class/tab4_bk.svg";
    default: return ":/image_online_class/tab1_bk.svg";
  }
}

}  // namespace

ClassOnlineTabbarFormEx::ClassOnlineTabbarFormEx(QWidget* parent) : QWidget(parent) {
  InitLessonSideFormsResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  resize(335, 86);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("frame"));
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  // The bar's picture draws its outline; the panel's own frame would add a grey one.
  frame->setStyleSheet(QStringLiteral("QFrame#frame{border:none;background:transparent;}"));
  outer->addWidget(frame);
  auto* inner = new QVBoxLayout(frame);
  inner->setSpacing(0);
  inner->setContentsMargins(0, 0, 0, 0);
  auto* main_layout = new QHBoxLayout();
  main_layout->setSpacing(0);
  inner->addLayout(main_layout);

  group_ = new QButtonGroup(this);
  struct Tab {
    const char* name;
    QSize size;
  };
  const Tab tabs[] = {{"btn_qipan", {99, 33}}, {"btn_ppt", {0, 0}},
                      {"btn_baiban", {97, 33}}, {"btn_pic", {99, 33}}};
  // The tab texts are drawn by the tab backgrounds of the product's artwork; here they
  // are the labels themselves.
  const QString texts[] = {QStringLiteral("棋盘"), QString(), QStringLiteral("白板"),
                           QStringLiteral("图片")};
  for (int id = 0; id < 4; ++id) {
    auto* button = new QRadioButton(texts[id], frame);
    button->setObjectName(QString::fromLatin1(tabs[id].name));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(tabs[id].size);
    button->setStyleSheet(QString::fromLatin1(kUncheckedStyle));
    group_->addButton(button, id);
    main_layout->addWidget(button);
  }
  // The PPT tab is hidden but stays in the group, which keeps whiteboard and pictures at ids 2 and
  // 3.
  group_->button(1)->hide();
  // The signals are connected further down, so this first check triggers no slot; style and
  // background have to be set by hand.
  group_->button(0)->setChecked(true);
  group_->button(0)->setStyleSheet(QString::fromLatin1(kCheckedStyle));
  SetBackgroundPicture(this, TabBackground(0));

  // The point is in no layout and is placed by hand: x = 99 + 97 + 99 - 20 = 275 ends its 20 px at
  // 295, the summed width of the three visible tabs. A change to the tab sizes must be repeated
  // here.
  red_point_ = new QLabel(this);
  red_point_->setFixedSize(20, 20);
  red_point_->setStyleSheet(
      QStringLiteral("QLabel{border-image:url(:/image_online_class/redpoint.svg)}"));
  // Over the top-right corner of the pictures tab, inside the bar, so that it can be seen.
  red_point_->move(99 + 97 + 99 - 20, 0);
  red_point_->raise();
  red_point_->hide();

  connect(group_, &QButtonGroup::idClicked, this,
          &ClassOnlineTabbarFormEx::filterButtonsClicked);
  connect(group_, &QButtonGroup::idToggled, this,
          &ClassOnlineTabbarFormEx::filterButtonsToggled);
}

// A refused click returns before the background, the signal and current_tab_ are touched.
void ClassOnlineTabbarFormEx::filterButtonsClicked(int id) {
  if (!course_started_) {
    if (id == 1)
      ShowToast(L"还没开始上课，不能使用PPT哦~", 3);
    else if (id == 2)
      ShowToast(L"还没开始上课，不能使用白板哦~", 3);
    else if (id == 3)
      ShowToast(L"还没开始上课，不能使用图片哦~", 3);
    return;
  }
  if (id == 1) {
    ShowToast(L"PPT课件功能暂未开放，敬请期待~", 3);
    return;
  }
  SetBackgroundPicture(this, TabBackground(id));
  // Emitted before current_tab_ changes, so a directly connected slot still reads the old tab from
  // current_tab(). Going from board to whiteboard sends (0, 2); clicking the whiteboard again
  // sends (2, 2).
  emit selectWindow(current_tab_, id);
  current_tab_ = id;
}

// Qt makes the new button the group's checked one before it sends either toggle, so
// checkedButton() is already the button that gained the check.
void ClassOnlineTabbarFormEx::filterButtonsToggled(int id, bool checked) {
  if (checked) {
    if (QAbstractButton* button = group_->checkedButton())
      button->setStyleSheet(QString::fromLatin1(kCheckedStyle));
  } else if (QAbstractButton* button = group_->button(id)) {
    button->setStyleSheet(QString::fromLatin1(kUncheckedStyle));
  }
}

void ClassOnlineTabbarFormEx::SlotShowRedPoint() { red_point_->show(); }

void ClassOnlineTabbarFormEx::SlotHideRedPoint() { red_point_->hide(); }
