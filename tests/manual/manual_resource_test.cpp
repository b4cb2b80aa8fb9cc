/*
 * Checks how library resource objects become records and how requests become JSON text. Objects
 * parsed from literals are read into a BaseFileInfo, partly from an ext member that is itself JSON
 * held in a string. The builders go the other way, and their bodies are compared as whole strings,
 * so member order, indentation and the closing newline count as much as the values. The tests
 * share no state.
 */
#include "manual/manual_resource.h"

#include <gtest/gtest.h>

#include "common/json_util.h"

namespace {

Json::Value Parse(const std::string& text) {
  // A failed parse is recorded together with its text but does not end the test, since EXPECT lets
  // the function go on to return the value.
  Json::Value v;
  EXPECT_TRUE(json_util::ParseJson(text, v)) << text;
  return v;
}

TEST(ManualResourceTest, ReadsResourceObjectsAndTheirExt) {
  struct Case {
    const char* name;
    std::string object;
    int version;
    int eduType;
    std::string suffix;
  };
  // The literals are raw strings, so their backslashes belong to the JSON, and ext comes out as
  // text that needs a second parse. An ext that is empty, broken, null or not a string leaves 0, 0
  // and an empty suffix, while id 5 is still read.
  const Case cases[] = {
      {"empty ext", R"({"id":5,"ext":""})", 0, 0, ""},
      {"ext not JSON", R"({"id":5,"ext":"{oops"})", 0, 0, ""},
      {"version only", R"({"id":5,"ext":"{\"version\": 13}"})", 13, 0, ""},
      {"all read members",
       R"({"id":5,"ext":"{\"version\":13,\"chess_edu_type\":1,\"chess_filename_extension\":\"pgn\"}"})",
       13, 1, "pgn"},
      {"road type and first player change nothing",
       R"({"id":5,"ext":"{\"chess_road_type\":2,\"first_player\":1}"})", 0, 0, ""},
      {"folder ext null", R"({"id":5,"ext":"null\n"})", 0, 0, ""},
      {"ext of another type", R"({"id":5,"ext":12})", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BaseFileInfo info = ReadResourceObject(Parse(c.object));
    EXPECT_EQ(info.id, 5);
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.chess_edu_type, c.eduType);
    EXPECT_EQ(info.chess_filename_extension, c.suffix);
  }
}

TEST(ManualResourceTest, ReadsMembersLenientlyAndTitlesAsUtf16) {
  // 4294967297 is 2^32 + 1 and would come out as 1 if an id passed through 32 bits. The parentId
  // given as the string "12" still reads as the number 12.
  const BaseFileInfo info = ReadResourceObject(Parse(
      R"({"id":4294967297,"title":"开局 练习","parentId":"12","resType":2,"gmtUpdate":1700000000123,"resource":"https://x/y.gz"})"));
  EXPECT_EQ(info.id, 4294967297LL);
  EXPECT_EQ(info.title, L"开局 练习");
  EXPECT_EQ(info.parentId, 12);
  EXPECT_EQ(info.resType, kManualResGo);
  EXPECT_EQ(info.gmtUpdate, 1700000000123LL);
  EXPECT_EQ(info.resource, "https://x/y.gz");

  Json::Value bad;
  bad["title"] = std::string("\xff\xfe", 2);
  bad["id"] = Json::Value(Json::arrayValue);
  const BaseFileInfo hostile = ReadResourceObject(bad);
  EXPECT_TRUE(hostile.title.empty());
  EXPECT_EQ(hostile.id, 0);
}

TEST(ManualResourceTest, RequestBodiesAreStyledJsonWithOnlyTheMembersGiven) {
  // Parent 0 and empty ext or resource strings are left out of an add body. The move body below
  // does write parentId 0, because there it names the target.
  EXPECT_EQ(BuildAddResourceBody(1, "abc", 0, "", ""),
            "{\n   \"resType\" : 1,\n   \"title\" : \"abc\"\n}\n");
  EXPECT_EQ(BuildAddResourceBody(0, "目录", 7, kManualFolderExt, ""),
            "{\n   \"ext\" : \"null\\n\",\n   \"parentId\" : 7,\n   \"resType\" : 0,\n"
            "   \"title\" : \"目录\"\n}\n");
  EXPECT_EQ(BuildAddResourceBody(2, "t", 4294967297LL, "", "r"),
            "{\n   \"parentId\" : 4294967297,\n   \"resType\" : 2,\n   \"resource\" : \"r\",\n"
            "   \"title\" : \"t\"\n}\n");
  // With no ids the body is a JSON null, not an object holding an empty list.
  EXPECT_EQ(BuildDeleteResourcesBody({}), "null\n");
  EXPECT_EQ(BuildDeleteResourcesBody({3, 1}), "{\n   \"ids\" : [ 3, 1 ]\n}\n");
  EXPECT_EQ(BuildMoveResourcesBody({9}, 0), "{\n   \"ids\" : [ 9 ],\n   \"parentId\" : 0\n}\n");
  EXPECT_EQ(BuildRenameResourceBody(8, "新名"), "{\n   \"id\" : 8,\n   \"title\" : \"新名\"\n}\n");
}

TEST(ManualResourceTest, ExtAndNewRecords) {
  ManualExtFields fields;
  fields.version = 13;
  fields.chessEduType = 0;
  fields.filenameExtension = "sgf";
  fields.roadType = 1;
  const std::string ext = BuildManualExt(fields);
  EXPECT_EQ(ext,
            "{\n   \"chess_edu_type\" : 0,\n   \"chess_filename_extension\" : \"sgf\",\n"
            "   \"chess_road_type\" : 1,\n   \"version\" : 13\n}\n");

  const BaseFileInfo record = MakeNewResourceRecord(2, "名字", 6, ext);
  EXPECT_EQ(record.resType, 2);
  EXPECT_EQ(record.title, L"名字");
  EXPECT_EQ(record.parentId, 6);
  EXPECT_EQ(record.chess_filename_extension, "sgf");
  EXPECT_EQ(record.version, 0) << "version stays until a list reply replaces the record";
  EXPECT_EQ(record.id, 0);

  EXPECT_EQ(ManualResTypeForSubject(kSubjectGo), kManualResGo);
  EXPECT_EQ(ManualResTypeForSubject(kSubjectChess), kManualResChess);
  // A subject that is neither Go nor chess falls back to the chess type.
  EXPECT_EQ(ManualResTypeForSubject(0), kManualResChess);
}

TEST(ManualResourceTest, FolderPageQueryOffsetIsPageTimesLimit) {
  ApiParams page0 = BuildFolderPageQuery(0, 30, 0, false);
  EXPECT_EQ(page0["offset"], "0");
  EXPECT_EQ(page0["parentId"], "0");
  EXPECT_EQ(page0["orderBy"], "gmtUpdate");
  EXPECT_EQ(page0.count("hasNull"), 0u);
  ApiParams page2 = BuildFolderPageQuery(2, 30, 4294967297LL, true);
  EXPECT_EQ(page2["offset"], "60");
  EXPECT_EQ(page2["limit"], "30");
  EXPECT_EQ(page2["parentId"], "4294967297");
  EXPECT_EQ(page2["hasNull"], "false");
}

}  // namespace
