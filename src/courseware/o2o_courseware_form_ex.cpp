/*
 * Keeps three parallel sets by courseware type: the page models, the thumbnail lists and the maps
 * from page number to list item. New pages go through AddPage, which updates the model first and
 * then the list; list selections go through ShowPage, which signals the centre and, when asked,
 * sends the page command. Two page positions are held apart from the selection, one for the
 * student's strokes and one for the teacher's strokes that arrive as messages. For a peer's page
 * number, IsPageInReach and CountPeerPages run before the pages are added, since both measure
 * against the current list length.
 */
#include "courseware/o2o_courseware_form_ex.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include "command/command_manager.h"
#include "common/log.h"
#include "common/picture_file.h"
#include "courseware/courseware_panel_resources.h"
#include "courseware/o2o_courseware_center_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "courseware/class_online_wb_item_form_ex.h"
#include "ui/s_toast.h"
#include "ui_o2o_courseware_form.h"

namespace {

// Lesson commands of the teacher's page changes, by courseware type.
int PageCommandOf(int type) {
  switch (type) {
    case kCoursewarePpt: return 14;
    case kCoursewareWhiteboard: return 5;
    default: return 11;
  }
}

// This range check holds only while PPT is the lowest and picture the highest of the type values.
bool IsType(int type) { return type >= kCoursewarePpt && type <= kCoursewarePicture; }

}  // namespace

O2OCoursewareFormEx::O2OCoursewareFormEx(std::wstring folder, int mode, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::O2OCoursewareForm>()),
      mode_(mode),
      folder_(std::move(folder)),
      student_fetches_(std::make_shared<StudentPictureFetches>()) {
  InitCoursewarePanelResources();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  ui_->setupUi(this);

  // Created without a parent because adding it to the layout gives it one. It has to exist before
  // InitPages, which hands its page container to the models.
  center_ = new O2OCoursewareCenterFormEx(nullptr);
  center_->setFixedSize(640, 515);
  ui_->layout_center->addWidget(center_);

  if (mode_ == 0)
    ui_->fr_left->setFixedSize(176, 510);
  else if (mode_ == 1)
    ui_->fr_left->setFixedSize(176, 590);
  for (QPushButton* add : {ui_->btn_add_ppt, ui_->btn_add_wb, ui_->btn_add_pic}) {
    add->setFixedSize(160, 41);
    add->setCursor(Qt::PointingHandCursor);
  }

  InitPages(kCoursewareWhiteboard);
  InitPages(kCoursewarePicture);
  InitPages(kCoursewarePpt);

  ui_->stackedWidget->setCurrentWidget(ui_->wid_ppt);
  ApplyStyle();

  connect(ui_->btn_add_ppt, &QPushButton::clicked, this, &O2OCoursewareFormEx::SlotOnAddPPT);
  connect(ui_->btn_add_pic, &QPushButton::clicked, this, &O2OCoursewareFormEx::SlotOnAddPic);
  connect(ui_->btn_add_wb, &QPushButton::clicked, this, &O2OCoursewareFormEx::SlotOnAddWhiteBoard);
  connect(this, &O2OCoursewareFormEx::SignalAddImage, this,
          &O2OCoursewareFormEx::SlotAddImageWhiteboard);
  connect(this, &O2OCoursewareFormEx::SignalUploadImageProgress, this,
          &O2OCoursewareFormEx::SlotUploadImageProgress);
  connect(ui_->listwid_wb, &QListWidget::itemClicked, this,
          &O2OCoursewareFormEx::SlotWhiteBoardThumbnailItemClick);
  connect(ui_->listwid_pic, &QListWidget::itemClicked, this,
          &O2OCoursewareFormEx::SlotPictureThumbnailItemClick);
  connect(ui_->listwid_ppt, &QListWidget::itemClicked, this,
          &O2OCoursewareFormEx::SlotKeJianThumbnailItemClick);
  connect(this, &O2OCoursewareFormEx::SignalSwitchCoursewarePage, center_,
          &O2OCoursewareCenterFormEx::SlotSwitchCoursewarePage);
  connect(center_, &O2OCoursewareCenterFormEx::SignalChangeThumbnail, this,
          &O2OCoursewareFormEx::SlotChangeThumbnail);
  connect(this, &O2OCoursewareFormEx::SignalUpdateImage, this,
          &O2OCoursewareFormEx::SlotUpdateImage);
}

// The download closures share this object and can outlive the panel, so it is ended here and not
// left to its own destructor.
O2OCoursewareFormEx::~O2OCoursewareFormEx() { student_fetches_->End(); }

void O2OCoursewareFormEx::ApplyStyle() {
  const QString pictures = QStringLiteral(":/white_board/images/class_online/white_board/");
  ui_->btn_add_ppt->setStyleSheet(
      QStringLiteral("QPushButton{border-image:url(%1add_classware.svg);}").arg(pictures));
  ui_->btn_add_pic->setStyleSheet(QStringLiteral(
      "QPushButton{border-image:url(:/res/images/image_online_class/add_pic.svg);}"));
  ui_->btn_add_wb->setStyleSheet(
      QStringLiteral("QPushButton{border-image:url(:/res/images/image_online_class/add_wb.svg);}"));
  QString background;
  if (mode_ == 0)
    background = pictures + QStringLiteral("classware_bg.svg");
  else if (mode_ == 1)
    background = QStringLiteral(":/res/images/image_classroom/classware_bg.svg");
  // A mode other than 0 or 1 has no background, and its lists keep the style they had.
  if (background.isEmpty()) return;
  const QString list = QStringLiteral(
                           "QListWidget{border-image:url(%1);padding-top:9px;padding-left:7px;"
                           "padding-right:8px;padding-bottom:8px;}"
                           "QListWidget::item:hover{background-color:#fdcf8f;}"
                           "QListWidget::item:selected{background-color:#f9b14d;border:none;}")
                           .arg(background);
  for (QListWidget* w : {ui_->listwid_ppt, ui_->listwid_wb, ui_->listwid_pic})
    w->setStyleSheet(list);
}

void O2OCoursewareFormEx::InitPages(int type) {
  static const wchar_t* const kFolders[] = {L"ppt/", L"whiteboard/", L"picture/"};
  // The type is the index into kFolders, so the array must follow the order of the type values.
  const std::wstring folder = folder_ + kFolders[type];
  QDir().mkpath(QString::fromStdWString(folder));
  coursewares_[type] = std::make_unique<Courseware>(type, folder, center_->GetPageContainer());
  coursewares_[type]->SetThumbnailRead([this, type](int page) {
    // A whiteboard page that exists keeps its item as it was: only a new one shows its
    // picture.
    if (type == kCoursewareWhiteboard && new_whiteboard_reads_.erase(page) == 0) return;
    SlotChangeThumbnail(type, page);
  });
  CoursewarePageInfo first;
  switch (type) {
    case kCoursewareWhiteboard: AddWhiteboardPage(first); break;
    case kCoursewarePicture:
      // The placeholder is not counted as a picture: picture_counter_ stays 0, so the first upload
      // still reserves page 0.
      first.text = L"暂无图片";
      first.draw_enabled = false;
      AddPicturePage(first);
      break;
    default:
      first.text = L"暂无课件";
      first.draw_enabled = false;
      AddPptPage(first);
      break;
  }
}

Courseware* O2OCoursewareFormEx::GetCourseware(int type) const {
  auto it = coursewares_.find(type);
  return it == coursewares_.end() ? nullptr : it->second.get();
}

QListWidget* O2OCoursewareFormEx::ListOf(int type) const {
  switch (type) {
    case kCoursewarePpt: return ui_->listwid_ppt;
    case kCoursewareWhiteboard: return ui_->listwid_wb;
    case kCoursewarePicture: return ui_->listwid_pic;
    default: return nullptr;
  }
}

std::map<int, QListWidgetItem*>* O2OCoursewareFormEx::ItemsOf(int type) {
  // The object is not const here, so the cast only restores the access the caller already had, and
  // the type switch exists once.
  return const_cast<std::map<int, QListWidgetItem*>*>(
      static_cast<const O2OCoursewareFormEx*>(this)->ItemsOf(type));
}

const std::map<int, QListWidgetItem*>* O2OCoursewareFormEx::ItemsOf(int type) const {
  switch (type) {
    case kCoursewarePpt: return &ppt_items_;
    case kCoursewareWhiteboard: return &wb_items_;
    case kCoursewarePicture: return &pic_items_;
    default: return nullptr;
  }
}

QListWidgetItem* O2OCoursewareFormEx::ItemOf(int type, int page) const {
  const auto* items = ItemsOf(type);
  if (!items) return nullptr;
  auto it = items->find(page);
  return it == items->end() ? nullptr : it->second;
}

// ---- pages ----

void O2OCoursewareFormEx::AddPptPage(CoursewarePageInfo info) {
  AddPage(kCoursewarePpt, std::move(info));
}

void O2OCoursewareFormEx::AddPicturePage(CoursewarePageInfo info) {
  AddPage(kCoursewarePicture, std::move(info));
}

void O2OCoursewareFormEx::AddWhiteboardPage(CoursewarePageInfo info) {
  AddPage(kCoursewareWhiteboard, std::move(info));
}

void O2OCoursewareFormEx::AddPage(int type, CoursewarePageInfo info) {
  Courseware* model = GetCourseware(type);
  // Asked before the model adds the page, because afterwards PageCount may include it and a new
  // page would pass for an updated one.
  const bool updated = model && info.page_index < model->PageCount();
  if (model) model->AddPage(info);
  QListWidget* list = ListOf(type);
  const std::string text = type == kCoursewareWhiteboard ? info.key : std::string();
  // Fills the gap so that list row and page number stay equal. With 3 items and page 6, blank
  // items 3, 4 and 5 are appended here and the test below then appends item 6.
  for (int n = list->count(); n < info.page_index; ++n) AppendItem(type, n, QImage(), text);
  // The thumbnail is read off the UI thread, by the model: an updated page's as the
  // model updates it, a new page's here; the item shows it when it arrives.
  const bool picture = !info.local_path.empty() &&
                       QFileInfo::exists(QString::fromStdWString(info.local_path));
  if (info.page_index == list->count()) {
    AppendItem(type, info.page_index, QImage(), text);
  } else if (!picture && info.page_index < list->count() && type != kCoursewareWhiteboard) {
    // A PPT or picture page updated without a local file loses its old thumbnail; whiteboard pages
    // are left out and keep theirs.
    QListWidgetItem* item = ItemOf(type, info.page_index);
    auto* widget = item ? qobject_cast<ClassOnlineWBItemFormEx*>(list->itemWidget(item)) : nullptr;
    if (widget) widget->SetThumbnail(QImage());
  }
  if (picture && model && !updated) {
    // Marked before the read starts: the callback set in InitPages erases the mark and ignores a
    // whiteboard page that has none.
    if (type == kCoursewareWhiteboard) new_whiteboard_reads_.insert(info.page_index);
    model->ReadThumbnail(info.page_index, info.local_path);
  }
}

void O2OCoursewareFormEx::AppendItem(int type, int page, const QImage& thumbnail,
                                     const std::string& text) {
  QListWidget* list = ListOf(type);
  auto* widget = new ClassOnlineWBItemFormEx(page, 1, text, nullptr);
  auto* item = new QListWidgetItem;
  item->setSizeHint(QSize(0, 100));
  // The item must be in the list before a widget can be set on it. The list then owns both, and
  // the page map only borrows the item pointer.
  list->insertItem(list->count(), item);
  list->setItemWidget(item, widget);
  widget->SetThumbnail(thumbnail);
  (*ItemsOf(type))[page] = item;
}

// Searches the page map backwards, from item to number. The result 0 means page 0 but also an
// unknown type or a list with no selection.
int O2OCoursewareFormEx::CurrentPageIndex(int type) const {
  const auto* items = ItemsOf(type);
  if (!items) return 0;
  QListWidgetItem* current = ListOf(type)->currentItem();
  if (!current) return 0;
  for (const auto& entry : *items)
    if (entry.second == current) return entry.first;
  return 0;
}

void O2OCoursewareFormEx::SelectCoursewareType(int type) {
  if (!IsType(type)) return;
  const int page = CurrentPageIndex(type);
  ui_->stackedWidget->setCurrentIndex(type);
  // The teacher chose this type, so the page is announced to the student even if it was already
  // selected.
  SelectPage(type, page, true);
}

void O2OCoursewareFormEx::SelectPage(int type, int page, bool send) {
  if (!IsType(type)) return;
  QListWidget* list = ListOf(type);
  if (page >= 0 && page < list->count()) {
    // Selecting from code does not emit itemClicked, so the page is shown once, by the ShowPage
    // call below.
    if (QListWidgetItem* item = ItemOf(type, page)) list->setCurrentItem(item);
  } else if (!list->currentItem() && list->count() > 0) {
    // A page outside the list keeps the current selection and falls back to page 0 only when there
    // is none. With 3 pages and page 1 selected, a request for page 7 shows page 1 again.
    if (QListWidgetItem* item = ItemOf(type, 0)) list->setCurrentItem(item);
  }
  QListWidgetItem* current = list->currentItem();
  if (!current) return;
  for (const auto& entry : *ItemsOf(type)) {
    if (entry.second != current) continue;
    ShowPage(type, entry.first, send);
    return;
  }
}

void O2OCoursewareFormEx::ShowPage(int type, int page, bool send) {
  if (Courseware* model = GetCourseware(type)) {
    // The centre lives on the same thread, so its slot runs inside this emit: the old page is
    // saved and the new one shown before the command goes out.
    emit SignalSwitchCoursewarePage(model->GetPage(page));
    if (send) SendPageChange(type, page);
  }
  if (IsType(type)) ui_->stackedWidget->setCurrentIndex(type);
}

void O2OCoursewareFormEx::SendPageChange(int type, int page) {
  // The student is about to follow to this page, so strokes received from now on belong to it
  // until SetPeerPage or another page change moves the position.
  stu_page_type_ = type;
  stu_page_ = page;
  CommandManager::GetInstance()->SendCommand(PageCommandOf(type), {CommandArg::Int(page)}, false);
}

void O2OCoursewareFormEx::SlotWhiteBoardThumbnailItemClick(QListWidgetItem* item) {
  for (const auto& entry : wb_items_)
    if (entry.second == item) return ShowPage(kCoursewareWhiteboard, entry.first, true);
}

void O2OCoursewareFormEx::SlotPictureThumbnailItemClick(QListWidgetItem* item) {
  for (const auto& entry : pic_items_)
    if (entry.second == item) return ShowPage(kCoursewarePicture, entry.first, true);
}

void O2OCoursewareFormEx::SlotKeJianThumbnailItemClick(QListWidgetItem*) {}

void O2OCoursewareFormEx::SlotOnAddWhiteBoard() {
  // The count before adding is the number of the new page: with pages 0 to 2 in the list this is
  // 3.
  const int page = ui_->listwid_wb->count();
  CoursewarePageInfo info;
  info.page_index = page;
  info.centred = true;
  AddWhiteboardPage(info);
  if (Courseware* model = GetCourseware(kCoursewareWhiteboard)) {
    emit SignalSwitchCoursewarePage(model->GetPage(page));
    SendPageChange(kCoursewareWhiteboard, page);
  }
  ui_->stackedWidget->setCurrentWidget(ui_->wid_wb);
  if (page < ui_->listwid_wb->count())
    if (QListWidgetItem* item = ItemOf(kCoursewareWhiteboard, page))
      ui_->listwid_wb->setCurrentItem(item);
}

void O2OCoursewareFormEx::SlotOnAddPPT() { ShowToast(L"PPT课件功能暂未开放，敬请期待", 3); }

void O2OCoursewareFormEx::SlotChangeThumbnail(int type, int page) {
  if (!IsType(type)) return;
  Courseware* model = GetCourseware(type);
  CoursewareItem* entry = model ? model->GetPage(page) : nullptr;
  if (!entry) return;
  QListWidgetItem* item = ItemOf(type, page);
  auto* widget =
      item ? qobject_cast<ClassOnlineWBItemFormEx*>(ListOf(type)->itemWidget(item)) : nullptr;
  // The deep copy gives the list widget pixels of its own, independent of the thumbnail the page
  // item goes on replacing.
  if (widget) widget->SetThumbnail(entry->thumbnail.copy());
}

// ---- the peers' pages and strokes ----

void O2OCoursewareFormEx::SetPeerPage(int type, int page) {
  // Stored without a lookup; ExecuteStuDrawCommand looks the page up and ignores the strokes when
  // it finds no page or no board.
  stu_page_type_ = type;
  stu_page_ = page;
}

void O2OCoursewareFormEx::ExecuteStuDrawCommand(std::list<DrawOpInfo> ops) {
  // The strokes go to the student's page, which need not be the one the teacher is looking at.
  Courseware* model = GetCourseware(stu_page_type_);
  CoursewareItem* entry = model ? model->GetPage(stu_page_) : nullptr;
  if (entry && entry->board) entry->board->ExecuteStuDrawCommand(ops, true);
}

// With 3 items, page 5 gives 5 + 1 - 3 = 3, for pages 3, 4 and 5, while page 2 gives 0.
int64_t O2OCoursewareFormEx::PagesToCreate(int type, int page) const {
  const QListWidget* list = ListOf(type);
  // 64 bits: a peer's page may be anything an int holds.
  return list ? std::max<int64_t>(0, int64_t(page) + 1 - list->count()) : 0;
}

int O2OCoursewareFormEx::peer_created_pages(int type) const {
  const auto it = peer_pages_.find(type);
  return it == peer_pages_.end() ? 0 : static_cast<int>(it->second);
}

bool O2OCoursewareFormEx::IsPageInReach(int type, int page) const {
  if (!ListOf(type) || page < 0) return false;
  const int64_t created = PagesToCreate(type, page);
  // With 3 pages in the list, page 13 would create 11 and passes this test, while page 14 would
  // create 12 and is refused.
  if (created > kMaxPagesAhead + 1) return false;
  // The total counts over the life of the panel. After 195 created pages, 5 more are accepted and
  // 6 are not; a page that already exists creates 0 and stays reachable.
  if (peer_created_pages(type) + created <= kMaxPeerPages) return true;
  if (!peer_page_refusal_logged_) {
    LOG_WAR(L"courseware: the peer's pages of type {0} reached {1}; page {2} refused")
        << type << kMaxPeerPages << page;
    // One flag serves all types, so a peer repeating such a page number fills the log with one
    // line at most. The cast is needed because the check itself is const.
    const_cast<O2OCoursewareFormEx*>(this)->peer_page_refusal_logged_ = true;
  }
  return false;
}

void O2OCoursewareFormEx::CountPeerPages(int type, int page) {
  // Must run before the pages are added: once they are in the list PagesToCreate returns 0 and
  // nothing would be counted.
  peer_pages_[type] += PagesToCreate(type, page);
}

void O2OCoursewareFormEx::ShowTeaPage(int type, int page) {
  // Remembered before the reach test, so later teacher strokes are looked up under the page the
  // message named and not drawn on whichever page is still shown.
  tea_page_type_ = type;
  tea_page_ = page;
  if (type == kCoursewareWhiteboard) {
    // A page below 0 creates nothing and selects as SelectPage decides.
    if (page >= 0 && !IsPageInReach(type, page)) return;
    const int count = ui_->listwid_wb->count();
    if (page >= 0) CountPeerPages(type, page);
    // Adds each missing page in turn, so every one passes through the model: with 3 pages and page
    // 5 these are 3, 4 and 5. For an existing or negative page the loop does not run.
    for (int p = count; p <= page; ++p) {
      CoursewarePageInfo info;
      info.page_index = p;
      AddWhiteboardPage(info);
    }
  }
  // Not sent on, because the change came in as a message. Types other than whiteboard create no
  // pages here, so SelectPage handles a number past their end.
  SelectPage(type, page, false);
}

void O2OCoursewareFormEx::ExecuteTeaDrawCommand(std::list<DrawOpInfo> ops) {
  // A colour change also goes to the centre, which keeps it for pages shown later. The whole list,
  // colours included, is then run on the teacher's page below.
  for (const DrawOpInfo& op : ops)
    if (op.kind == kDrawPenColour) center_->SetPenColor(op.colour);
  Courseware* model = GetCourseware(tea_page_type_);
  CoursewareItem* entry = model ? model->GetPage(tea_page_) : nullptr;
  if (entry && entry->board) entry->board->ExecuteTeaDrawCommand(ops, true);
}

// Takes the same path as a click in the tool bar, so both ways of choosing a tool share one pen
// state.
void O2OCoursewareFormEx::SetDrawOperateType(int type) { center_->SlotDrawOperateType(type); }
