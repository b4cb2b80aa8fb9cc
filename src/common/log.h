#pragma once

// Logging statements. Each macro opens a record for the calling source file and line
// with a level (or lesson kind) and a wide message template; arguments streamed into it
// fill "{0}", "{1}", ... in order, and the line is written when the statement ends:
//
//   LOG_MSG(L"CallManager::OnInvite channel: {0}, uid: {1}") << channel << uid;
//   CLOG_O2O(L"OneToOneWindow::OnStart course {0}") << courseId;

#include "common/log_record.h"
#include "common/log_writer.h"

// The general log at any level (a LogCommonLevel or a plain int).
#define LOG(level, fmt) LogRecord(__FILE__, __LINE__).SetLevelAndFormat((level), (fmt))

#define LOG_DBG(fmt) LOG(LV_DBG, fmt)
#define LOG_INF(fmt) LOG(LV_INF, fmt)
#define LOG_MSG(fmt) LOG(LV_MSG, fmt)
#define LOG_WAR(fmt) LOG(LV_WAR, fmt)
#define LOG_ERR(fmt) LOG(LV_ERR, fmt)
#define LOG_FTL(fmt) LOG(LV_FTL, fmt)
// Silenced levels: never written to a file.
#define LOG_INF_N(fmt) LOG(LV_INF_N, fmt)
#define LOG_MSG_N(fmt) LOG(LV_MSG_N, fmt)
#define LOG_WAR_N(fmt) LOG(LV_WAR_N, fmt)
#define LOG_ERR_N(fmt) LOG(LV_ERR_N, fmt)
#define LOG_FTL_N(fmt) LOG(LV_FTL_N, fmt)

// The log of the current lesson or call, with the lesson kind (a ClassOnlineLogType).
#define CLASS_LOG(type, fmt) \
  ClassOnlineLogRecord(__FILE__, __LINE__).SetLevelAndFormat((type), (fmt))

#define CLOG_BANKE(fmt) CLASS_LOG(CLT_BANKE, fmt)
#define CLOG_O2M(fmt) CLASS_LOG(CLT_O2M, fmt)
#define CLOG_O2O(fmt) CLASS_LOG(CLT_O2O, fmt)
#define CLOG_CALL(fmt) CLASS_LOG(CLT_CALL, fmt)
