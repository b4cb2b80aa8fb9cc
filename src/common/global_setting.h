#pragma once

#include <json/value.h>

#include <string>

// The settings store: one JSON object of string keys and string values, kept in
// "_global_setting_.dat" in the application data folder as Base64 of the styled JSON
// text. It is read from its file once, on first use, and written back whole after
// every change, through a temporary file that replaces the old one only when complete.
// One lock guards the store, its load and its saves: read and write it through the
// functions below, never through the reference alone.

// The keys in use; the spellings are the file's own.
constexpr char kSettingCefInitialized[] = "cef_initlized";
constexpr char kSettingReadingSetting[] = "reading_setting";
constexpr char kSettingCmdVersion[] = "cmd_version";
constexpr char kSettingAgoraCameraPath[] = "agora_camera_path";
constexpr char kSettingAgoraMicphonePath[] = "agora_micphone_path";
constexpr char kSettingAgoraSpeakerPath[] = "agora_speaker_path";
constexpr char kSettingCameraPath[] = "camera_path";
constexpr char kSettingMicphonePath[] = "micphone_path";
constexpr char kSettingSpeakerPath[] = "speaker_path";
constexpr char kSettingChessLayoutMark[] = "chess_layout_mark";
constexpr char kSettingChessMusic[] = "chess_music";
constexpr char kSettingChessCount[] = "chess_count";
constexpr char kSettingChessLastMark[] = "chess_last_mark";
constexpr char kSettingChessRangeTip[] = "chess_range_tip";
constexpr char kSettingChessLastTip[] = "chess_last_tip";

// The store; the first call creates it and loads the file into it.
Json::Value& GetGlobalSetting();

// Fills root from the file. A missing or unreadable file logs a warning and leaves root
// as it was; bad Base64 or JSON logs a warning and leaves what the reader built
// (nothing when the text is not a JSON object).
void LoadGlobalSetting(Json::Value& root);

// Writes root's styled JSON text, Base64-encoded, to the file: the number of bytes
// written, or -1 (the old file then stays as it was). The folder is never created.
int SaveGlobalSetting(const Json::Value& root);

// The value of key as text: "" for null, arrays and objects, decimal text for numbers,
// "true"/"false" for booleans. A key that is absent is added as null, so the next save
// writes it.
std::string GetGlobalSettingValue(Json::Value& root, const std::string& key);

// Sets key to the string value and saves the whole object; the result of the save.
int SetGlobalSettingValue(Json::Value& root, const std::string& key, const std::string& value);

// How readers interpret the store's values:
// switches that are on only when the value is exactly "true" ("cef_initlized",
// "reading_setting");
bool IsGlobalSettingTrue(const std::string& key);
// options that are on unless the value is exactly "false" (the chess_* options);
bool IsGlobalSettingNotFalse(const std::string& key);
// numbers ("cmd_version"), parsed as far as they go: "15" is 15, "abc" is 0.
int GetGlobalSettingInt(const std::string& key);
