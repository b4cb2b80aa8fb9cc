/*
 * Shows the failed games of an import as a scrolling column of numbered file rows. LoadFailedForm
 * filters the records it was given through CollectFailedGames and builds one LoadFailedItemForm
 * for each remaining file, and each row lays out its own entries and fixes the height of its list.
 * All of this happens in the constructors, so later changes to the import's records do not show.
 * Closing is only signalled, and the receiver has to hide the form.
 */
#include "manual/ui/load_failed_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "login/login_user_info.h"
#include "manual/manual_file_reader.h"
#include "manual/ui/manual_dialog_parts.h"
#include "ui/close_on_escape.h"
#include "ui/flow_layout.h"
#include "ui/text_fitting.h"

QString FailedReasonText(const std::wstring& reason) {
  return reason.empty() ? QString::fromUtf8("文件解析失败") : QString::fromStdWString(reason);
}

namespace {
// Qt matches object-name rules when it polishes a widget. Setting the style again forces that, so
// the new name also takes effect on a widget polished before.
void Restyle(QWidget* widget, const char* name) {
  widget->setObjectName(name);
  widget->setStyle(widget->style());
}
}  // namespace

LoadFailedItemForm::LoadFailedItemForm(int number, const std::wstring& fileKey,
                                       const std::vector<FailedGameEntry>& entries,
                                       QWidget* parent)
    : QWidget(parent), entries_(entries), fileKey_(fileKey), number_(number) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedWidth(492);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* head = new QHBoxLayout;
  head->setSpacing(11);
  lb_num = new QLabel(QString::number(number), this);
  lb_num->setFixedSize(50, 50);
  lb_num->setAlignment(Qt::AlignCenter);
  lb_icon = new QLabel(this);
  lb_icon->setObjectName("lb_icon");
  lb_icon->setFixedSize(38, 38);
  const int32_t subject = LoginUserInfo::GetInstance()->subjectId;
  // Any other subject keeps the name lb_icon given above.
  if (subject == kSubjectGo) lb_icon->setObjectName("lb_small_sgf");
  if (subject == kSubjectChess) lb_icon->setObjectName("lb_small_pgn");
  auto* fr_title = new QFrame(this);
  fr_title->setObjectName("fr_bottom");
  auto* titleRow = new QHBoxLayout(fr_title);
  titleRow->setContentsMargins(0, 0, 0, 0);
  lb_title = new QLabel(QString::fromStdWString(fileKey), fr_title);
  lb_title->setObjectName("lb_text_467");
  lb_title->setFixedWidth(245);
  SetElidedText(lb_title, 220);
  lb_fail_reason = new QLabel(fr_title);
  lb_fail_reason->setObjectName("lb_failed_warning");
  lb_fail_reason->setFixedSize(121, 24);
  lb_fail_reason->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Stays hidden unless the loop below meets an entry without inSeveralGameFile.
  lb_fail_reason->hide();
  titleRow->addWidget(lb_title);
  titleRow->addStretch(1);
  titleRow->addWidget(lb_fail_reason);
  head->addWidget(lb_num);
  head->addWidget(lb_icon);
  head->addWidget(fr_title, 1);
  outer->addLayout(head);

  auto* fr_list = new QFrame(this);
  fr_list->setFixedWidth(492);
  auto* listLayout = new QVBoxLayout(fr_list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  fr_forms = new QFrame(fr_list);
  fr_forms->setObjectName("fr_bottom");
  auto* formsLayout = new QVBoxLayout(fr_forms);
  formsLayout->setContentsMargins(24, 5, 0, 5);
  formsLayout->setSpacing(5);
  listWidget = new QListWidget(fr_forms);
  listWidget->setObjectName("list_101");
  listWidget->setFrameShape(QFrame::NoFrame);
  listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No scroll bars here, because the list gets its full height at the end of this constructor. The
  // scroll area in LoadFailedForm moves the whole column instead.
  listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  formsLayout->addWidget(listWidget);
  listLayout->addWidget(fr_forms);
  outer->addWidget(fr_list);

  int rows = 0;
  for (const FailedGameEntry& entry : entries_) {
    // The flag chooses the layout, not the number of entries: a single entry with the flag set
    // still gets a row of its own, with the game's name.
    if (entry.inSeveralGameFile) {
      auto* row = new QWidget;
      row->setFixedHeight(30);
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setSpacing(0);
      rowLayout->setContentsMargins(76, 5, 25, 50);
      auto* name = new QLabel(QString::fromStdWString(entry.name), row);
      name->setObjectName("lb_text_321");
      name->setFixedHeight(24);
      auto* reason = new QLabel(FailedReasonText(entry.reason), row);
      reason->setObjectName("lb_failed_warning");
      reason->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      reason->setFixedSize(121, 24);
      SetElidedText(reason, 110);
      rowLayout->addWidget(name);
      rowLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding));
      rowLayout->addWidget(reason);
      auto* item = new QListWidgetItem(listWidget);
      // An item does not take its size from the widget placed on it, so the height is given again.
      // It has to agree with the row's fixed height and with the factor in the list's height
      // below.
      item->setSizeHint(QSize(0, 30));
      // The list takes ownership of the row, which was made without a parent.
      listWidget->setItemWidget(item, row);
      ++rows;
    } else {
      // SetElidedText is given only the label and a limit, so the text has to be in place before
      // it.
      lb_fail_reason->setText(FailedReasonText(entry.reason));
      SetElidedText(lb_fail_reason, 110);
      lb_fail_reason->show();
      // The reason stands beside the title in this case, so the list's frame is taken out of the
      // layout and leaves no gap.
      fr_forms->hide();
    }
  }
  // Three rows give 90 pixels.
  listWidget->setFixedHeight(30 * rows);
}

LoadFailedForm::LoadFailedForm(ImportRecordMap records, QWidget* parent)
    : QWidget(parent), records_(std::move(records)) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setObjectName("wid_1");
  setAttribute(Qt::WA_StyledBackground);
  setFixedSize(500, 500);
  auto* outer = new QVBoxLayout(this);
  // One pixel for the form's own border, which the children would otherwise cover.
  outer->setContentsMargins(1, 1, 1, 1);
  outer->setSpacing(0);

  btn_close = AddDialogTitleBar(this, outer, QString::fromUtf8("失败文件"), 22);

  auto* fr_scroll = new QFrame(this);
  fr_scroll->setObjectName("fr_7");
  auto* scrollLayout = new QVBoxLayout(fr_scroll);
  scrollLayout->setContentsMargins(0, 15, 0, 0);
  auto* scrollArea = new QScrollArea(fr_scroll);
  scrollArea->setFrameShape(QFrame::NoFrame);
  scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the contents follow the size of the viewport instead of keeping their own.
  scrollArea->setWidgetResizable(true);
  auto* contents = new QWidget;
  Restyle(contents, "wid_4");
  flow_ = new FlowLayout(contents, 0, 0, 0);
  scrollArea->setWidget(contents);
  scrollLayout->addWidget(scrollArea);
  outer->addWidget(fr_scroll, 1);
  // The form does not hide itself here; LeadingInForm::SlotClose, which is connected to this
  // signal, does that.
  connect(btn_close, &QPushButton::clicked, this, &LoadFailedForm::SignalClose);
  CloseOnEscape(this, btn_close);

  // Files without a failed game drop out here, so the numbers below run from 1 without gaps over
  // the failed files alone.
  failed_ = CollectFailedGames(records_);
  int number = 0;
  for (const auto& file : failed_) {
    auto* row = new LoadFailedItemForm(++number, file.first, file.second, contents);
    flow_->addWidget(row);
    rows_.push_back(row);
  }
}

// QWidget's show() and hide() both come through this virtual, so callers such as LeadingInForm
// need no placing of their own. The form is centred anew at each showing, but not moved while it
// is already visible.
void LoadFailedForm::setVisible(bool visible) {
  // Placed while still hidden: a child moved as it shows leaves a band of the main
  // window's old picture on the screen where it came from.
  if (visible && !isVisible()) CenterOnParent(this);
  QWidget::setVisible(visible);
}
