// The picture pages of the courseware panel: the teacher's uploads and the student's
// pictures.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStackedWidget>

#include "api/file_fetcher.h"
#include "api/qiniu_upload.h"
#include "base/utf_util.h"
#include "command/command_manager.h"
#include "common/log.h"
#include "courseware/courseware_file_dialog.h"
#include "courseware/image_tools/image_clip_window.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/upload_progress_window.h"
#include "ui/s_toast.h"
#include "ui_o2o_courseware_form.h"

namespace {

constexpr int kCommandPictureUrl = 6;
// A picture URL from the peer longer than this is refused.
constexpr size_t kMaxUrlLength = 4096;

bool Exists(const std::wstring& path) {
  return !path.empty() && QFileInfo::exists(QString::fromStdWString(path));
}

// Only web addresses: a peer's URL must not name a local file or another scheme.
bool IsWebUrl(const std::string& url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  const QString text = QString::fromStdString(url);
  return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The file a downloaded picture gets in its folder: the fetcher's name for the URL, kept
// to letters, digits, "-", "." and "_"; a name that is empty or only dots would name the
// folder or its parent, so it becomes "pic_<ms>".
std::string DownloadName(const std::string& url) {
  std::string name = FileFetcher::MakeFileName(url, "");
  FileFetcher::SanitizeFileName(name);
  if (name.find_first_not_of('.') == std::string::npos)
    name = "pic_" + std::to_string(QDateTime::currentMSecsSinceEpoch());
  return name;
}

// A picture page with an uploader caption.
CoursewarePageInfo PicturePage(int page, std::string url, std::wstring local_path,
                               bool from_student) {
  CoursewarePageInfo info;
  info.page_index = page;
  info.url = std::move(url);
  info.local_path = std::move(local_path);
  info.from_student = from_student;
  info.upload_label = true;
  return info;
}

}  // namespace

int O2OCoursewareFormEx::ParsePageNumber(const std::string& url) {
  const size_t mark = url.find("_page");
  if (mark == std::string::npos) return 0;
  int64_t page = 0;
  for (size_t i = mark + 5; i < url.size() && url[i] >= '0' && url[i] <= '9'; ++i) {
    page = page * 10 + (url[i] - '0');
    // Far beyond any list: stop before the number overflows.
    if (page > 1000000000) return 1000000000;
  }
  return static_cast<int>(page);
}

bool O2OCoursewareFormEx::IsStudentPicture(const std::string& url) {
  const size_t at = url.find("rts_photo_p");
  return at != std::string::npos && at > 0;
}

std::wstring O2OCoursewareFormEx::UploadKey(int page, int64_t ms) {
  return QString::asprintf("kalmorvend_pc_rts_photo_s_page%d_%lld.png", page,
                           static_cast<long long>(ms))
      .toStdWString();
}

// ---- the teacher's picture ----

void O2OCoursewareFormEx::SlotOnAddPic() {
  auto clipped = ToWeakCallback([this](std::wstring path) { OnImageClipped(path); });
  const std::wstring file =
      ChooseOpenFile(nullptr, QStringLiteral("上传图片"), QDir::currentPath(),
                     QStringLiteral("Document files (*.jpg *.jpeg *.png *.bmp)"));
  if (file.empty()) return;
  std::wstring output = folder_ + L"whiteboard/";
  if (!QFileInfo(QString::fromStdWString(output)).isDir()) output = folder_;
  ShowImageClipWindow(file, output, ImageClipCallback(clipped));
}

void O2OCoursewareFormEx::OnImageClipped(std::wstring path) {
  if (!Exists(path)) return;
  ShowUploadProgressWindow();
  UploadImage(ReservePicturePage(), std::move(path));
}

int O2OCoursewareFormEx::ReservePicturePage() {
  const int page = std::max(picture_counter_, next_free_picture_page_);
  next_free_picture_page_ = page + 1;
  return page;
}

void O2OCoursewareFormEx::ReleasePicturePage(int page) {
  // Only the latest reservation can be given back without a later one moving down.
  if (next_free_picture_page_ == page + 1) next_free_picture_page_ = page;
}

void O2OCoursewareFormEx::UploadImage(int page, std::wstring path) {
  // Both callbacks run on the upload's threads; the weak callbacks queue them to this
  // panel's thread and drop them once the panel is gone.
  auto progress =
      ToWeakCallback([this](double fraction) { emit SignalUploadImageProgress(fraction * 100); });
  auto done = ToWeakCallback([this, page, path](bool ok, std::string url) {
    if (!ok) {
      url.clear();
      ReleasePicturePage(page);
    }
    emit SignalAddImage(url, path);
  });
  QiNiuUploadInfo info;
  info.key = UploadKey(page, QDateTime::currentMSecsSinceEpoch());
  info.localPath = path;
  UploadFileToQiNiuResumable(info, UploadProgressCallback(progress), UploadDoneCallback(done));
}

void O2OCoursewareFormEx::SlotUploadImageProgress(double percent) {
  if (UploadProgressWindow* window = GetUploadProgressWindow()) window->SetProgress(percent);
}

void O2OCoursewareFormEx::SlotAddImageWhiteboard(std::string url, std::wstring local_path) {
  if (UploadProgressWindow* window = GetUploadProgressWindow()) window->SetProgress(100);
  if (url.empty()) {
    ShowToast(L"上传图片失败！", 3);
    return;
  }
  const int page = ParsePageNumber(url);
  // The page comes back in the storage service's URL: it may add no more pages than a
  // peer's message may.
  if (PagesToCreate(kCoursewarePicture, page) > kMaxPagesAhead + 1) {
    LOG_WAR(L"courseware: uploaded picture names page {0}, refused") << page;
    ShowToast(L"上传图片失败！", 3);
    return;
  }
  ++picture_counter_;
  CommandManager::GetInstance()->SendCommand(kCommandPictureUrl, {CommandArg::Text(url)}, false);
  AddPicturePage(PicturePage(page, url, local_path, IsStudentPicture(url)));
  if (Courseware* model = GetCourseware(kCoursewarePicture)) {
    emit SignalSwitchCoursewarePage(model->GetPage(page));
    SendPageChange(kCoursewarePicture, page);
  }
  ui_->stackedWidget->setCurrentWidget(ui_->wid_pic);
  if (page < ui_->listwid_pic->count())
    if (QListWidgetItem* item = ItemOf(kCoursewarePicture, page))
      ui_->listwid_pic->setCurrentItem(item);
}

// ---- the student's pictures ----

void O2OCoursewareFormEx::AddStuUploadImage(std::string url) {
  Courseware* model = GetCourseware(kCoursewarePicture);
  const std::wstring folder = model ? model->GetFolder() : std::wstring();
  if (folder.empty() || !QFileInfo(QString::fromStdWString(folder)).isDir()) return;
  const int page = ParsePageNumber(url);
  if (!IsWebUrl(url) || !IsPageInReach(kCoursewarePicture, page)) return;
  ++picture_counter_;
  CountPeerPages(kCoursewarePicture, page);
  AddPicturePage(PicturePage(page, url, L"", true));
  ShowToast(L"学生已经上传图片，请注意查看！", 3);
  DownloadStudentImage(url, folder);
}

void O2OCoursewareFormEx::DownloadStudentImage(const std::string& url, const std::wstring& folder) {
  const std::string target = UTF16ToUTF8(folder);
  const std::string name = DownloadName(url);
  const std::string file = target + name;
  if (!student_fetches_->Begin(url, file)) return;
  auto downloaded = ToWeakCallback([this, url, file](std::string path) {
    // A fetch that is not a whole picture leaves nothing behind in the folder.
    if (path.empty()) QFile::remove(QString::fromStdString(file));
    emit SignalUpdateImage(url, UTF8ToUTF16(path));
  });
  std::shared_ptr<StudentPictureFetches> fetches = student_fetches_;
  auto completion = [fetches, file, downloaded](std::string path) {
    if (fetches->Completed(file)) downloaded(path);
  };
  int request = 0;
  FileFetcher().FetchImage(url, target, FetchCompletion(completion), true, nullptr, name, &request);
  if (request > 0) fetches->SetRequest(url, request);
}

void O2OCoursewareFormEx::SlotUpdateImage(std::string url, std::wstring local_path) {
  student_fetches_->Delivered(url);
  const bool student = IsStudentPicture(url);
  const int page = ParsePageNumber(url);
  if (Exists(local_path)) {
    if (student) ShowToast(tr("CLASS_ONLINE_STU_UPLOAD_IMAGE_MSGTOAST").toStdWString(), 3);
  } else {
    ShowToast(tr("CLASS_ONLINE_LOAD_IMAGE_FAIL_MSGTOAST").toStdWString(), 3);
  }
  AddPicturePage(PicturePage(page, url, local_path, student));
}

void O2OCoursewareFormEx::AddStuUploadImageInRoom(std::string url) {
  const int page = ParsePageNumber(url);
  if (!IsWebUrl(url) || !IsPageInReach(kCoursewarePicture, page)) return;
  ++picture_counter_;
  CountPeerPages(kCoursewarePicture, page);
  // The classroom labels it as the teacher's upload.
  AddPicturePage(PicturePage(page, url, L"", false));
}
