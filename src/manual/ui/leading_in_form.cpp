/*
 * Follows one import from reading to the last upload result, showing a percentage first and then a
 * count of whole and failed files. The controller's signals drive it: each parsed file adds an
 * entry to files_ and queues its good games in awaitingUpload_, and each matching upload result
 * settles the game at the front of that queue. Both steps then call UpdateProgress, which calls
 * Finish once failed and uploaded games together reach total_. After that finished_ is set, and
 * closing the dialog no longer asks for confirmation.
 */
#include "manual/ui/leading_in_form.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "login/login_user_info.h"
#include "manual/chess_manual_controller.h"
#include "manual/manual_shell_hooks.h"
#include "manual/ui/cancel_confirm_form.h"
#include "manual/ui/load_failed_form.h"
#include "manual/ui/manual_dialog_parts.h"
#include "ui/close_on_escape.h"

namespace {
const wchar_t kNoGame[] = L"文件命令无法生成";
const wchar_t kUnreadable[] = L"文件损坏无法读取";

// Null when the hook is not set. The dialogs made with it then have no parent, and it is left to
// ~LeadingInForm to free them.
QWidget* MainWindowWidget() {
  const ManualShellHooks& hooks = GetManualShellHooks();
  return hooks.main_window ? hooks.main_window() : nullptr;
}
}  // namespace

LeadingInForm::LeadingInForm(int64_t folderId, int fileCount)
    : QWidget(nullptr), fileCount_(fileCount), total_(fileCount) {
  Q_UNUSED(folderId);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // Without this attribute Qt does not paint a style sheet background for a QWidget subclass.
  setAttribute(Qt::WA_StyledBackground);
  setObjectName("LeadingInForm");
  setFixedSize(400, 215);
  auto* outer = new QVBoxLayout(this);
  // One pixel for the form's own border, which the children would otherwise cover.
  outer->setContentsMargins(1, 1, 1, 1);
  outer->setSpacing(0);

  btn_close = AddDialogTitleBar(this, outer, QString::fromUtf8("导入棋谱文件"), 24);

  auto* fr_main = new QFrame(this);
  fr_main->setObjectName("fr_3");
  auto* mainRow = new QHBoxLayout(fr_main);
  mainRow->setContentsMargins(27, 0, 0, 0);
  mainRow->setSpacing(10);
  auto* iconColumn = new QVBoxLayout;
  iconColumn->setContentsMargins(0, 30, 0, 0);
  lb_icon = new QLabel(fr_main);
  lb_icon->setObjectName("lb_icon");
  lb_icon->setFixedSize(48, 48);
  const int32_t subject = LoginUserInfo::GetInstance()->subjectId;
  // Style sheet rules select by object name; a subject that is neither of these two keeps lb_icon.
  if (subject == kSubjectGo) lb_icon->setObjectName("lb_weiqi_401");
  if (subject == kSubjectChess) lb_icon->setObjectName("lb_xiangqi_401");
  iconColumn->addWidget(lb_icon);
  iconColumn->addStretch(1);
  mainRow->addLayout(iconColumn);

  fr_loading = new QFrame(fr_main);
  fr_loading->setFixedWidth(312);
  auto* loadingLayout = new QVBoxLayout(fr_loading);
  loadingLayout->setContentsMargins(0, 30, 0, 0);
  lb_leading = new QLabel(fr_loading);
  lb_leading->setObjectName("lb_text_410");
  lb_leading->setText(QString::fromUtf8("正在导入（共%1个文件）").arg(fileCount));
  auto* barRow = new QHBoxLayout;
  leading_bar = new QProgressBar(fr_loading);
  leading_bar->setObjectName("pro_upload");
  leading_bar->setFixedSize(245, 6);
  leading_bar->setRange(0, 100);
  leading_bar->setValue(0);
  leading_bar->setTextVisible(false);
  lb_showing_text = new QLabel(QStringLiteral("0%"), fr_loading);
  lb_showing_text->setObjectName("lb_text_424");
  lb_showing_text->setFixedHeight(14);
  barRow->addWidget(leading_bar);
  barRow->addWidget(lb_showing_text);
  barRow->addStretch(1);
  loadingLayout->addWidget(lb_leading);
  loadingLayout->addLayout(barRow);
  loadingLayout->addStretch(1);
  mainRow->addWidget(fr_loading);

  // Shares the row with fr_loading. A hidden widget takes no room in a layout, so Finish can swap
  // the two by hiding one and showing the other.
  fr_load_all = new QFrame(fr_main);
  auto* allLayout = new QVBoxLayout(fr_load_all);
  allLayout->setContentsMargins(0, 30, 0, 0);
  lb_all = new QLabel(fr_load_all);
  lb_all->setObjectName("lb_text_467");
  auto* statusRow = new QHBoxLayout;
  lb_status = new QLabel(fr_load_all);
  lb_status->setObjectName("lb_text_424");
  btn_fail_file = new QPushButton(QString::fromUtf8("点击查看失败文件"), fr_load_all);
  btn_fail_file->setObjectName("btn_text_456");
  btn_fail_file->setCursor(Qt::PointingHandCursor);
  statusRow->addWidget(lb_status);
  statusRow->addWidget(btn_fail_file);
  statusRow->addStretch(1);
  allLayout->addWidget(lb_all);
  allLayout->addLayout(statusRow);
  allLayout->addStretch(1);
  mainRow->addWidget(fr_load_all);
  fr_load_all->hide();
  mainRow->addStretch(1);
  outer->addWidget(fr_main, 1);

  auto* fr_bottom = new QFrame(this);
  auto* bottomRow = new QHBoxLayout(fr_bottom);
  bottomRow->setContentsMargins(0, 0, 30, 25);
  btn_cancel = new QPushButton(QString::fromUtf8("取消"), fr_bottom);
  btn_cancel->setObjectName("btn_orange_type_401");
  btn_cancel->setFixedSize(90, 36);
  btn_cancel->setCursor(Qt::PointingHandCursor);
  bottomRow->addStretch(1);
  bottomRow->addWidget(btn_cancel);
  outer->addWidget(fr_bottom);

  connect(btn_close, &QPushButton::clicked, this, &LeadingInForm::SlotClose);
  CloseOnEscape(this, btn_close);
  // Both buttons share one slot, where finished_ decides whether a click asks first or ends the
  // dialog. Finish therefore only has to change this button's text and look.
  connect(btn_cancel, &QPushButton::clicked, this, &LeadingInForm::SlotClose);
  connect(btn_fail_file, &QPushButton::clicked, this, &LeadingInForm::SlotFailFileClicked);
  ChessManualController* controller = ChessManualController::GetInstance();
  connect(controller, &ChessManualController::SignalUpdateParsingUI, this,
          &LeadingInForm::SlotUpdateParsingUI);
  connect(controller, &ChessManualController::SignalAfterAddNewResource, this,
          &LeadingInForm::SlotAfterAddNewResource);
  connect(controller, &ChessManualController::SignalStartUpload, this,
          &LeadingInForm::SlotStartUpload);
}

LeadingInForm::~LeadingInForm() {
  delete cancelConfirm_;
  delete failedList_;
}

void LeadingInForm::SlotUpdateParsingUI(std::string path,
                                        std::vector<ChessManualParseResult> results) {
  // The file's own unit has been in total_ from the start. With 3 files of 4, 0 and 1 results,
  // total_ goes from 3 to 6, then 5, then 5.
  total_ += static_cast<int>(results.size()) - 1;
  const std::wstring key = QFileInfo(QString::fromStdString(path)).baseName().toStdWString();
  const bool several = results.size() > 1;
  FileEntry file;
  file.key = key;
  // An empty result has just taken the file's unit out of total_, so failedCount_ must not rise
  // for it as well. The entry makes the file count as failed in SucceededFiles and appear in
  // Records.
  if (results.empty()) {
    file.games.push_back({ManualGameTitle(key, 1, false), false, kNoGame});
  }
  const size_t fileIndex = files_.size();
  // Games are numbered by their position among all the file's results, as the pipeline
  // titles them.
  for (size_t i = 0; i < results.size(); ++i) {
    const ChessManualParseResult& game = results[i];
    ImportGameRecord record{ManualGameTitle(key, static_cast<int>(i) + 1, several), false,
                            game.message};
    if (!game.ok) {
      ++failedCount_;
      if (record.reason.empty()) record.reason = kUnreadable;
    } else {
      // Indexes rather than pointers, since both vectors may move their elements as they grow. The
      // pair names the places that the two push_back calls below will fill.
      awaitingUpload_.emplace_back(fileIndex, file.games.size());
    }
    file.games.push_back(record);
  }
  // Stored before UpdateProgress, because that call may finish the import at once and count the
  // entries of files_.
  files_.push_back(std::move(file));
  UpdateProgress();
}

void LeadingInForm::SlotAfterAddNewResource(bool success, __int64 id, std::wstring message,
                                            BaseFileInfo info) {
  Q_UNUSED(id);
  if (awaitingUpload_.empty()) return;  // not a game of this import
  const auto [fileIndex, gameIndex] = awaitingUpload_.front();
  ImportGameRecord& game = files_[fileIndex].games[gameIndex];
  // A creation made elsewhere while games are on their way carries another title.
  if (info.title != game.name) return;
  awaitingUpload_.pop_front();
  // A failed upload also raises uploadedCount_, which counts answers and not stored games; ok
  // tells the two apart.
  game.ok = success;
  game.reason = message;
  ++uploadedCount_;
  UpdateProgress();
}

// Each unread file still holds one unit of total_, and each read file as many units as it had
// results, so done cannot reach total_ before the last file is read and its good games are
// answered.
void LeadingInForm::UpdateProgress() {
  if (finished_) return;
  const int done = failedCount_ + uploadedCount_;
  // When no file holds a game, total_ falls to 0: two empty files take it from 2 to 1 to 0.
  // Testing for that first also keeps zero out of the division below.
  if (total_ <= 0 || done >= total_) {
    Finish();
    return;
  }
  // The cast drops the fraction, so 2 of 3 gives 66 and 199 of 200 gives 99; 100 is left to
  // Finish.
  const int percent = static_cast<int>(done * 100.0 / total_);
  leading_bar->setValue(percent);
  lb_showing_text->setText(QString::number(percent) + "%");
}

int LeadingInForm::SucceededFiles() const {
  int succeeded = 0;
  for (const FileEntry& file : files_) {
    // One game that was not stored fails the whole file: 9 stored games out of 10 do not count as
    // a success.
    bool all = !file.games.empty();
    for (const ImportGameRecord& game : file.games) all = all && game.ok;
    if (all) ++succeeded;
  }
  return succeeded;
}

ImportRecordMap LeadingInForm::Records() const {
  // Two files of one base name share a key: their games stand one after the other.
  ImportRecordMap map;
  for (const FileEntry& file : files_) {
    auto& games = map[file.key];
    games.insert(games.end(), file.games.begin(), file.games.end());
  }
  return map;
}

void LeadingInForm::Finish() {
  leading_bar->setValue(100);
  fr_loading->hide();
  fr_load_all->show();
  lb_all->setText(QString::fromUtf8("共%1个文件").arg(fileCount_));
  // These figures are files, although the progress was counted in games. If 2 of 5 files lost a
  // game, the text says 3 and 2.
  const int succeeded = SucceededFiles();
  lb_status->setText(
      QString::fromUtf8("成功%1个,失败%2个").arg(succeeded).arg(fileCount_ - succeeded));
  btn_cancel->setText(QString::fromUtf8("确定"));
  btn_cancel->setObjectName("btn_orange_type_402");
  // Setting the style again makes Qt polish the button anew, so that the rules for its new object
  // name are applied.
  btn_cancel->setStyle(btn_cancel->style());
  if (succeeded == fileCount_) btn_fail_file->hide();
  finished_ = true;
}

void LeadingInForm::HideOverlayAndStop() {
  const ManualShellHooks& hooks = GetManualShellHooks();
  // With the hook set, hiding is left to the shell; otherwise the form hides itself. StopImport
  // follows in both cases, also after a finished import.
  if (hooks.hide_shadow_form) hooks.hide_shadow_form();
  else hide();
  ChessManualController::GetInstance()->StopImport();
}

void LeadingInForm::SlotClose() {
  // SignalClose of the failed-files list arrives here too, so closing that list ends this dialog
  // instead of returning to it.
  if (finished_) {
    if (failedList_ && failedList_->isVisible()) failedList_->hide();
    HideOverlayAndStop();
    return;
  }
  // Made once and reused, so the signals are connected only once. Nothing here pauses the import
  // while the question is open: results are still counted, and Finish may run while this form is
  // hidden.
  if (!cancelConfirm_) {
    cancelConfirm_ = new CancelConfirmForm(MainWindowWidget());
    connect(cancelConfirm_, &CancelConfirmForm::SignalClickedCancel, this,
            &LeadingInForm::SlotClickedCancel);
    connect(cancelConfirm_, &CancelConfirmForm::SignalClickedConfirm, this,
            &LeadingInForm::SlotClickedConfirm);
  }
  hide();
  cancelConfirm_->show();
  cancelConfirm_->raise();
}

void LeadingInForm::SlotClickedCancel() {
  if (cancelConfirm_) cancelConfirm_->hide();
  show();
}

void LeadingInForm::SlotClickedConfirm() {
  if (cancelConfirm_) cancelConfirm_->hide();
  show();
  HideOverlayAndStop();
}

void LeadingInForm::SlotFailFileClicked() {
  hide();
  if (!failedList_) {
    // The list takes its copy of the records once. The button leading here becomes visible in
    // Finish, when the games have their outcomes, so the copy needs no refresh.
    failedList_ = new LoadFailedForm(Records(), MainWindowWidget());
    connect(failedList_, &LoadFailedForm::SignalClose, this, &LeadingInForm::SlotClose);
  }
  failedList_->show();
  failedList_->raise();
}

void LeadingInForm::SlotStartUpload() { ChessManualController::GetInstance()->UploadNext(); }

void InstallManualImportDialog() {
  // The whole set of hooks is copied, changed in one place and written back, so the other hooks
  // are kept. The dialog is made without a parent, so whoever calls the hook has to see to its
  // lifetime.
  ManualShellHooks hooks = GetManualShellHooks();
  hooks.make_import_dialog = [](int64_t folderId, int fileCount) -> QWidget* {
    return new LeadingInForm(folderId, fileCount);
  };
  SetManualShellHooks(hooks);
}
