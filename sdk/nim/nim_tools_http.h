#pragma once

/*
 * HTTP tools of the IM SDK: downloads to a file and requests with a reply, run on the
 * tools' own thread. Every callback of a request runs on that thread; the completion
 * callback is the last one a request gets (no progress after it). Handles are
 * positive; 0 means "not created".
 */

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int NimHttpRequestHandle;

/* End of a download: success (transfer complete and HTTP 2xx; the file then holds the
 * whole body) and the response code: the HTTP status when one arrived, else the
 * transfer library's error code (below 100); 63 when the body (after content
 * decoding) passed the tools' limit (32 MiB for a reply, 2 GiB for a file).
 *
 * Redirects are followed to https only, at most five; a request that carries a body or
 * headers beyond Accept, Accept-Language, Content-Type, Range and User-Agent is never
 * redirected to another scheme, host or port (it ends with success false and the
 * redirect's status). */
typedef void (*nim_http_download_completed_cb)(const void* user_data, bool success,
                                               int response_code);
/* End of a request with a reply: as above, plus the reply body (length given, not
 * necessarily text). */
typedef void (*nim_http_request_completed_cb)(const void* user_data, bool success,
                                              int response_code, const char* reply,
                                              size_t reply_length);
/* Progress in bytes: upload total, uploaded so far, download total, downloaded so far
 * (a total of 0 means not known yet). */
typedef void (*nim_http_progress_cb)(const void* user_data, double upload_total,
                                     double uploaded, double download_total,
                                     double downloaded);
/* Average speeds so far, bytes per second. */
typedef void (*nim_http_speed_cb)(const void* user_data, double upload_speed,
                                  double download_speed);
/* Once, before the completion: bytes actually sent and received and average speeds. */
typedef void (*nim_http_transfer_cb)(const void* user_data, double uploaded,
                                     double upload_speed, double downloaded,
                                     double download_speed);

/* Starts the tools' thread; later calls do nothing. */
void nim_http_init(void);
/* Stops the thread. Requests not completed yet complete at once with success false
 * (response code 42, "aborted"), created but never posted ones too. Called from a
 * callback of the tools, it only asks the thread to end. */
void nim_http_uninit(void);

/* A request that writes the URL's body to the file at path (UTF-8). The file appears
 * only when the download succeeded; a failed one leaves nothing behind. */
NimHttpRequestHandle nim_http_create_download_file_request(const char* url, const char* path,
                                                           nim_http_download_completed_cb cb,
                                                           const void* user_data);
/* As nim_http_create_download_file_request, for the bytes of the URL's body from
 * range_start (0-based) to its end: the file holds exactly those. A server that answers
 * a start above 0 with the whole body (200, not 206) fails the download (success false,
 * its status), since the file would not hold what was asked. */
NimHttpRequestHandle nim_http_create_download_file_range_request(const char* url, const char* path,
                                                                 long long range_start,
                                                                 nim_http_download_completed_cb cb,
                                                                 const void* user_data);
/* A request that sends body (length bytes, may be NULL/0) and collects the reply. It
 * is a GET unless nim_http_set_request_method_as_post is called. */
NimHttpRequestHandle nim_http_create_request(const char* url, const char* body, size_t length,
                                             nim_http_request_completed_cb cb,
                                             const void* user_data);

/* Settings of a created request, before it is posted; 0 on success, -1 for an
 * unknown or already posted handle. A header whose value is empty is not sent. */
int nim_http_add_request_header(NimHttpRequestHandle handle, const char* name,
                                const char* value);
int nim_http_set_request_progress_cb(NimHttpRequestHandle handle, nim_http_progress_cb cb,
                                     const void* user_data);
int nim_http_set_request_speed_cb(NimHttpRequestHandle handle, nim_http_speed_cb cb,
                                  const void* user_data);
int nim_http_set_request_transfer_cb(NimHttpRequestHandle handle, nim_http_transfer_cb cb,
                                     const void* user_data);
int nim_http_set_request_method_as_post(NimHttpRequestHandle handle);
/* Limit of the whole transfer in milliseconds; 0 = none (a stalled transfer still
 * ends after 60 s without data). */
int nim_http_set_timeout(NimHttpRequestHandle handle, int timeout_ms);
/* Ends the transfer (success false) when it moves fewer than
 * low_speed_limit bytes per second during low_speed_time seconds; both above 0, else -1.
 * Without it the limit is 1 byte per second over 60 seconds. */
int nim_http_set_low_speed(NimHttpRequestHandle handle, int low_speed_limit, int low_speed_time);
/* Proxy: type 0 none, 1 HTTP, 4 SOCKS4, 5 SOCKS5; user and password may be NULL. */
int nim_http_set_proxy(NimHttpRequestHandle handle, int type, const char* host,
                       unsigned short port, const char* user, const char* password);

/* Starts the request. Returns its handle (the request id), or -1 for an unknown or
 * already posted handle, -2 when the tools are not initialised (the completion then
 * runs at once, on the caller's thread, with success false and code -2). */
int nim_http_post_request(NimHttpRequestHandle handle);

/* Cancels a created or posted request: 0 when it was found, and then none of its
 * callbacks runs any more once this returns (its completion never comes); -1 for an
 * unknown handle (never created, or already completed). */
int nim_http_remove_request(NimHttpRequestHandle handle);

/* The tools' own log: a line per posted request and per completion, appended to the
 * file at path (UTF-8). A later call switches to the new file; NULL or "" ends it. */
void nim_http_init_log(const char* path);
/* Whether the tools' log is on. */
bool nim_http_is_init_log(void);

/* Tests only: limits in bytes of a reply and of a downloaded file for requests posted
 * afterwards; 0 restores the default. */
void nim_http_set_limits_for_testing(long long reply_bytes, long long file_bytes);

#ifdef __cplusplus
}
#endif
