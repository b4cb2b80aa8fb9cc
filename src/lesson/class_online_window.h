#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "api/api_result.h"
#include "base/weak_callback.h"
#include "channel/draw_op_info.h"
#include "command/chess_cmd_info_vector.h"
#include "command/command_manager.h"
#include "common/call_records.h"
#include "common/lesson_records.h"
#include "lesson/lesson_top_bar_tools.h"
#include "ui/base_window.h"

class QCloseEvent;
class QEvent;
class QFrame;
class QPropertyAnimation;
class ChessBasketFormEx;
class ChessBoard;
class ChessButton;
class ChessMarkForm;
class ChessSettingDialog;
class ClassOnlineAgoraOutToast;
class ClassOnlineGoBoardFormEx;
class ClassOnlineLeftBasketFormEx;
class ClassOnlineMaskFormEx;
class ClassOnlineRightVediobarFormEx;
class ClassOnlineToolBarFormEx;
class ClassOnlineTopbarFormEx;
class DrawBoard;
class GoButton;
class GoMarkForm;
class O2OCoursewareFormEx;
struct LogUploadInfo;
struct MarkChange;
struct SettingInfo;

// Each reads its switch from the settings store every time.
bool IsChessMusicOn();
bool IsChessLayoutMarkOn();
bool IsChessCountOn();
bool IsChessLastMarkOn();
bool IsChessRangeTipOn();
bool IsChessLastTipOn();

// This client's lesson command version (setting "cmd_version"); 0 when missing or not a
// number.
int ReadCmdVersionSetting();

// What the video bar is built from.
struct VediobarInitInfo {
  bool is_audition = false;
  std::string student_head_url;
  std::string student_name;
  int trial_balance = 0;
};

// A student chess move kept while an earlier one is still animated.
struct QueuedChessMove {
  int32_t from_x = -1;
  int32_t to_x = -1;
  int32_t from_y = -1;
  int32_t to_y = -1;
  std::string move_text;
  int32_t role = 0;  // the piece code
};

// What the lesson window reaches above its folder (reports to the service). Start-up
// installs them; an empty function drops the report.
struct ClassOnlineWindowServices {
  std::function<void(const LogUploadInfo&)> report_log_upload;
  // Analytics event: name and compact JSON properties.
  std::function<void(const std::string& name, const std::string& properties)> report_event;
  // The signed-in teacher's user id.
  std::function<int64_t()> user_id;
};
void SetClassOnlineWindowServices(ClassOnlineWindowServices services);
const ClassOnlineWindowServices& GetClassOnlineWindowServices();

// The teacher's window of one live one-to-one lesson: one student, one call, one Go or
// chess board set, audio and video, courseware and the lesson clock. At most one exists;
// it is registered as "ClassOnlineWindow" and reached through ClassOnlineManager.
//
// Lives on the UI thread and changes its state there only: replies and task-thread
// ticks reach it as its own queued signals or as closures bound to its weak flag, which
// run on the UI thread. Hook connections from the process-wide stores are direct calls
// on the UI thread. Deleted by Qt when its close is accepted.
class ClassOnlineWindow : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  ClassOnlineWindow(int subject_type, One2OneCallInfo call_info, QWidget* parent = nullptr);
  ~ClassOnlineWindow() override;

  // The lesson is ending: set by the end sequence and the destructor, cleared by the
  // next window's constructor. UI thread only.
  static bool s_closing_;

  bool eventFilter(QObject* watched, QEvent* event) override;
  std::wstring GetWindowClassName() const override;
  std::wstring GetWindowId() const override;
  void OnInitWindow() override;

  // ---- construction and wiring ----
  void CreateCoursewareForm();
  void StartLessonMedia();
  void RequestServerTime();
  void InitLessonConnections();
  void ApplyBoardDisplaySettings();
  bool IsPointOnBoard(int x, int y) const;
  // The loading and connection-lost toasts.
  void CreateLessonToasts();

  // ---- start, version, clock, log file ----
  void CheckStartCourseState();
  // The accepted start's hand-over of the board: the boards, the basket and the tool bar
  // take the teacher's mouse, the covers go.
  void FreeBoardsForTeaching();
  void SendExchangeVersionCommand();
  void StartPeerVersionWait();
  void OnLessonClockTick();
  void StartLessonLogFile(uint64_t course_id);
  void StartRecordingService();
  // The lesson-log file name of a confirmed lesson.
  std::wstring LessonLogFilePath(uint64_t course_id, int64_t now_ms) const;

  // ---- heartbeat, billing, audition ----
  void StartServerHeartbeat();
  void StopServerHeartbeat();
  void ApiHeartCheckCourse();
  // The check request that ends an audition lesson; its reply raises
  // SignalAuditionClassClose.
  void RequestAuditionCheck();

  // ---- ending and closing ----
  // Virtual so that tests can see the end sequence being entered.
  virtual void EndLesson(bool b_send_cmd, bool b_server_out);
  void OnCloseWinFromPeer();
  void RequestEndCourse(int end_by);
  virtual void EndImAndDelayClose(int delay_seconds);
  void SendLessonEndNotice();
  void StopRecordingService();

  // ---- reconnection ----
  void ConnectReconnectSignals();
  void StartChannelCheckTask();
  void CheckDataChannel();
  void OnRejoinChannelResult(std::string channel, int code);
  // Hides what a lost connection shows (toast, cover, basket lock) once the lesson has
  // ended on a broken heartbeat.
  void ClearReconnectIndications();

  // ---- boards ----
  void CreateBoardForms();
  void CreateGoStoneWidgets();
  void CreateChessPieceWidgets();
  void SetMarkCursor(int mark);
  void ResetMarkTool();
  void SetHandDrawing(bool on);
  void SetEraser(bool on);
  void OnBoardCanvasStroke(int operation, double x, double y);
  void HandleGoBoardClick(int x, int y);
  void AnimateMoveStone(QPoint from, QPoint to);
  void AnimatePlayStone(QPoint start, QPoint target);
  void AnimateStudentStone(QPoint start, QPoint target);
  void CreateNewBoard(CreateResult result);
  void ShowBoardFromList(CreateResult result);
  int ShowBoardAt(int index);
  void ApplyBoardInfo(int side_to_move, CreateResult info, int auto_take);
  void SetPlayersInfo(std::string white_name, std::string white_url, std::string black_name,
                      std::string black_url);
  void ApplyGoBoardSize(bool rule_mode);
  void ResetBoardTools();
  void UpdateOperationLock();

  // ---- manuals, history, courseware, tools ----
  void LoadManualIntoLesson(std::wstring name, std::string resource, int education_mode,
                            int white_player, int black_player);
  void InitBoardFromManual();
  void OnHistoryGameLoad(int index);
  void OnHistoryGameSave(bool current_board, int index, std::wstring name, int64_t value);
  void OnScheduleWBWriteFile();
  void OnBoardMarkOp(const MarkChange& mark);
  void OnBoardSettingsChanged(const SettingInfo& settings);
  void ShowDeviceCheck();
  void OnDeviceCheckClosed();
  void SetGoRemoveTool();
  void PickGoStone(int colour);
  void ChooseMarkTool(int kind);
  void ClearBoardMarks();

 signals:
  void OnNotifyOnlineTime(QString text);
  void OnNotifyBalanceInfo(OnlineBalanceInfo info);
  void SignalUpdateStuBalance(std::string balance);
  void SignalRemainTime(int seconds);
  void SignalBalanceNotEnough();
  void SignalAutoEnd();
  void SignalHeartError(bool is_tea);
  void SignalServTime(int code, std::wstring msg, uint64_t ser_time);
  void SignalStartCourse(bool b_success, uint64_t course_time, std::wstring msg);
  void SignalFailedReceiveStuStart();
  void SinalWaitPeerVersionOut();
  void SignalOnFinishClass(bool force_appraise);
  void SignalAuditionClassClose(ApiResult result);
  void SignalDoLastClose(int code, int data, std::wstring msg, int delay_seconds);
  void SignalOnDelayClose();
  void SignalRejoinChannelFailed();
  void SignalResetStartBtn();
  void OnNotifyLeftQLReset();

 public slots:
  // ---- window, start, version, clock, billing ----
  void OnReceiveMin();
  void OnReceivePostStartCourse();
  void SlotStartCourse(bool b_success, uint64_t course_time, std::wstring msg);
  void SlotFailedReceiveStuStart();
  void ReceiveStuStartCourse(uint64_t course_id);
  void SlotExchangePeerVersion(int peer_version);
  void SlotWaitPeerVersionOut();
  void SlotGetServTime(int code, std::wstring msg, uint64_t ser_time);
  void SlotAutoEnd();
  void SlotHeartError(bool b_is_tea);
  void SlotCommandRefreshBalance();
  void SlotStuChangeBalance();
  void SlotBalanceNotEnough();
  void OnModifyPrice();
  void SlotAuditionClassClose(ApiResult result);
  void SlotShowAuditionTip();

  // ---- ending and closing ----
  void OnReceiveClose(bool b_send_cmd, bool b_server_out);
  void OnReceiveClose(bool b_send_cmd);
  void OnReceiveClose();
  void OnReceivePostEndCourse();
  void OnReceiveEndCourse(uint64_t course_id);
  void SlotOnFinishClass(bool force_appraise);
  void SlotDoLastClose(int code, int data, std::wstring msg, int delay_seconds);
  void SlotOnDelayClose();

  // ---- reconnection and channel events ----
  void SlotRejoinChannelFailed();
  void SlotStuDisconnectedWithServer(uint64_t course_id);
  void SlotUserDisconnect(DisconnectUser side);
  void SlotUserReconnectSuccess(DisconnectUser side);
  void SlotReconnectTimeout();
  void SlotUpdateReconnectCountdown(int seconds);
  void SlotReconnectSendDataSucc();
  void SlotReconnectStartSendData();
  void SlotPeerAppStatusChange(int status);
  void SlotNimMemberNotifyCallback(std::string session_id, int channel_type, std::string uid,
                                   int code);
  void SlotNimControlNotifyCallback(std::string session_id, std::string info, std::string uid);
  void SlotNimRecDataCallback(std::string session_id, int channel_type, std::string uid,
                              std::string data);
  void SlotNimConnectNotifyCallback(std::string session_id, int channel_type, int code,
                                    std::string json);
  void SlotAgoraSignallingChannelJoinCb(std::string s_channel_id);
  void SlotAgoraSignallingChannelLeavedCb(std::string s_channel_id, int code);
  void SlotAgoraSignallingChannelJoinFailed(std::string s_channel_id, int error);
  void SlotAgoraSignallingChannelUserLeaved(std::string s_account, uint32_t uid);
  void SlotAgoraSignallingLogout(int ecode);
  void SlotAgoraSignallingMessageInstantReceive(std::string s_account, uint32_t uid,
                                                std::string s_msg);
  void SlotAgoraSignallingChannelInviteEnd(std::string s_channel_id, std::string s_account,
                                           uint32_t uid, std::string s_extra);
  void SlotAgoraMediaChannelLost();
  void SlotAgoraRejoinMediaChannelSuccess(std::string s_channel_id, uint32_t uid, int elapsed);
  void SlotAgoraMediaChannelUserOffline(uint32_t uid);

  // ---- boards ----
  void OnReceiveChangeBoardType(int type, int page);
  void OnReceiveStuChangeBoardType();
  void SlotClearBoardChess();
  void OnReceiveStuMoveChess(ChessCmdInfo chess_info);
  void OnReceiveQiMoveToQiBoard(QPoint pp, bool role);
  void OnReceiveGoBtnRemoveToQiLou(bool btn_role, int from_x, int from_y);
  void OnReceiveStuQiMoveToQiBoard(bool role, int type, QPoint pp);
  void OnReceiveStuDeleteGoBtn(bool role, int type, int from_x, int from_y);
  void OnReceiveBtnState(int type, int x, int y, int state, int role);
  void SlotHideMoveChessBtn();
  void OnFinishMoveMovie();
  void OnFinishPlayMovie();
  void OnFinishStuPlayMovie();
  void SlotGoAutoTakeState(int state);
  void OnBasketChessMoved(int type, int team, int x, int y);
  void OnBasketChessMoveEnd(int x, int y);
  void OnChessMoved(int type, int team, int x, int y);
  void OnChessMoveEnd();
  void OnChessPlacedAnimation(int id, int team, int type, int origin_x, int oringin_y,
                              int dest_x, int dest_y);
  void OnPlayChessBackToBasketAnimation(int id, int team, int type, int x, int y);
  void OnAnimationEnd();
  void OnChessStuMoveChess(int role, int x1, int y1, int x2, int y2);
  void OnStuChessAnimationEnd();
  void OnReceiveNewBoard();
  void OnReceiveCreateNewBoard(int type);
  // Whether a board kind from the peer is one this lesson's board has (Go 0-2, chess 3);
  // others are ignored, with a log line for the first few of a lesson.
  bool AcceptPeerBoardKind(int kind);
  void SlotTeaMoveChessInClass();
  void SlotBtnPlayDisable(int type);
  void SlotQiMoveInQiLou(int type);

  // ---- manuals, history, recovery ----
  void SlotClassLoadChessManual(std::wstring name, std::string resource, int education_mode,
                                int white_player, int black_player);
  void SlotInitTeaChessManual(int board_type);
  void SlotTeaLoadHistory();
  void SlotBoardChessUploadToManual(int code, std::wstring name);
  void SlotChessMoveBackForward(int direction, int count);
  void SlotRecoveryChessBoard(int chess_type, ChessInfoVector chess_vec);
  void SlotHookToResetChessBoardViaCommands(int board_key, ChessCmdInfoVector* commands,
                                            bool* handled);

  // ---- courseware, whiteboard, tabs, tools ----
  void SelectWindowById(int previous_tab, int tab);
  void OnStuChangePage(int pageType, int page);
  void OnStuDrawCommand(std::list<DrawOpInfo> list_info);
  void OnStuUploadImage(std::string url);
  void SlotToolBtnsClickChoose(int id);
  void SlotToolBtnsClickReset(int id);
  void SlotToolBtnsDefaultChoose();
  void SlotResetShouhuaOrErase();
  void SlotShowDetectForm();
  void SlotShowSettingDialog();

 protected:
  void closeEvent(QCloseEvent* event) override;

 public:
  // Members, in the order the lesson's code relies on. Every widget pointer is a Qt
  // child of the window; null until created. Written on the UI thread only.
  bool initialised_ = false;  // set last in OnInitWindow; peer commands before are dropped
  uint64_t server_time_ = 0;  // seconds, from the server-time reply
  bool student_confirmed_start_ = false;
  int subject_type_ = 0;  // 1047 Go, 1048 chess
  ClassOnlineGoBoardFormEx* go_board_form_ = nullptr;
  ChessBoard* chess_board_ = nullptr;
  DrawBoard* draw_board_chess_ = nullptr;
  DrawBoard* draw_board_go_ = nullptr;
  ChessMarkForm* chess_mark_form_ = nullptr;
  GoMarkForm* go_mark_form_ = nullptr;
  ClassOnlineRightVediobarFormEx* video_bar_ = nullptr;
  ClassOnlineToolBarFormEx* tool_bar_ = nullptr;
  ClassOnlineTopbarFormEx* top_bar_ = nullptr;
  O2OCoursewareFormEx* courseware_form_ = nullptr;
  One2OneCallInfo call_info_;
  WId video_win_id_ = 0;        // the peer's video
  WId other_video_win_id_ = 0;  // the own camera
  int ignored_board_kinds_ = 0;  // board kinds from the peer that no board has
  int board_size_ = 0;          // Go lines (9, 13, 19); 0 for chess or an unknown road type
  bool hand_draw_on_ = false;
  bool erase_on_ = false;
  GoButton* go_move_btn_ = nullptr;
  GoButton* go_move_btn2_ = nullptr;
  GoButton* go_play_btn_ = nullptr;
  GoButton* go_stu_play_btn_ = nullptr;
  // The five animations have no parent; the destructor deletes them.
  QPropertyAnimation* go_move_anim_ = nullptr;
  QPropertyAnimation* go_play_anim_ = nullptr;
  QPropertyAnimation* go_stu_play_anim_ = nullptr;
  // The student's flying stone shows at the first step of its flight, not at its start.
  bool stu_stone_shows_on_move_ = false;
  ClassOnlineLeftBasketFormEx* go_basket_form_ = nullptr;
  ChessBasketFormEx* chess_basket_form_ = nullptr;
  ChessButton* chess_move_btn_ = nullptr;
  ChessButton* chess_move_btn2_ = nullptr;
  ChessButton* chess_stu_move_btn_ = nullptr;
  QPropertyAnimation* chess_move_anim_ = nullptr;
  QPropertyAnimation* chess_stu_move_anim_ = nullptr;
  bool stu_chess_animating_ = false;
  bool force_appraise_ = false;
  bool auto_end_ = false;
  bool start_enabled_ = true;
  int start_check_count_ = 0;
  uint64_t course_id_ = 0;          // set when the student confirmed the start
  uint64_t pending_course_id_ = 0;  // sent with the start command, awaiting confirmation
  int lesson_seconds_ = 0;
  int heartbeat_fail_count_ = 0;
  bool balance_alert_ = false;
  double price_ = 0.0;
  int64_t server_time_local_ms_ = 0;
  nbase::WeakCallbackFlag heartbeat_flag_{this};
  nbase::WeakCallbackFlag clock_flag_{this};
  nbase::WeakCallbackFlag start_check_flag_{this};
  int page_type_ = 0;      // 0 board, 1 PPT, 2 whiteboard, 3 pictures
  int stu_page_type_ = 0;  // the page the student shows
  int page_index_ = 0;
  int stu_page_index_ = 0;
  bool title_pressed_ = false;
  QFrame* turn_lock_cover_ = nullptr;
  QFrame* lock_cover_ = nullptr;
  ClassOnlineMaskFormEx* mask_form_ = nullptr;
  bool heart_error_self_ = false;
  bool heart_error_peer_ = false;
  bool self_disconnected_ = false;
  bool close_pending_ = false;  // the close latch: the second of its two conditions closes
  ClassOnlineAgoraOutToast* disconnect_toast_ = nullptr;
  ClassOnlineAgoraOutToast* loading_toast_ = nullptr;
  nbase::WeakCallbackFlag channel_check_flag_{this};
  std::list<QueuedChessMove> queued_chess_moves_;
  int peer_version_ = 0;
  nbase::WeakCallbackFlag peer_version_flag_{this};
  ChessDisplaySettings board_settings_;
  ChessSettingDialog* setting_dialog_ = nullptr;
  int duel_mode_ = 0;     // 1 duel, 0 teaching
  int player_roles_ = 2;  // 0 teacher black, 1 teacher white, 2 teacher both, 3 student both
  int first_player_ = 0;
  int side_to_move_ = 0;  // 0 black, 1 white
  int cmd_vector_serial_ = 0;

  // Boards, manuals, courseware and tools: the helpers and state of their slots.
  class BaseMarkForm* CurrentMarkForm() const;
  DrawBoard* CurrentCanvas() const;
  void SetMarkLayerGeometry();
  DrawBoard* CreateBoardCanvas();
  void ResetGoStonePicking();
  void ApplyDrawTool(bool pen, bool on);
  void PrepareStudentStone(bool role, int type, const QPoint& start);
  void ShowStudentStoneOnceMoved(const QVariant& position);
  void ApplyPeerGoOperation(const ChessCmdInfo& info);
  void ApplyPeerChessOperation(const ChessCmdInfo& info);
  // In a duel the turn passes with every move of the peer that the board applied.
  void PassTurnAfterPeerMove();
  QPoint BasketCellPoint(int kind, int team) const;
  QPoint LabelCellOffset(const ChessButton* label) const;
  void RunPieceFlight(QPropertyAnimation* animation, ChessButton* label, const QPoint& start,
                      const QPoint& end);
  bool RouteBoardMouseEvent(QEvent* event);
  // False when the board's flight request belongs to a student's move (or cannot fly).
  bool TakesBoardFlight(int id);
  void TakeBoardFlight(int id, int team, int type);
  // Players by the sides the teacher plays; a pair outside 0/1 changes nothing.
  void FillPlayers(int black_is_teacher, int white_is_teacher, CreateResult* result) const;
  // The players JSON of command 71, or with the layout keys the board information of 67.
  std::string PlayersJson(const CreateResult& players, bool board_info) const;
  int RebuildBoardFromCommands(const ChessCmdInfoVector& commands, const CreateResult& info,
                               int side);
  // Replays the list onto the lesson's board; the side to move in rule mode, else `side`.
  int ReplayOntoBoard(const ChessCmdInfoVector& commands, int side);
  void ShowManualLoadingToast();
  void EndManualWait();
  void OnManualWaitTimeout();
  void SetWindowBackground(const char* resource);
  int CurrentBoardKind() const;
  void LeaveBoardPage();
  int DefaultToolId() const;
  // True while a peer chess operation is applied: the board's flight requests then belong
  // to the student's move.
  bool applying_peer_chess_ = false;
  // The board piece whose flight the student's move animation stands for; -1 none.
  int peer_chess_anim_piece_ = -1;
  // Guards the wait for a manual sent with command 71.
  nbase::WeakCallbackFlag manual_wait_flag_{this};

 signals:
  // The Go board size changed with a board-kind command (record views may follow it).
  void OnNotifyRefreshRecord();

  // ---- ending, closing and reconnection: additions ----
 public:
  // Set by the first failed reconnection (countdown run out or rejoin refused): a later
  // failure report finds it set and changes nothing.
  bool reconnect_failed_ = false;
};
