#pragma once

/*
 * Storage uploads: a file goes to the storage's upload host either in one multipart
 * form (fields "token", "key", "file") or resumably, in blocks of 4 MiB with a
 * notification as each block's bytes go out. A result code of 200 means success.
 *
 * The upload host is "https://upload.storage.example" unless the environment variable
 * KMV_QINIU_UP_HOST or Qiniu_Set_UpHost names another; a host that is not https (plain
 * http only on loopback) fails every upload with code -1 and the reason. TLS is
 * verified against the system's store plus "all.pem" beside the program and the file
 * named by KMV_EXTRA_CA_FILE, when present. Redirects are not followed; a reply is
 * read up to 1 MiB. Success needs the host's receipt: a 200 without "key" and "hash"
 * is a failure (-1).
 */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef long long Qiniu_Int64;

/* code 200 = success; otherwise the HTTP status of a refusal, or -1 when no answer
 * came (local file, connection, TLS); message is valid until the client's next call
 * or its clean-up. */
typedef struct Qiniu_Error {
  int code;
  const char* message;
} Qiniu_Error;

/* Zero-fill, then Qiniu_Client_InitNoAuth; end with Qiniu_Client_Cleanup. */
typedef struct Qiniu_Client {
  void* impl;
  size_t bufferSize;
} Qiniu_Client;

/* What the storage reports for a stored object; texts owned by the client. */
typedef struct Qiniu_Io_PutRet {
  const char* key;
  const char* hash;
} Qiniu_Io_PutRet;
typedef Qiniu_Io_PutRet Qiniu_Rio_PutRet;

/* Optional settings of a form upload (NULL for none). */
typedef struct Qiniu_Io_PutExtra {
  const char* mimeType; /* of the file part; default application/octet-stream */
} Qiniu_Io_PutExtra;

/* Progress of one block: offset = bytes of this block uploaded so far. */
typedef struct Qiniu_Rio_BlockResult {
  const char* ctx; /* the block's receipt once it is complete, else NULL */
  Qiniu_Int64 offset;
} Qiniu_Rio_BlockResult;

typedef void (*Qiniu_Rio_FnNotify)(void* recvr, int blockIndex, int blockSize,
                                   Qiniu_Rio_BlockResult* result);

/* Settings of a resumable upload; zero-fill, then set what is needed. */
typedef struct Qiniu_Rio_PutExtra {
  void* notifyRecvr;
  Qiniu_Rio_FnNotify notify;
} Qiniu_Rio_PutExtra;

typedef struct Qiniu_File Qiniu_File;
typedef struct Qiniu_FileInfo {
  Qiniu_Int64 size;
} Qiniu_FileInfo;

/* Per-upload set-up and clean-up of the library (flags are ignored). */
void Qiniu_Servend_Init(long flags);
void Qiniu_Servend_Cleanup(void);
/* Ends every transfer under way within about a second, with code -1, so that the
 * process can end without a transfer still running on another thread; transfers
 * started afterwards are not affected. */
void Qiniu_Servend_AbortTransfers(void);
/* Uploads go to the configured host; there is no region lookup to turn off. */
void Qiniu_Rgn_Disable(void);
/* Where uploads go, e.g. "https://127.0.0.1:4443/storage"; NULL or "" restores the
 * default. Applies to uploads started afterwards. */
void Qiniu_Set_UpHost(const char* url);

void Qiniu_Client_InitNoAuth(Qiniu_Client* client, size_t bufferSize);
void Qiniu_Client_Cleanup(Qiniu_Client* client);

/* Form upload of the local file under key with the upload token. */
Qiniu_Error Qiniu_Io_PutFile(Qiniu_Client* client, Qiniu_Io_PutRet* ret, const char* uptoken,
                             const char* key, const char* localFile, Qiniu_Io_PutExtra* extra);

/* The size of a local file. */
Qiniu_Error Qiniu_File_Open(Qiniu_File** file, const char* path);
Qiniu_Error Qiniu_File_Stat(Qiniu_File* file, Qiniu_FileInfo* info);
void Qiniu_File_Close(Qiniu_File* file);

/* Number of 4 MiB blocks of a file of that size (0 for an empty file). */
int Qiniu_Rio_BlockCount(Qiniu_Int64 size);
/* Resumable upload: the blocks one after another, then the file made of them. The
 * notification runs on the calling thread. */
Qiniu_Error Qiniu_Rio_PutFile(Qiniu_Client* client, Qiniu_Rio_PutRet* ret, const char* uptoken,
                              const char* key, const char* localFile, Qiniu_Rio_PutExtra* extra);

#ifdef __cplusplus
}
#endif
