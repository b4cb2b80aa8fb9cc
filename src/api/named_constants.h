#pragma once

#include <array>
#include <vector>
#include <string>

// The program's fixed vocabulary: window registry keys, crash relaunch keys,
// invitation status words, library and folder names, image MIME types and the
// chess engine's piece letters. Read from any thread; never written.

// Registry keys of the top-level windows. Each window class sets its kClassName
// from here; eight keys differ from their class names.
namespace window_keys {
inline const std::wstring kMainWindow = L"MainWindow";
inline const std::wstring kCefWebviewWindow = L"CefWebviewWindow";
inline const std::wstring kCrashFormEx = L"CrashFormEx";
inline const std::wstring kLoginWindow = L"LoginWindow";  // LargeLoginFormEx
inline const std::wstring kUpdateFormEx = L"UpdateFormEx";
inline const std::wstring kFeedbackWindow = L"FeedbackWindow";  // FeedbackFormEx
inline const std::wstring kServiceProtocolWindow = L"ServiceProtocolWindow";  // ServiceProtocolFormEx
inline const std::wstring kDeviceDetectPopFormEx = L"DeviceDetectPopFormEx";
inline const std::wstring kCallWindow = L"CallWindow";
inline const std::wstring kMissedCallsFormEx = L"MissedCallsFormEx";
inline const std::wstring kClassOnlineWindow = L"ClassOnlineWindow";
inline const std::wstring kChangePriceForm = L"ChangePriceForm";
inline const std::wstring kUploadProgressWindow = L"UploadProgressWindow";
inline const std::wstring kGoBoardRecordWindows = L"GoBoardRecordWindows";  // GoBoardRecordWindow
inline const std::wstring kChessBoardRecordWindows = L"ChessBoardRecordWindows";  // ChessBoardRecordWindow
inline const std::wstring kGoBoardRecordListWindows = L"GoBoardRecordListWindows";  // GoBoardRecordListWindow
inline const std::wstring kChessBoardRecordListWindows = L"ChessBoardRecordListWindows";  // ChessBoardRecordListWindow
inline const std::wstring kImageClipWindow = L"ImageClipWindow";
inline const std::wstring kImageViewForm = L"ImageViewForm";
inline const std::wstring kLargeEvaluateFormEx = L"LargeEvaluateFormEx";
inline const std::wstring kBillFormEx = L"BillFormEx";
inline const std::wstring kGetCashUnavailableFormEx = L"GetCashUnavailableFormEx";
inline const std::wstring kClassRoomWindow = L"ClassRoomWindow";
inline const std::wstring kClassPopupStudent = L"ClassPopupStudent";  // PopupStudentForm
}  // namespace window_keys

// Command-line keys of the relaunch after a crash ("LoginCookie" and "UserId" complete
// the argument list).
inline const std::wstring kRelaunchKeyAppCrash = L"AppCrash";
inline const std::wstring kRelaunchKeyAccount = L"Account";
inline const std::wstring kRelaunchKeyErrCode = L"ErrCode";

// The "action" of a call posted to the call-action endpoint.
inline const std::string kInviteScholarAccept = "scholar_accept";
inline const std::string kInviteScholarCancel = "scholar_cancel";
inline const std::string kInviteScholarWaitTimeout = "scholar_wait_timeout";
inline const std::string kInviteBusy = "busy";
inline const std::string kInviteScholarDecline = "scholar_decline";
// The counterpart's words; this client neither sends nor compares them.
inline const std::string kInviteParentAccept = "parent_accept";
inline const std::string kInviteParentCancel = "parent_cancel";
inline const std::string kInviteParentDecline = "parent_decline";
inline const std::string kInviteParentWaitTimeout = "parent_wait_timeout";

// Library and folder names.
inline const std::wstring kNimAudioLibrary = L"libnim_audio.so";
inline const std::wstring kNimAudioFolder = L"audio/";
inline const std::wstring kNimImageFolder = L"image/";
inline const std::string kImFilesFolder = "im_files";

// Image MIME types.
inline const std::wstring kMimeGif = L"image/gif";
inline const std::wstring kMimeJpeg = L"image/jpeg";
inline const std::wstring kMimePng = L"image/png";
inline const std::wstring kMimeBmp = L"image/bmp";

// Chess piece letters by the engine's piece code: 0, 7 and 8 are blanks.
inline constexpr char kPieceToChar[] = " PNBRQK  pnbrqk";

// Command-line value of a key: the argument after the first occurrence of the key
// that has one; "" otherwise.
std::wstring CommandLineValue(const std::wstring& key, const std::vector<std::wstring>& args);
