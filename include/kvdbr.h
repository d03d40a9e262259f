/* kvdbr.dll: the native file reader. It fills an RFile from a project, catalog or template
   file through the runtime's exports; platform/kvdbr/FORMAT.md describes the format.
   Every call takes an RFile whose FileT the caller attached, and answers 0, 1 for a missing
   file or FileT (or an RFile that already holds a model), a file error 100-113 (105 for data
   that does not fit the format), or 3 when memory runs out. A failed scan or read leaves the
   RFile as it was. */
#ifndef KVDBR_H
#define KVDBR_H

#include "kvtypes.h"
#include "kvdr.h"

#ifdef __cplusplus
extern "C" {
#endif

ResultCode BRInitialize(void);          /* 0: ready */
ResultCode BRTerminate(void);
ResultCode BROpen(RFile* file);         /* opens the FileT (a URL is downloaded) */
/* The file properties, string tables, file table and file summary only. */
ResultCode BRScan(RFile* file);
/* The whole model, advancing the shell's progress bar from 0 to 100. */
ResultCode BRRead(RFile* file);
ResultCode BRClose(RFile* file);        /* also after a failed scan or read */

#ifdef __cplusplus
}
#endif

#endif
