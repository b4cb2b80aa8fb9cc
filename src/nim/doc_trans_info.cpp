/*
 * Reads JSON about transcoded documents and media transfers into plain records. ParseDoc does the
 * field work for both document readers, one taking a single object and the other an "infos" array.
 * The transfer helpers fill their outputs from plain arguments or from the "res_id" of a JSON
 * extension.
 */
#include "nim/doc_trans_info.h"

#include "nim/nim_sdk_instance.h"

namespace nim {

namespace {

// Most fields are overwritten even when their key is absent, so the defaults of the struct do not
// survive. Only file_path_ and upload_status_ keep their earlier value then.
void ParseDoc(const Json::Value& v, DocTransInfo& info) {
  info.id_ = JsonString(JsonMember(v, "id"));
  info.name_ = JsonString(JsonMember(v, "name"));
  info.source_type_ = JsonInt(JsonMember(v, "source_type"));
  info.size_ = JsonInt64(JsonMember(v, "size"));
  info.pic_type_ = JsonInt(JsonMember(v, "pic_type"));
  info.state_ = JsonInt(JsonMember(v, "state"));
  info.url_prefix_ = JsonString(JsonMember(v, "url_prefix"));
  info.page_num_ = JsonInt(JsonMember(v, "page_num"));
  info.ext_ = JsonString(JsonMember(v, "ext"));
  if (JsonHas(v, "file_path")) info.file_path_ = JsonString(JsonMember(v, "file_path"));
  if (JsonHas(v, "upload_status")) info.upload_status_ = JsonInt(JsonMember(v, "upload_status"));
  const Json::Value& pics = JsonMember(v, "pic_info");
  if (pics.isArray())
    for (const Json::Value& p : pics) {
      DocTransPicInfo pic;
      pic.quality_ = JsonInt(JsonMember(p, "quality"));
      pic.width_ = JsonInt(JsonMember(p, "width"));
      pic.height_ = JsonInt(JsonMember(p, "height"));
      pic.size_ = JsonInt64(JsonMember(p, "size"));
      info.pic_info_.push_back(pic);
    }
}

}  // namespace

bool ParseDocTransInfo(const std::string& text, DocTransInfo& info) {
  Json::Value v;
  if (!ParseJsonObject(text, v)) return false;
  ParseDoc(v, info);
  return true;
}

int32_t ParseDocTransInfoList(const std::string& text, std::list<DocTransInfo>& list) {
  Json::Value v;
  if (!ParseJsonObject(text, v)) return 0;
  const Json::Value& infos = JsonMember(v, "infos");
  if (infos.isArray())
    for (const Json::Value& item : infos) {
      // A fresh record for each entry keeps page pictures, which ParseDoc appends, from running
      // over into the next document.
      DocTransInfo info;
      ParseDoc(item, info);
      list.push_back(info);
    }
  // The count is taken from the text, not from the list: "count" 57 with 20 entries returns 57 and
  // appends 20.
  return JsonInt(JsonMember(v, "count"));
}

bool MakeDownloadMediaResult(const std::string& file_path, const std::string& call_id,
                             const std::string& res_id, DownloadMediaResult& out) {
  out.file_path_ = file_path;
  out.call_id_ = call_id;
  out.res_id_ = res_id;
  return true;
}

bool GetUploadResId(const std::string& url, const std::string& json_extension,
                    UploadMediaResult& out) {
  out.url_ = url;
  Json::Value v;
  // When the extension is not an object, res_id_ keeps what the caller had in it.
  if (ParseJsonObject(json_extension, v)) out.res_id_ = JsonString(JsonMember(v, "res_id"));
  return true;
}

// The result is true even if the extension cannot be read; res_id is then left as it was.
bool GetProgressResId(const std::string& json_extension, std::string& res_id) {
  Json::Value v;
  if (ParseJsonObject(json_extension, v)) res_id = JsonString(JsonMember(v, "res_id"));
  return true;
}

}  // namespace nim
