/* kvdrb.dll: the native file writer (platform/kvdbr/FORMAT.md describes the format). */
#ifndef KVDRB_H
#define KVDRB_H

#include "kvtypes.h"
#include "baselib.h"
#include "kvdr.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the file's model, with code as its kind, to path (a type '1' string) or, when path
   is 0, to its FileT's name. The tables are expected packed (RFileCompress). The target is
   replaced only when the whole file was written. On success: *kind = code when kind is given;
   with a path, the FileT's name becomes the path and file-table entry 0's name its last
   component; the modified mark becomes 0. Answers 0, 1 for bad arguments or a model that
   cannot be stored, 3 when memory runs out, or a file error 100-113. */
ResultCode RBSave(RFile* file, UStr path, FileKind* kind, FileSaveTypeCode code);

#ifdef __cplusplus
}
#endif

#endif
