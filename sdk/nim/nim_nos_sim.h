#pragma once

/*
 * Test controls of the stand-in's NOS storage (libnim.so). Not part of the SDK's
 * interface: tests resolve these with dlsym on the loaded library.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Stores `size` bytes as the resource at `url`, as if uploaded before. False for an
 * empty URL or more than the store takes for one resource. */
bool nim_sim_nos_put(const char* url, const char* data, int64_t size);

/* While held, transfers wait instead of running; releasing runs them in order. Stopping
 * a waiting transfer makes it end with the stopped code. */
void nim_sim_nos_hold(bool hold);

#ifdef __cplusplus
}
#endif
