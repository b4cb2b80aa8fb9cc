#include "my_student/address_list_scroll_form_ex.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

#include "my_student/address_list_team_item_form_ex.h"
#include "my_student/my_student_shell_hooks.h"
#include "my_student/student_item_form_ex.h"

namespace {
constexpr int kLeftMargin = 32;
constexpr int kRightMargin = 24;
constexpr int kColumnSpacing = 38;
constexpr int kRowSpacing = 22;
// The first row stands as far below the page's header as the rows stand apart: at the
// header's edge its cards' top edge and star badges read as cut off.
constexpr int kTopMargin = kRowSpacing;
constexpr int kTileWidth = StudentItemFormEx::kWidth;
static_assert(StudentItemFormEx::kWidth == AddressListTeamItemFormEx::kWidth,
              "students and groups share the columns");

// A spare tile, or a new one when none is left.
template <typename Tile>
Tile* TakeTile(std::vector<Tile*>& spares, QWidget* parent) {
  if (spares.empty()) return new Tile(parent);
  Tile* tile = spares.back();
  spares.pop_back();
  return tile;
}

// The ground the tiles lie on. Its style sheet fills it whole, so it says it is opaque:
// the page, the list and the scroll area under it are then not painted again each time a
// tile changes. A style sheet's background is drawn by the widget itself once it is
// opaque.
class ListGround : public QWidget {
 public:
  explicit ListGround(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  }
};

void ShowLoading(bool show) {
  const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
  if (hooks.show_loading) hooks.show_loading(show);
}
}  // namespace

AddressListScrollFormEx::AddressListScrollFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName("AddressListScrollForm");
  setFixedSize(808, 550);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("scrollArea");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  contents_ = new ListGround(scroll_);
  contents_->setObjectName("scrollAreaWidgetContents");
  scroll_->setWidget(contents_);
  layout->addWidget(scroll_);
  scroll_->viewport()->installEventFilter(this);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &AddressListScrollFormEx::SlotScrollValueChanged);
}

AddressListScrollFormEx::~AddressListScrollFormEx() {
  // The tiles go before the scroll area: its bar would report the shrinking range to a
  // list that is half gone.
  scroll_->verticalScrollBar()->disconnect(this);
  scroll_->viewport()->removeEventFilter(this);
}

bool AddressListScrollFormEx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) Relayout();
  return QWidget::eventFilter(watched, event);
}

void AddressListScrollFormEx::SlotScrollValueChanged(int value) {
  PlaceTiles();
  if (type_ == kSearchResults || loading_ || value != scroll_->verticalScrollBar()->maximum())
    return;
  loading_ = true;
  ShowLoading(true);
  if (type_ == kGroups)
    AddressListModel::GetInstance()->NotifyTeams(pages_);
  else
    AddressListController::GetInstance()->RequestMyStudentList(pages_, 20);
}

int AddressListScrollFormEx::StudentCount() const {
  return static_cast<int>(selection_.list ? selection_.size() : students_.size());
}

const PeerInfo& AddressListScrollFormEx::StudentAt(int index) const {
  const auto place = static_cast<size_t>(index);
  return selection_.list ? selection_[place] : students_[place];
}

void AddressListScrollFormEx::AddStudentItems(std::vector<PeerInfo> students) {
  ++pages_;
  if (selection_.list) {
    // Pages go after the students shown, so the selection becomes the pages' start.
    students_.clear();
    for (size_t i = 0; i < selection_.size(); ++i) students_.push_back(selection_[i]);
    selection_ = StudentSelection();
  }
  if (students_.empty())
    students_ = std::move(students);
  else
    students_.insert(students_.end(), std::make_move_iterator(students.begin()),
                     std::make_move_iterator(students.end()));
  Relayout();
  PageArrived();
}

void AddressListScrollFormEx::ReplaceStudentItems(StudentSelection students) {
  pages_ = 1;
  students_.clear();
  selection_ = std::move(students);
  teams_.clear();
  classTimes_.clear();
  rebind_ = true;
  // A bar that moves places the tiles itself; one that stays is placed here.
  scroll_->verticalScrollBar()->setValue(0);
  Relayout();
  PageArrived();
}

void AddressListScrollFormEx::AddTeamItems(const std::list<TeamItemInfo>& teams) {
  ++pages_;
  teams_.insert(teams_.end(), teams.begin(), teams.end());
  Relayout();
  PageArrived();
}

void AddressListScrollFormEx::PageArrived() {
  loading_ = false;
  ShowLoading(false);
}

void AddressListScrollFormEx::UpdateTeamClassInfo(const std::vector<TeamExtInfo>& details) {
  for (const TeamExtInfo& detail : details) classTimes_[detail.itemId] = detail.timeRange;
  for (const auto& entry : shown_) {
    auto* row = qobject_cast<AddressListTeamItemFormEx*>(entry.second);
    if (!row) continue;
    const auto time = classTimes_.find(row->GetTeamId());
    if (time != classTimes_.end()) row->SetClassTime(std::wstring(), time->second);
  }
}

void AddressListScrollFormEx::Clear() {
  // Back to the top first: a list that shrinks under a bar left at the bottom would clamp
  // the bar to its new bottom and ask for a page nobody scrolled to.
  scroll_->verticalScrollBar()->setValue(0);
  pages_ = 0;
  students_.clear();
  selection_ = StudentSelection();
  teams_.clear();
  classTimes_.clear();
  FreeTiles();
  Relayout();
}

bool AddressListScrollFormEx::IsEmpty() const { return count() == 0; }

int AddressListScrollFormEx::Columns() const {
  // Before the list is first shown its viewport has no size yet: the list's own width
  // stands in for it.
  const int width = scroll_->viewport()->isVisible() ? scroll_->viewport()->width() : this->width();
  const int usable = width - kLeftMargin - kRightMargin + kColumnSpacing;
  return std::max(1, usable / (kTileWidth + kColumnSpacing));
}

int AddressListScrollFormEx::RowHeight() const {
  return (StudentCount() == 0 && !teams_.empty() ? AddressListTeamItemFormEx::kHeight
                                               : StudentItemFormEx::kHeight) +
         kRowSpacing;
}

QRect AddressListScrollFormEx::TileRect(int index) const {
  const int columns = Columns();
  const int height = index < StudentCount() ? StudentItemFormEx::kHeight
                                                                : AddressListTeamItemFormEx::kHeight;
  return QRect(kLeftMargin + (index % columns) * (kTileWidth + kColumnSpacing),
               kTopMargin + (index / columns) * RowHeight(), kTileWidth, height);
}

void AddressListScrollFormEx::Relayout() {
  const int rows = (count() + Columns() - 1) / Columns();
  contents_->setMinimumHeight(rows > 0 ? kTopMargin + rows * RowHeight() - kRowSpacing : 0);
  PlaceTiles();
}

void AddressListScrollFormEx::PlaceTiles() {
  const int rowHeight = RowHeight();
  const int columns = Columns();
  const int viewHeight = scroll_->viewport()->isVisible() ? scroll_->viewport()->height() : height();
  const int top = scroll_->verticalScrollBar()->value() - kTopMargin;
  // The rows in sight and one either side, so that a wheel turn finds its tiles built.
  const int firstRow = std::max(0, top / rowHeight - 1);
  const int lastRow = (top + viewHeight) / rowHeight + 1;
  const int first = firstRow * columns;
  const int end = std::min(count(), (lastRow + 1) * columns);

  for (auto it = shown_.begin(); it != shown_.end();) {
    if (it->first >= first && it->first < end) {
      ++it;
      continue;
    }
    Release(it->second);
    it = shown_.erase(it);
  }
  const int studentCount = StudentCount();
  const bool rebind = rebind_;
  rebind_ = false;
  for (int index = first; index < end; ++index) {
    QWidget*& tile = shown_[index];
    if (tile && rebind) {
      // A student's tile in a student's place takes the new student as it stands; any
      // other tile makes way for a tile of the right kind.
      auto* student = index < studentCount ? qobject_cast<StudentItemFormEx*>(tile) : nullptr;
      if (student) {
        student->SetStudentInfo(StudentAt(index));
      } else {
        Release(tile);
        tile = nullptr;
      }
    }
    if (!tile) {
      if (index < studentCount) {
        auto* student = TakeTile(spareStudents_, contents_);
        student->SetStudentInfo(StudentAt(index));
        tile = student;
      } else {
        auto* team = TakeTile(spareTeams_, contents_);
        const TeamItemInfo& info = teams_[index - studentCount];
        team->SetTeamInfo(info);
        const auto time = classTimes_.find(info.teamId);
        if (time != classTimes_.end()) team->SetClassTime(std::wstring(), time->second);
        tile = team;
      }
    }
    tile->setGeometry(TileRect(index));
    tile->show();
  }
}

void AddressListScrollFormEx::FreeTiles() {
  // Entries are gone: their tiles are kept hidden for the next ones.
  for (const auto& entry : shown_) Release(entry.second);
  shown_.clear();
}

void AddressListScrollFormEx::Release(QWidget* tile) {
  tile->hide();
  if (auto* student = qobject_cast<StudentItemFormEx*>(tile))
    spareStudents_.push_back(student);
  else if (auto* team = qobject_cast<AddressListTeamItemFormEx*>(tile))
    spareTeams_.push_back(team);
}
