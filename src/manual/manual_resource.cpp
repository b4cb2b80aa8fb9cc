/*
 * Translates between the JSON of the teacher's manual resources and the local BaseFileInfo
 * records. On the way in, ReadResourceObject fills a record from a list reply and hands its "ext"
 * text to ReadManualExt. MakeNewResourceRecord builds the same kind of record from the values of a
 * create request. On the way out, the Build functions assemble a jsoncpp value and turn it into
 * text through ManualStyledJson. The functions keep no state, so they can be called in any order.
 */
#include "manual/manual_resource.h"

#include "base/utf_util.h"
#include "common/json_util.h"

const char kManualFolderExt[] = "null\n";

int32_t ManualResTypeForSubject(int32_t subjectId) {
  return subjectId == kSubjectGo ? kManualResGo : kManualResChess;
}

std::string ManualStyledJson(const Json::Value& value) {
  return json_util::StyledUtf8(value);
}

// Starting from an object value makes a call with no field set give an empty object, not the null
// text that marks a folder. A field set to 0 is still written, so 0 and absent stay distinct.
std::string BuildManualExt(const ManualExtFields& fields) {
  Json::Value ext(Json::objectValue);
  if (fields.version) ext["version"] = *fields.version;
  if (fields.chessEduType) ext["chess_edu_type"] = *fields.chessEduType;
  if (fields.filenameExtension) ext["chess_filename_extension"] = *fields.filenameExtension;
  if (fields.roadType) ext["chess_road_type"] = *fields.roadType;
  if (fields.firstPlayer) ext["first_player"] = *fields.firstPlayer;
  return ManualStyledJson(ext);
}

void ReadManualExt(const std::string& ext, BaseFileInfo& info) {
  if (ext.empty()) return;
  Json::Value root;
  if (!json_util::ParseJson(ext, root)) return;
  // Once the text parses, version is overwritten even when the member is missing. The two members
  // below keep their earlier value in info unless the text really has them.
  info.version = json_util::GetInt(root, "version");
  const Json::Value& edu = json_util::Member(root, "chess_edu_type");
  if (!edu.isNull()) info.chess_edu_type = json_util::ToInt(edu);
  const Json::Value& suffix = json_util::Member(root, "chess_filename_extension");
  if (!suffix.isNull()) info.chess_filename_extension = json_util::ToString(suffix);
}

BaseFileInfo ReadResourceObject(const Json::Value& object) {
  BaseFileInfo info;
  info.id = json_util::GetInt64(object, "id");
  info.title = UTF8ToUTF16(json_util::GetString(object, "title"));
  info.parentId = json_util::GetInt64(object, "parentId");
  info.resType = json_util::GetInt(object, "resType");
  info.gmtUpdate = json_util::GetInt64(object, "gmtUpdate");
  info.resource = json_util::GetString(object, "resource");
  ReadManualExt(json_util::GetString(object, "ext"), info);
  return info;
}

// Takes only the board mode and the file name extension from ext; the id and version stay at the
// defaults of BaseFileInfo.
BaseFileInfo MakeNewResourceRecord(int32_t resType, const std::string& titleUtf8,
                                   int64_t parentId, const std::string& ext,
                                   const std::string& resource) {
  BaseFileInfo info;
  info.resType = resType;
  info.resource = resource;
  info.title = UTF8ToUTF16(titleUtf8);
  info.parentId = parentId;
  Json::Value root;
  if (!ext.empty() && json_util::ParseJson(ext, root)) {
    info.chess_edu_type = json_util::GetInt(root, "chess_edu_type");
    if (json_util::HasMember(root, "chess_filename_extension"))
      info.chess_filename_extension = json_util::GetString(root, "chess_filename_extension");
  }
  return info;
}

ApiParams BuildFolderPageQuery(int page, int limit, int64_t folderId, bool nonEmptyOnly) {
  ApiParams params;
  params["parentId"] = std::to_string(folderId);
  params["limit"] = std::to_string(limit);
  // Pages count from 0: page 2 with a limit of 30 starts at offset 60. The cast widens before
  // multiplying, so a high page number cannot overflow int.
  params["offset"] = std::to_string(static_cast<int64_t>(limit) * page);
  params["orderBy"] = "gmtUpdate";
  if (nonEmptyOnly) params["hasNull"] = "false";
  return params;
}

// Empty texts and a parentId of 0 are left out of the body instead of being sent as empty members.
std::string BuildAddResourceBody(int32_t resType, const std::string& titleUtf8,
                                 int64_t parentId, const std::string& ext,
                                 const std::string& resource) {
  Json::Value body(Json::objectValue);
  body["resType"] = resType;
  body["title"] = titleUtf8;
  if (!resource.empty()) body["resource"] = resource;
  if (!ext.empty()) body["ext"] = ext;
  if (parentId != 0) body["parentId"] = static_cast<Json::Int64>(parentId);
  return ManualStyledJson(body);
}

namespace {
Json::Value IdArray(const std::vector<__int64>& ids) {
  Json::Value array(Json::arrayValue);
  for (__int64 id : ids) array.append(static_cast<Json::Int64>(id));
  return array;
}
}  // namespace

std::string BuildDeleteResourcesBody(const std::vector<__int64>& ids) {
  // An empty list is sent as the null value: the service reads it as nothing to delete.
  Json::Value body;
  // Assigning the first member is what turns the null value into an object.
  if (!ids.empty()) body["ids"] = IdArray(ids);
  return ManualStyledJson(body);
}

// Unlike the delete body, an empty id list is still sent here, as an empty array.
std::string BuildMoveResourcesBody(const std::vector<__int64>& ids, int64_t targetId) {
  Json::Value body(Json::objectValue);
  body["ids"] = IdArray(ids);
  body["parentId"] = static_cast<Json::Int64>(targetId);
  return ManualStyledJson(body);
}

std::string BuildRenameResourceBody(int64_t id, const std::string& titleUtf8) {
  Json::Value body(Json::objectValue);
  body["id"] = static_cast<Json::Int64>(id);
  body["title"] = titleUtf8;
  return ManualStyledJson(body);
}
