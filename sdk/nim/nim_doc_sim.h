#pragma once

/*
 * Test control of the stand-in's document transcoding (libnim.so). Not part of the
 * SDK's interface: tests resolve these with dlsym on the loaded library. Texts returned
 * are released with nim_global_free_buf. Scripted failures of the document exports go
 * through nim_sim_fail_next (nim_sim.h); notifications with any text through
 * nim_sim_inject("nim_doctrans_reg_notify_cb", code, 0, text).
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The file at `file_path` has been uploaded with the transcoding request
 * `json_extension` (an object with "upload_type" 1, "name", "source_type", "pic_type"):
 * a new document starts transcoding and the notification callback hears of it (200,
 * state 2). Its id, or "" when the file is missing or the request is not one. */
char* nim_sim_doc_upload(const char* file_path, const char* json_extension);

/* The transcoding of document `id` succeeds with `page_num` pages (1 to 1000): the page
 * pictures of qualities 1 and 2 are written as files, which the page addresses name
 * with "file://", and the notification callback hears of it (200, state 4). False when
 * no such document is transcoding. */
bool nim_sim_doc_finish(const char* id, int32_t page_num);

/* The transcoding of document `id` fails with `code` (state 3, reported with `code`).
 * False when no such document is transcoding. */
bool nim_sim_doc_fail(const char* id, int32_t code);

#ifdef __cplusplus
}
#endif
