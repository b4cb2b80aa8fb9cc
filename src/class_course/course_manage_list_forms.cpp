/*
 * Implements a scrolling card list that loads courses page by page and keeps cards only for the
 * rows near the view. Refresh clears the manager's pages and pulls; SlotPagePulled appends the
 * arrived courses to courses_, Relayout sets the height of the contents and PlaceCards binds cards
 * to the indexes in sight. shown_ maps a course index to its card, while spare_ holds hidden cards
 * waiting for reuse. Scrolling to the bottom pulls the next page. The subclasses give the state,
 * the measures and the card type, and call Build from their constructors.
 */
#include "class_course/course_manage_list_forms.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>

#include "class_course/class_course_cards.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "class_course/create/class_course_style_sheets.h"
#include "ui/common_blank_page.h"

// One callback shared by all the lists. It receives true while the scrolled list is away from its
// top, and may be left empty.
std::function<void(bool)> CourseListScrollCallback;

namespace {
// Does nothing without a main window or a show_loading hook, so callers need not check either.
void ShowMainLoading(bool show) {
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  if (ClassCourseMainWindow() && hooks.show_loading) hooks.show_loading(show);
}
}  // namespace

// The widgets do not exist yet at this point. The subclass has to call Build in its own
// constructor, before a page can arrive, because SlotPagePulled uses scrollArea_ without a check.
CourseManageBaseForm::CourseManageBaseForm(ClassCourseState state, QWidget* parent)
    : QWidget(parent), state_(state) {
  connect(ClassCoursePageManager::GetInstance(), &ClassCoursePageManager::SingalPagePulled, this,
          &CourseManageBaseForm::SlotPagePulled);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

CourseManageBaseForm::~CourseManageBaseForm() {
  // The cards go before the scroll area: its bar would report the shrinking range to a
  // list that is half gone.
  if (scrollArea_) {
    scrollArea_->verticalScrollBar()->disconnect(this);
    scrollArea_->viewport()->removeEventFilter(this);
  }
}

void CourseManageBaseForm::Build(QSize cardSize, int hSpacing, int vSpacing,
                                 const QMargins& margins) {
  // The measures are stored first because all the grid arithmetic, from Columns to PlaceCards,
  // reads them from these members.
  cardSize_ = cardSize;
  hSpacing_ = hSpacing;
  vSpacing_ = vSpacing;
  margins_ = margins;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  listFrame_ = new QFrame(this);
  listFrame_->setObjectName(QStringLiteral("fr_item"));
  auto* listLayout = new QVBoxLayout(listFrame_);
  listLayout->setContentsMargins(0, 0, 0, 0);
  scrollArea_ = new QScrollArea(listFrame_);
  scrollArea_->setObjectName(QStringLiteral("scrollArea"));
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea_->verticalScrollBar()->setStyleSheet(ClassCourseStyleSheet(kStyleScrollBar));
  // It gets no layout: PlaceCards positions the cards by hand and Relayout sets the height. A
  // layout would need a card for every course.
  contents_ = new QWidget();
  contents_->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
  // One sheet for every card of the list: a sheet per card is parsed and matched per card.
  contents_->setStyleSheet(QStringLiteral("QWidget#scrollAreaWidgetContents{background:#F7F7F7;}") +
                           ClassCourseCardStyleSheet());
  scrollArea_->setWidget(contents_);
  listLayout->addWidget(scrollArea_);
  outer->addWidget(listFrame_);
  blankFrame_ = new QFrame(this);
  blankFrame_->setFixedHeight(559);
  auto* blankLayout = new QVBoxLayout(blankFrame_);
  blankLayout->setContentsMargins(0, 0, 0, 0);
  blankPage_ = new CommonBlankPage(L"您没有进行中的班课，\n可以查看未开课的班课时间或创建新的班课", L"", blankFrame_);
  blankLayout->addWidget(blankPage_);
  outer->addWidget(blankFrame_);
  blankFrame_->hide();
  // The viewport's width decides the number of columns, so its resizes have to lead to a new
  // layout; see eventFilter.
  scrollArea_->viewport()->installEventFilter(this);
  connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &CourseManageBaseForm::SlotScroll);
}

// isHidden looks at the frame's own flag, so the answer holds even while the list as a whole is
// not on screen.
bool CourseManageBaseForm::BlankShown() const { return blankFrame_ && !blankFrame_->isHidden(); }

std::vector<ClassCourseBaseItemForm*> CourseManageBaseForm::ShownCards() const {
  std::vector<ClassCourseBaseItemForm*> cards;
  for (const auto& entry : shown_) cards.push_back(entry.second);
  return cards;
}

// Scrolls a course into the bound rows and returns its card, or null for an index out of range.
// The card may later be rebound to another course by scrolling, so it should not be kept.
ClassCourseBaseItemForm* CourseManageBaseForm::ShowCard(int index) {
  if (index < 0 || index >= CardCount()) return nullptr;
  scrollArea_->verticalScrollBar()->setValue(CardRect(index).top());
  // Called directly because setValue emits nothing when the bar already stands at that value, and
  // then SlotScroll would not place the cards.
  PlaceCards();
  const auto card = shown_.find(index);
  return card == shown_.end() ? nullptr : card->second;
}

void CourseManageBaseForm::Refresh() {
  // One refresh at a time: a second call before the pull is answered would clear the pages again
  // and ask twice.
  if (refreshPending_) return;
  refreshPending_ = true;
  ShowMainLoading(true);
  ClassCoursePageManager::GetInstance()->ClearPages(state_);
  PullNextPage();
}

void CourseManageBaseForm::PullNextPage() { ClassCoursePageManager::GetInstance()->PullNextPage(state_); }

void CourseManageBaseForm::SlotPagePulled(bool ok, int state, unsigned int page) {
  if (ok && state == state_) {
    if (page == 0) {
      // Back to the top first: a list that shrinks under a bar left at the bottom would
      // clamp the bar to its new bottom and ask for a page nobody scrolled to.
      scrollArea_->verticalScrollBar()->setValue(0);
      ClearCards();
    }
    // Page 0 has just replaced the list; later pages are added behind the courses already there.
    AddItems(ClassCoursePageManager::GetInstance()->GetPageItems(state, page));
  }
  // Runs after a failed pull as well. Otherwise a failure would leave the loading display up and
  // make Refresh return early from then on.
  refreshPending_ = false;
  ShowMainLoading(false);
}

void CourseManageBaseForm::AddItems(const std::vector<ClassCourseBriefInfo>& items) {
  courses_.insert(courses_.end(), items.begin(), items.end());
  // Judged on the whole list and not on the new items: an empty first page brings up the blank
  // page, while an empty later page leaves the cards in view.
  const bool blank = courses_.empty();
  blankFrame_->setVisible(blank);
  listFrame_->setVisible(!blank);
  Relayout();
}

void CourseManageBaseForm::SlotScroll(int value) {
  PlaceCards();
  if (CourseListScrollCallback) CourseListScrollCallback(value != 0);
  // Standing at the very end of the bar is the request for more. The arriving page raises the
  // maximum, and the bar is then no longer at its end.
  if (value == scrollArea_->verticalScrollBar()->maximum()) PullNextPage();
}

bool CourseManageBaseForm::eventFilter(QObject* watched, QEvent* event) {
  if (scrollArea_ && watched == scrollArea_->viewport() && event->type() == QEvent::Resize)
    Relayout();
  // The event is passed on, so the scroll area still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void CourseManageBaseForm::ClearCards() {
  for (const auto& entry : shown_) {
    // The cards are hidden and kept, not deleted, so the next page can bind them to new courses
    // without building widgets.
    entry.second->hide();
    spare_.push_back(entry.second);
  }
  shown_.clear();
  courses_.clear();
  Relayout();
}

int CourseManageBaseForm::Columns() const {
  // Before the list is first shown its viewport has no size yet: the list's own width
  // stands in for it.
  const QWidget* viewport = scrollArea_->viewport();
  const int width = viewport->isVisible() ? viewport->width() : this->width();
  // n cards have only n - 1 gaps, so one gap is added before dividing. For the 808 px list with
  // 360 px cards, margin 38 and gap 30: 808 - 38 + 30 = 800, and 800 / 390 gives 2 columns.
  const int usable = width - margins_.left() - margins_.right() + hSpacing_;
  // At least one column, even in a very narrow list, since CardRect and Relayout divide by this
  // value.
  return std::max(1, usable / (cardSize_.width() + hSpacing_));
}

// Fills the grid row by row. With 2 columns, 360 by 208 cards, gaps of 30 and 20 and a left margin
// of 38, index 3 is column 1 of row 1: left 38 + 390 = 428, top 228.
QRect CourseManageBaseForm::CardRect(int index) const {
  const int columns = Columns();
  return QRect(margins_.left() + (index % columns) * (cardSize_.width() + hSpacing_),
               margins_.top() + (index / columns) * (cardSize_.height() + vSpacing_),
               cardSize_.width(), cardSize_.height());
}

void CourseManageBaseForm::Relayout() {
  if (!contents_) return;
  // Rounds up so that a part-filled last row counts: 5 cards in 2 columns make (5 + 1) / 2 = 3
  // rows. The height then drops the gap after the last row and adds the bottom margin: 3 * 228 -
  // 20 + 20 = 684 for the list of courses not yet started.
  const int rows = (CardCount() + Columns() - 1) / Columns();
  const int height = rows > 0 ? margins_.top() + rows * (cardSize_.height() + vSpacing_) - vSpacing_ +
                                    margins_.bottom()
                              : 0;
  contents_->setMinimumHeight(height);
  PlaceCards();
}

// Binds cards to the courses near the view. Example with 2 columns and rows of 228: at scroll
// value 500 and a view of 559, firstRow is 500 / 228 - 1 = 1 and lastRow is 1059 / 228 + 1 = 5, so
// the indexes from 2 up to 12, or up to the number of courses if that is smaller, get cards.
void CourseManageBaseForm::PlaceCards() {
  if (!contents_) return;
  const int rowHeight = cardSize_.height() + vSpacing_;
  const int columns = Columns();
  const QWidget* viewport = scrollArea_->viewport();
  const int viewHeight = viewport->isVisible() ? viewport->height() : height();
  const int top = std::max(0, scrollArea_->verticalScrollBar()->value() - margins_.top());
  // The rows in sight and one either side, so that a wheel turn finds its cards bound.
  const int firstRow = std::max(0, top / rowHeight - 1);
  const int lastRow = (top + viewHeight) / rowHeight + 1;
  const int first = firstRow * columns;
  const int end = std::min(CardCount(), (lastRow + 1) * columns);

  // Cards that left the rows in sight wait for the courses that came into them.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (it->first >= first && it->first < end) {
      ++it;
      continue;
    }
    it->second->hide();
    // Released before the loop below runs, so the cards freed in this pass are the first to be
    // reused in it.
    spare_.push_back(it->second);
    it = shown_.erase(it);
  }
  for (int index = first; index < end; ++index) {
    // operator[] adds a null entry for an index that has no card yet, and the reference lets the
    // lines below fill it in place.
    ClassCourseBaseItemForm*& card = shown_[index];
    if (!card) {
      if (spare_.empty()) {
        card = CreateItemForm(contents_);
      } else {
        card = spare_.back();
        spare_.pop_back();
      }
      // Only a newly bound card is filled. One that stays in shown_ keeps its data, so replacing
      // courses_ without emptying shown_ would leave old courses on screen.
      card->SetBriefInfo(courses_[index]);
    }
    // Set for the cards that stayed as well, because a resize can change the column count and with
    // it every position.
    card->setGeometry(CardRect(index));
    card->show();
  }
}

// A QWidget subclass does not draw a style sheet's background by itself; painting PE_Widget
// through the style makes it appear.
void CourseManageBaseForm::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// The three lists differ in state, card and spacing.

CourseManageInProgressFormEx::CourseManageInProgressFormEx(QWidget* parent)
    : CourseManageBaseForm(kClassCourseInProgress, parent) {
  setObjectName(QStringLiteral("CourseManageInProgressForm"));
  Build(QSize(782, 114), 8, 8, QMargins(13, 0, 0, 0));
  setFixedHeight(559);
}

ClassCourseBaseItemForm* CourseManageInProgressFormEx::CreateItemForm(QWidget* contents) {
  auto* card = new CourseManageInProgressItemFormEx(contents);
  // Has to equal the size given to Build. The grid is computed from that one, and a fixed size
  // overrules what setGeometry asks for.
  card->setFixedSize(782, 114);
  return card;
}

ClassCourseUnStartedFormEx::ClassCourseUnStartedFormEx(QWidget* parent)
    : CourseManageBaseForm(kClassCourseUnStarted, parent) {
  setObjectName(QStringLiteral("ClassCourseUnStartedForm"));
  Build(QSize(360, 208), 30, 20, QMargins(38, 0, 0, 20));
  setFixedSize(808, 559);
}

ClassCourseBaseItemForm* ClassCourseUnStartedFormEx::CreateItemForm(QWidget* contents) {
  auto* card = new ClassCardFormEx(contents);
  card->setFixedSize(360, 208);
  return card;
}

CourseManageAlreadyEndFormEx::CourseManageAlreadyEndFormEx(QWidget* parent)
    : CourseManageBaseForm(kClassCourseEnded, parent) {
  setObjectName(QStringLiteral("CourseManageAlreadyEndForm"));
  // Unlike the list of courses not yet started, this one has no bottom margin, so its last row
  // ends flush with the contents.
  Build(QSize(360, 208), 30, 20, QMargins(38, 0, 0, 0));
  setFixedSize(808, 559);
}

ClassCourseBaseItemForm* CourseManageAlreadyEndFormEx::CreateItemForm(QWidget* contents) {
  auto* card = new ClassCardEndFormEx(contents);
  card->setFixedSize(360, 208);
  return card;
}
