#pragma once

/*
 * The NOS storage exports of the IM SDK library: uploading a local file, downloading a
 * resource by URL or a message's attachment, stopping a transfer, and the callback of
 * the downloads the library makes by itself. Every callback is followed by its own user
 * data. A transfer reports progress, speed and transfer information before its one
 * result; the extension text of a result or report is a JSON object with "res_id".
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*nim_nos_upload_cb_func)(int res_code, const char* url, const char* json_extension,
                                       const void* user_data);
typedef void (*nim_nos_download_cb_func)(int res_code, const char* file_path,
                                         const char* call_id, const char* res_id,
                                         const char* json_extension, const void* user_data);
typedef void (*nim_nos_progress_cb_func)(int64_t completed_size, int64_t file_size,
                                         const char* json_extension, const void* user_data);
typedef void (*nim_nos_speed_cb_func)(int64_t speed, const char* json_extension,
                                      const void* user_data);
typedef void (*nim_nos_transfer_cb_func)(int64_t actual_size, int64_t speed,
                                         const char* json_extension, const void* user_data);

void nim_nos_reg_download_cb(nim_nos_download_cb_func cb, const void* user_data);
void nim_nos_upload(const char* local_file, nim_nos_upload_cb_func cb, const void* user_data,
                    nim_nos_progress_cb_func prg_cb, const void* prg_user_data);
/* The extension may name the transfer: {"task_id": "..."}, for nim_nos_stop_upload_ex. */
void nim_nos_upload_ex(const char* local_file, const char* json_extension,
                       nim_nos_upload_cb_func res_cb, const void* res_user_data,
                       nim_nos_progress_cb_func prg_cb, const void* prg_user_data,
                       nim_nos_speed_cb_func speed_cb, const void* speed_user_data,
                       nim_nos_transfer_cb_func transfer_cb, const void* transfer_user_data);
void nim_nos_download(const char* nos_url, nim_nos_download_cb_func cb, const void* user_data,
                      nim_nos_progress_cb_func prg_cb, const void* prg_user_data);
/* The extension may name the transfer: {"task_id": "..."}, for nim_nos_stop_download_ex. */
void nim_nos_download_ex(const char* nos_url, const char* json_extension,
                         nim_nos_download_cb_func res_cb, const void* res_user_data,
                         nim_nos_progress_cb_func prg_cb, const void* prg_user_data,
                         nim_nos_speed_cb_func speed_cb, const void* speed_user_data,
                         nim_nos_transfer_cb_func transfer_cb, const void* transfer_user_data);
/* The attachment of a message (its JSON text): "msg_attach" holds {"url", ...}. */
void nim_nos_download_media(const char* json_msg, nim_nos_download_cb_func cb,
                            const void* user_data, nim_nos_progress_cb_func prg_cb,
                            const void* prg_user_data);
void nim_nos_download_media_ex(const char* json_msg, const char* json_extension,
                               nim_nos_download_cb_func res_cb, const void* res_user_data,
                               nim_nos_progress_cb_func prg_cb, const void* prg_user_data,
                               nim_nos_speed_cb_func speed_cb, const void* speed_user_data,
                               nim_nos_transfer_cb_func transfer_cb,
                               const void* transfer_user_data);
void nim_nos_stop_upload_ex(const char* task_id, const char* json_extension);
void nim_nos_stop_download_ex(const char* task_id, const char* json_extension);
void nim_nos_stop_download_media(const char* json_msg);

#ifdef __cplusplus
}
#endif
