#pragma once

/*
 * Document transcoding exports of libnim.so. A document uploaded with a transcoding
 * request is turned into numbered page pictures; the library reports each change of a
 * document's state through the registered notification callback. Results and
 * notifications are (code, JSON text of one document or of a list, user data), with
 * 200 for success; a list is {"count": n, "infos": [documents]}.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*nim_doctrans_opt_cb_func)(int32_t res_code, const char* json_result,
                                         const void* user_data);

void nim_doctrans_reg_notify_cb(const char* json_extension, nim_doctrans_opt_cb_func cb,
                                const void* user_data);
void nim_doctrans_get_info(const char* id, const char* json_extension,
                           nim_doctrans_opt_cb_func cb, const void* user_data);
/* Up to `limit` documents, newest first, after the document `id` ("" from the newest). */
void nim_doctrans_get_info_list(const char* id, int32_t limit, const char* json_extension,
                                nim_doctrans_opt_cb_func cb, const void* user_data);
/* Answers with the deleted document. */
void nim_doctrans_del_info(const char* id, const char* json_extension,
                           nim_doctrans_opt_cb_func cb, const void* user_data);
/* The address of one page picture of a quality, or of the source file; released with
 * nim_global_free_buf. */
char* nim_doctrans_get_page_url(const char* url_prefix, int32_t pic_type, int32_t quality,
                                int32_t page_num);
char* nim_doctrans_get_source_file_url(const char* url_prefix, int32_t file_type);

#ifdef __cplusplus
}
#endif
