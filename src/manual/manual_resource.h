#pragma once

// The teacher's manual library as the service keeps it: resource type codes, the
// "ext" text stored with a manual, and the request bodies and replies of the
// user-resource endpoint. Bodies and "ext" are jsoncpp styled text (three-space
// indent, sorted keys, " : ", final line feed), which the service stores verbatim.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "api/api_caller.h"
#include "common/base_file_info.h"
#include "common/meta_types.h"
#include "manual/manual_file_reader.h"

// resType of a resource.
enum ManualResType : int32_t {
  kManualResFolder = 0,
  kManualResChess = 1,
  kManualResGo = 2,
};

// Subject ids of the signed-in teacher (kSubjectGo 1047, kSubjectChess 1048) come with
// the file reader.

// Board mode of a manual (chess_edu_type).
enum ChessEducationMode : int32_t {
  kChessEduTeaching = 0,  // "教学模式"
  kChessEduPlaying = 1,   // "对弈模式"
};

// Every page and dialog asks for folder pages of this many records.
constexpr int kManualPageSize = 30;

// The "ext" of a folder: the styled text of the null value.
extern const char kManualFolderExt[];  // "null\n"

// The "ext" version the import writes.
constexpr int kManualImportVersion = 13;

// The kind of manual the teacher's subject makes: Go for 1047, chess for any other.
int32_t ManualResTypeForSubject(int32_t subjectId);

// jsoncpp's styled text of a value (what the service and the editor page expect).
std::string ManualStyledJson(const Json::Value& value);

// The members of a manual's "ext"; absent optionals are not written.
struct ManualExtFields {
  std::optional<int32_t> version;
  std::optional<int32_t> chessEduType;
  std::optional<std::string> filenameExtension;
  std::optional<int32_t> roadType;     // Go: 0 = 9 lines, 1 = 13, 2 = 19
  std::optional<int32_t> firstPlayer;  // chess: 0 White, 1 Black
};
std::string BuildManualExt(const ManualExtFields& fields);

// Reads version, chess_edu_type and chess_filename_extension of an "ext" text into
// info; an empty or unreadable text leaves them as they are.
void ReadManualExt(const std::string& ext, BaseFileInfo& info);

// One resource object of a list reply (members missing or of another type read as 0
// or empty; a title that is not UTF-8 reads as empty).
BaseFileInfo ReadResourceObject(const Json::Value& object);

// The local record of a resource being created, before the reply gives its id.
// The record also keeps the resource address it was created with, so that a manual
// imported a moment ago opens and loads from the cache like any other.
BaseFileInfo MakeNewResourceRecord(int32_t resType, const std::string& titleUtf8,
                                   int64_t parentId, const std::string& ext,
                                   const std::string& resource = "");

// Query of one folder page: "parentId", "limit", "offset" (page x limit), "orderBy",
// and "hasNull" = "false" when nonEmptyOnly.
ApiParams BuildFolderPageQuery(int page, int limit, int64_t folderId, bool nonEmptyOnly);

// Bodies of the create, delete, move and rename requests.
std::string BuildAddResourceBody(int32_t resType, const std::string& titleUtf8,
                                 int64_t parentId, const std::string& ext,
                                 const std::string& resource);
std::string BuildDeleteResourcesBody(const std::vector<__int64>& ids);
std::string BuildMoveResourcesBody(const std::vector<__int64>& ids, int64_t targetId);
std::string BuildRenameResourceBody(int64_t id, const std::string& titleUtf8);
