#pragma once

// Records of transcoded documents and of NOS storage transfers, with their readers.

#include <cstdint>
#include <list>
#include <string>

namespace nim {

struct DocTransPicInfo {
  int32_t quality_ = 1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int64_t size_ = 0;
};

struct DocTransInfo {
  std::string id_;
  std::string name_;
  int32_t source_type_ = 1;
  int64_t size_ = 0;
  int32_t pic_type_ = 10;
  int32_t state_ = 1;
  std::string url_prefix_;
  int32_t page_num_ = 0;
  std::string ext_;
  std::list<DocTransPicInfo> pic_info_;
  std::string file_path_;
  int32_t upload_status_ = 0;
};

struct DownloadMediaResult {
  std::string file_path_;
  std::string call_id_;
  std::string res_id_;
};

struct UploadMediaResult {
  std::string url_;
  std::string res_id_;
};

// A progress report of one transfer.
struct ProgressData {
  std::string res_id_;
};

// False (record untouched) unless a JSON object; page pictures are appended.
bool ParseDocTransInfo(const std::string& text, DocTransInfo& info);
// The object's "count" (0 unless a JSON object); the "infos" entries are appended.
int32_t ParseDocTransInfoList(const std::string& text, std::list<DocTransInfo>& list);
// Always true.
bool MakeDownloadMediaResult(const std::string& file_path, const std::string& call_id,
                             const std::string& res_id, DownloadMediaResult& out);
// Always true; the resource id comes from the extension's "res_id" when it is an object.
bool GetUploadResId(const std::string& url, const std::string& json_extension,
                    UploadMediaResult& out);
bool GetProgressResId(const std::string& json_extension, std::string& res_id);

}  // namespace nim
