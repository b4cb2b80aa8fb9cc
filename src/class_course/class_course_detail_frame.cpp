/*
 * Builds the detail page of one class course and keeps its breadcrumb, badge and two halves in
 * step with the course chosen and the detail that arrives for it. An opener that knows the state
 * calls SetDetailKind first and SetCourseId second, because the second call uses up the mark the
 * first one leaves; without that mark the state is read from the loaded detail. Requests go
 * through the shared detail manager, which answers by signal with an id, and the page ignores
 * answers for other courses. The loading indicator doubles as the record of whether a request is
 * under way.
 */
#include "class_course/class_course_detail_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "class_course/class_course_detail_manager.h"
#include "class_course/class_course_detail_style.h"
#include "class_course/class_detail_left_frame.h"
#include "class_course/class_detail_right_frame.h"
#include "ui/loading_page.h"

namespace {

// One row of the table below, indexed by kind: the state word in UTF-8, then the style names of
// the badge and of the right half.
struct KindLook {
  const char* word;
  const char* badgeStyle;
  const char* rightStyle;
};

// Kinds 0 to 6: in progress (0 to 2), not started (3, 4), ended, cancelled.
const KindLook kKindLooks[] = {
    {"进行中", "lb_flag_type_401", "fr_415"}, {"进行中", "lb_flag_type_401", "fr_415"},
    {"进行中", "lb_flag_type_401", "fr_415"}, {"未开课", "lb_flag_type_402", "fr_422"},
    {"未开课", "lb_flag_type_402", "fr_422"}, {"已结束", "lb_flag_type_404", "fr_412"},
    {"已取消", "lb_flag_type_403", "fr_423"},
};

// The kind a list's card gives its course, from the loaded detail; -1 for a status that
// no list shows.
int KindOfDetail(const ClassCourseDetailInfo& detail) {
  // Only status 5 looks at the phase: phase 0 gives kind 1, phase 1 gives kind 2 and any other
  // phase gives 0. Kind 4 never results from here; only an opener can give it.
  switch (detail.status) {
    case 5: return detail.courseItem.phase == 0 ? 1 : detail.courseItem.phase == 1 ? 2 : 0;
    case 2: return 3;
    case 6: return 5;
    case 7: return 6;
    default: return -1;
  }
}

QLabel* Crumb(const QString& text, const char* name, const char* style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  SetDetailStyleName(label, style);
  return label;
}

}  // namespace

ClassCourseDetailMainFrameFormEx::ClassCourseDetailMainFrameFormEx(QWidget* parent)
    : QWidget(parent), loading_(new LoadingPageAdapter()) {
  setObjectName(QStringLiteral("ClassDetailMainFrameForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  // The width adds up from the parts below: margins 6 and 11, halves 580 and 200, and the gap of
  // 11 make 808. A change to one of them has to be carried over here.
  setFixedSize(808, 626);
  // A sheet set on the page also reaches its child widgets, so the parts below only need their
  // style names.
  setStyleSheet(ClassCourseDetailStyleSheet());
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(6, 0, 11, 0);

  auto* fr_top = new QFrame(this);
  fr_top->setObjectName(QStringLiteral("fr_top"));
  fr_top->setFixedHeight(30);
  auto* crumbs = new QHBoxLayout(fr_top);
  crumbs->setSpacing(5);
  crumbs->setContentsMargins(0, 0, 0, 0);
  crumbs->addWidget(Crumb(QString::fromUtf8("班课管理"), "lb_first", "lb_text_429", fr_top));
  crumbs->addWidget(Crumb(QStringLiteral(">"), "lb_symbol_1", "lb_text_430", fr_top));
  lb_second = Crumb(QString::fromUtf8("未开课"), "lb_second", "lb_text_429", fr_top);
  crumbs->addWidget(lb_second);
  crumbs->addWidget(Crumb(QStringLiteral(">"), "lb_symbol_2", "lb_text_430", fr_top));
  crumbs->addWidget(Crumb(QString::fromUtf8("班课详情"), "lb_third", "lb_text_431", fr_top));
  crumbs->addStretch(1);
  outer->addWidget(fr_top);

  auto* halves = new QHBoxLayout();
  halves->setSpacing(11);
  halves->setContentsMargins(0, 0, 0, 0);
  fr_main = new QFrame(this);
  fr_main->setObjectName(QStringLiteral("fr_main"));
  fr_main->setFixedSize(580, 594);
  SetDetailStyleName(fr_main, "fr_412");
  halves->addWidget(fr_main, 0, Qt::AlignTop);
  fr_right = new QFrame(this);
  fr_right->setObjectName(QStringLiteral("fr_right"));
  fr_right->setFixedSize(200, 594);
  SetDetailStyleName(fr_right, "fr_415");
  // The right half changes its height later; top alignment keeps both halves level instead of
  // centring the shorter one.
  halves->addWidget(fr_right, 0, Qt::AlignTop);
  halves->addStretch(1);
  outer->addLayout(halves);
  outer->addStretch(1);

  left_ = new ClassDetailLeftFrameFormEx(fr_main);

  auto* rightColumn = new QVBoxLayout(fr_right);
  rightColumn->setSpacing(0);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  auto* badgeRow = new QFrame(fr_right);
  badgeRow->setObjectName(QStringLiteral("fr_right_top"));
  badgeRow->setFixedHeight(20);
  auto* badge = new QHBoxLayout(badgeRow);
  badge->setContentsMargins(14, 0, 0, 0);
  lb_status = new QLabel(QString::fromUtf8("进行中"), badgeRow);
  lb_status->setObjectName(QStringLiteral("lb_status"));
  lb_status->setFixedSize(40, 20);
  lb_status->setAlignment(Qt::AlignCenter);
  SetDetailStyleName(lb_status, "lb_flag_type_401");
  badge->addWidget(lb_status, 0, Qt::AlignLeft | Qt::AlignTop);
  badge->addStretch(1);
  rightColumn->addWidget(badgeRow);
  auto* rightFrameLayout = new QVBoxLayout();
  rightFrameLayout->setContentsMargins(0, 0, 0, 0);
  right_ = new ClassDetailRightFrameFormEx(fr_right);
  rightFrameLayout->addWidget(right_);
  rightColumn->addLayout(rightFrameLayout);
  rightColumn->addStretch(1);
  // The 20 is the height of the badge row above the right frame, so a reported height of 400 makes
  // the half 420 high. This replaces the initial 594.
  connect(right_, &ClassDetailRightFrameFormEx::SignalHeightChanged, this,
          [this](int h) { fr_right->setFixedHeight(h + 20); });

  ClassCourseDetailManager* manager = ClassCourseDetailManager::GetInstance();
  // The manager is shared, so these signals also arrive for courses that other views asked for;
  // the slots compare the id for that reason.
  connect(manager, &ClassCourseDetailManager::SignalGotDetailInfo, this,
          &ClassCourseDetailMainFrameFormEx::SlotGotDetailInfo);
  connect(manager, &ClassCourseDetailManager::SignalGotDetailInfoFailed, this,
          &ClassCourseDetailMainFrameFormEx::SlotGotDetailInfoFailed);
}

// The loading adapter was created without a parent, so the page has to delete it itself.
ClassCourseDetailMainFrameFormEx::~ClassCourseDetailMainFrameFormEx() { delete loading_; }

// Clears both halves by filling them with a default record. The current course id and the state
// shown in the breadcrumb and badge stay as they are.
void ClassCourseDetailMainFrameFormEx::EmptyFrames() {
  const ClassCourseDetailInfo empty;
  left_->SetDetailInfo(empty);
  right_->SetDetailInfo(empty);
  shown_ = 0;
}

// Call this before SetCourseId. The kind given here takes precedence: clearing kindFromDetail_
// keeps the loaded detail from replacing it.
void ClassCourseDetailMainFrameFormEx::SetDetailKind(int kind) {
  EmptyFrames();
  kind_ = kind;
  kindGiven_ = true;
  kindFromDetail_ = false;
  // The look table has seven rows, so a kind outside 0 to 6 must not reach ShowKind. Such a kind
  // is still stored and passed to the right frame, while the look stays unchanged.
  if (kind >= 0 && kind <= 6) ShowKind(kind);
  right_->SetDetailKind(kind);
}

// Indexes the table without a check, so callers must pass 0 to 6.
void ClassCourseDetailMainFrameFormEx::ShowKind(int kind) {
  const KindLook& look = kKindLooks[kind];
  const QString word = QString::fromUtf8(look.word);
  lb_second->setText(word);
  lb_status->setText(word);
  // SetCourseId may have hidden the badge while the state was unknown.
  lb_status->show();
  SetDetailStyleName(fr_right, look.rightStyle);
  SetDetailStyleName(lb_status, look.badgeStyle);
  // Kinds 0 and 2 pass true to the bar, kind 1 passes false, and kinds 3 and 4 hide it. Kinds 5
  // and 6 leave it untouched.
  if (kind <= 2)
    left_->ShowNextLessonBar(kind != 1);
  else if (kind <= 4)
    left_->HideNextLessonBar();
}

// For example, SetDetailKind(3) and then SetCourseId(42, true) keeps "not started" on show; a
// following SetCourseId(43, true) alone blanks the state until the detail of 43 names it.
void ClassCourseDetailMainFrameFormEx::SetCourseId(uint32_t id, bool reload) {
  if (id != courseId_) {
    EmptyFrames();
    courseId_ = id;
    // Opened without a kind of its own (from a chat): nothing of the previous course may
    // stay, neither its blocks nor its state in the breadcrumb and the badge, until its
    // detail tells the state, nor when it never does.
    if (!kindGiven_) {
      right_->SetDetailKind(0);
      lb_second->clear();
      lb_status->clear();
      lb_status->hide();
      SetDetailStyleName(fr_right, kKindLooks[0].rightStyle);
      left_->HideNextLessonBar();
      // Stays set until the next SetDetailKind, so a later reload of the same course can also move
      // the state on.
      kindFromDetail_ = true;
    }
  }
  // Used up even when the id did not change; otherwise an old kind would be credited to the next
  // course opened without one.
  kindGiven_ = false;
  if (reload) ReloadDetail();
}

void ClassCourseDetailMainFrameFormEx::ReloadDetail() {
  if (!loading_->IsStopped()) return;
  // Loading starts before the request goes out, so that even an immediate reply finds it running
  // and can stop it.
  loading_->StartLoading();
  ClassCourseDetailManager::GetInstance()->RequestDetailInfo(courseId_);
}

bool ClassCourseDetailMainFrameFormEx::Loading() const { return !loading_->IsStopped(); }

// Read from the badge, so it is empty while the state of a course opened without a kind is
// unknown.
QString ClassCourseDetailMainFrameFormEx::StateWord() const { return lb_status->text(); }

void ClassCourseDetailMainFrameFormEx::SlotGotDetailInfo(unsigned int id) {
  if (id != courseId_) return;
  loading_->StopLoading();
  // The signal carries only the id; the record is fetched as a copy from the manager, which stored
  // it before announcing it.
  const ClassCourseDetailInfo detail = ClassCourseDetailManager::GetInstance()->GetDetailInfo(id);
  if (kindFromDetail_) {
    const int kind = KindOfDetail(detail);
    // With an unlisted status the breadcrumb and badge stay as they are, but the halves below are
    // still filled.
    if (kind >= 0) {
      kind_ = kind;
      ShowKind(kind);
    }
  }
  left_->SetDetailInfo(detail);
  right_->SetDetailInfo(detail);
  shown_ = id;
}

// A failure only ends the loading: the halves, the state word and the shown id keep their values,
// and the message is not displayed.
void ClassCourseDetailMainFrameFormEx::SlotGotDetailInfoFailed(unsigned int id, std::wstring) {
  if (id == courseId_) loading_->StopLoading();
}
