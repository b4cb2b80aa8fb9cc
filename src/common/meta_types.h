#pragma once

// The Windows spelling of the signed 64-bit integer, used in signal signatures. It must
// be long long (not int64_t, which is long here) so that "std::vector<__int64>" is the
// same type as Qt's "std::vector<qlonglong>".
#ifndef _MSC_VER
typedef long long __int64;
#endif

// Registers, for queued signals between threads, the records this folder defines, the
// standard strings and the integer aliases. Run once on the UI thread right after the
// QApplication is made, before any thread or window exists. Records owned by other
// folders are registered by those folders' own registration functions.
void RegisterMetaTypes();
