/*
 * Lays two tabs and a search box over one stack that holds three lists and three blank pages. A
 * tab click runs through Refresh to ReloadCurrentTab, which sends the request and puts the list in
 * view; the rows arrive later through the observer callbacks, which fill the list or show a blank
 * page if it stays empty. A search takes a shorter path: it asks the model directly and shows the
 * answer in the same call. current_ ties these paths together, as it decides what a reload asks
 * for and which blank page stands in.
 */
#include "my_student/address_list_entrance_form_ex.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "my_student/address_list_controller.h"
#include "my_student/address_list_scroll_form_ex.h"
#include "my_student/audition_tip_form_ex.h"
#include "my_student/my_student_shell_hooks.h"
#include "my_student/student_actions.h"
#include "ui/common_blank_page.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"
#include "ui/u_line_edit.h"

namespace {
QString T(const char* text) { return QCoreApplication::translate("MyStudent", text); }

void ShowLoading(bool show) {
  const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
  if (hooks.show_loading) hooks.show_loading(show);
}

// A style sheet that selects by object name is not matched again when the name changes, so the
// widget is taken out of the style and put back.
void Repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}
}  // namespace

AddressListEntranceFormEx::AddressListEntranceFormEx(QWidget* parent) : BaseWidget(parent) {
  setObjectName("AddressListEntranceForm");
  setWindowTitle("Form");
  // The 70-pixel top bar and the 550-pixel frame below it add up to this height; change one and
  // the others must follow.
  setFixedSize(808, 620);
  ApplyMyStudentStyle(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new QFrame(this);
  top->setObjectName("top_frame");
  top->setFixedHeight(70);
  auto* tabs = new QHBoxLayout(top);
  tabs->setObjectName("horizontalLayout");
  tabs->setSpacing(50);
  tabs->setContentsMargins(32, 0, 32, 0);
  // The button and its underline are handed back through the pointers, so the members are set only
  // once this has run. The empty rows 0 and 3 stretch equally and keep the pair centred in the
  // bar.
  auto makeTab = [&](const QString& text, QPushButton** button, QLabel** line) {
    auto* tabColumn = new QGridLayout();
    tabColumn->setVerticalSpacing(5);
    *button = new QPushButton(text, top);
    (*button)->setCursor(Qt::PointingHandCursor);
    *line = new QLabel(top);
    (*line)->setFixedSize(20, 2);
    tabColumn->setRowStretch(0, 1);
    tabColumn->addWidget(*button, 1, 0, Qt::AlignHCenter);
    tabColumn->addWidget(*line, 2, 0, Qt::AlignHCenter);
    tabColumn->setRowStretch(3, 1);
    tabs->addLayout(tabColumn);
  };
  makeTab(T("我的学员"), &myStudentTab_, &myStudentLine_);
  makeTab(T("班课群"), &teamTab_, &teamLine_);
  teamTab_->setFixedWidth(60);
  tabs->addStretch();
  auto* searchFrame = new QFrame(top);
  searchFrame->setObjectName("fr_search_401");
  searchFrame->setFixedSize(238, 32);
  auto* searchRow = new QHBoxLayout(searchFrame);
  searchRow->setObjectName("line_edit_layout");
  searchRow->setContentsMargins(12, 0, 12, 0);
  search_ = new ULineEdit(searchFrame);
  search_->setObjectName("le_100");
  search_->setPlaceholderText(T("请输入学生昵称或备注"));
  auto* searchButton = new QPushButton(searchFrame);
  searchButton->setObjectName("btn_search_icon");
  searchButton->setFixedSize(19, 21);
  searchButton->setCursor(Qt::PointingHandCursor);
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(searchButton);
  tabs->addWidget(searchFrame, 0, Qt::AlignVCenter);
  column->addWidget(top);

  auto* lower = new QFrame(this);
  lower->setObjectName("main_frame");
  lower->setFixedSize(808, 550);
  stack_ = new QStackedLayout(lower);
  students_ = new AddressListScrollFormEx(this);
  teams_ = new AddressListScrollFormEx(this);
  results_ = new AddressListScrollFormEx(this);
  // The type decides what reaching the bottom of a list requests: more students, more groups, or
  // nothing for search results.
  students_->SetListType(AddressListScrollFormEx::kStudents);
  teams_->SetListType(AddressListScrollFormEx::kGroups);
  results_->SetListType(AddressListScrollFormEx::kSearchResults);
  stack_->addWidget(students_);
  stack_->addWidget(teams_);
  stack_->addWidget(results_);
  stack_->setCurrentWidget(students_);
  noStudents_ = new CommonBlankPage(
      T("您还没有自己的学员哦\n进入\"抢单\"页面，可以抢到全国各地的学员").toStdWString(),
      std::wstring(), this);
  noTeams_ = new CommonBlankPage(T("您还没有班课群\n创建班课后会自动建立班课群哦~").toStdWString(),
                                 std::wstring(), this);
  noResults_ = new CommonBlankPage(
      T("没有搜索到相关学生\n请核对信息后重新输入").toStdWString(), std::wstring(), this);
  stack_->addWidget(noStudents_);
  stack_->addWidget(noTeams_);
  stack_->addWidget(noResults_);
  column->addWidget(lower);

  current_ = myStudentTab_;
  StyleTab(myStudentTab_, myStudentLine_, true);
  StyleTab(teamTab_, teamLine_, false);

  connect(searchButton, &QPushButton::clicked, this, &AddressListEntranceFormEx::SlotStartSearch);
  connect(search_, &ULineEdit::SignalStartSearch, this, &AddressListEntranceFormEx::SlotStartSearch);
  connect(myStudentTab_, &QPushButton::clicked, this,
          &AddressListEntranceFormEx::SlotMyStudentClicked);
  connect(teamTab_, &QPushButton::clicked, this, &AddressListEntranceFormEx::SlotTeamClicked);

  AddressListObserver observer;
  // A first page empties the list it refills. The notice comes just before that page, and
  // names no list: the tab shown then is not always the page's (the students' first page
  // can answer after the teacher has turned to the groups), so the list is cleared when
  // its page arrives.
  observer.OnTeams = ToWeakCallback([this](std::list<TeamItemInfo> teams) {
    if (clearPending_) teams_->Clear();
    clearPending_ = false;
    teams_->AddTeamItems(teams);
    // Tested after the page is added: an empty first page brings the blank page, while an empty
    // later page leaves the rows already listed in view.
    if (teams_->IsEmpty()) ShowCurrentBlankPage();
  });
  observer.OnClear = ToWeakCallback([this]() { clearPending_ = true; });
  observer.OnStudents = ToWeakCallback([this](std::vector<PeerInfo> students) {
    if (clearPending_) students_->Clear();
    clearPending_ = false;
    students_->AddStudentItems(std::move(students));
    if (students_->IsEmpty()) ShowCurrentBlankPage();
  });
  // A failure without a message opens no box, but the loading display is taken down whatever the
  // code.
  observer.OnStatus = ToWeakCallback([this](int code, std::wstring message) {
    if (code != 0 && !message.empty()) ShowMsgBox(message, T("提示").toStdWString(), 3);
    ShowLoading(false);
    busy_ = false;
  });
  // The dates come apart from the groups. The list keeps them by team id, so a tile built later by
  // scrolling still finds its own; clearing the list drops them.
  observer.OnClassSimpleDetails = ToWeakCallback(
      [this](std::vector<TeamExtInfo> details) { teams_->UpdateTeamClassInfo(details); });
  AddressListModel::GetInstance()->AddObserver(observer);
}

QWidget* AddressListEntranceFormEx::CurrentWidget() const { return stack_->currentWidget(); }

// Called in pairs, one tab on and the other off. Only the selected call writes current_, so the
// order within a pair doesn't matter.
void AddressListEntranceFormEx::StyleTab(QPushButton* tab, QLabel* underline, bool selected) {
  if (selected) current_ = tab;
  // Every search restyles the tabs: polish only what changes look.
  const QString tabLook = selected ? "btn_417" : "btn_416";
  const QString lineLook = selected ? "lb_decorate_402" : "lb_transparent";
  if (tab->objectName() != tabLook) {
    tab->setObjectName(tabLook);
    Repolish(tab);
  }
  if (underline->objectName() != lineLook) {
    underline->setObjectName(lineLook);
    Repolish(underline);
  }
}

// Serves the two tabs only; SlotStartSearch puts up noResults_ itself.
void AddressListEntranceFormEx::ShowCurrentBlankPage() {
  stack_->setCurrentWidget(current_ == myStudentTab_ ? noStudents_ : noTeams_);
}

// current_ is set before Refresh because the reload reads it to choose its request. The tab's look
// changes only in that reload, so it waits while the tip is open.
void AddressListEntranceFormEx::SlotMyStudentClicked() {
  current_ = myStudentTab_;
  Refresh();
}

void AddressListEntranceFormEx::SlotTeamClicked() {
  current_ = teamTab_;
  Refresh();
}

void AddressListEntranceFormEx::Refresh() {
  if (!tipShown_) {
    // Set before the tip opens: its callback enters Refresh again and must get through to the
    // reload instead of opening a second tip.
    tipShown_ = true;
    const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
    if (QWidget* main = hooks.main_window ? hooks.main_window() : nullptr) {
      if (hooks.set_mask_visible) hooks.set_mask_visible(true);
      auto* tip = new AuditionTipFormEx(nullptr, ToWeakCallback([this]() { Refresh(); }), true,
                                        0, main);
      CentreInMainWindow(tip, main);
      tip->show();
      tip->raise();
      return;
    }
  }
  ReloadCurrentTab();
}

void AddressListEntranceFormEx::ReloadCurrentTab() {
  if (busy_) return;
  // Raised before the request goes out, so that even an immediate answer takes it down afterwards.
  // Both OnStatus and the list's own PageArrived do that.
  ShowLoading(true);
  if (current_ == myStudentTab_) {
    StyleTab(myStudentTab_, myStudentLine_, true);
    StyleTab(teamTab_, teamLine_, false);
    // Pages count from 0, with 20 students each. Once page 0 is added the list's pages_ is 1,
    // which is the page its bottom asks for next.
    AddressListController::GetInstance()->RequestMyStudentList(0, 20);
    // Takes the place of a blank page or search results. Rows from an earlier load stay visible
    // until the new first page arrives.
    stack_->setCurrentWidget(students_);
  } else {
    StyleTab(teamTab_, teamLine_, true);
    StyleTab(myStudentTab_, myStudentLine_, false);
    AddressListController::GetInstance()->QueryAllTeams();
    stack_->setCurrentWidget(teams_);
  }
  search_->clear();
  search_->HidePopup();
  // Moves the keyboard focus out of the search box, so further typing doesn't land there.
  setFocus(Qt::OtherFocusReason);
}

void AddressListEntranceFormEx::SlotStartSearch() {
  search_->SaveSearchHistory();
  // Trimming makes "  Li " search for "Li", and a text of spaces alone counts as empty: it brings
  // the toast and leaves the current page in place.
  const std::string keyword = search_->text().trimmed().toStdString();
  if (keyword.empty()) {
    ShowToast(T("请输入搜索内容").toStdWString(), 3);
    return;
  }
  StudentSelection found = AddressListModel::GetInstance()->Search(keyword);
  if (found.empty()) {
    stack_->setCurrentWidget(noResults_);
    return;
  }
  // Results are students, so their tab becomes the selected one even if the search began on the
  // groups, and the next Refresh loads students. A search without hits returns above and leaves
  // the selection alone.
  StyleTab(myStudentTab_, myStudentLine_, true);
  StyleTab(teamTab_, teamLine_, false);
  // Shown before it is filled, because the list measures its viewport only while that is visible
  // and otherwise falls back on its own size.
  stack_->setCurrentWidget(results_);
  results_->ReplaceStudentItems(std::move(found));
}
