/* kvdrv.dll: the scene of a view exported as a VRML 1.0 or 2.0 world, or as an HTML page with
   a preview picture or the world embedded. Reads the runtime's records and the renderer's
   objects; every file is written beside its target and replaces it only when complete. */
#ifndef KVDRV_H
#define KVDRV_H

#include "kvtypes.h"
#include "baselib.h"
#include "anyfile.h"
#include "kvengine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The world of the view's scene instance (format word 64 or 128) to path; with entireScene 0
   only the parts of the selection (an LList of EdSelListEntry, or null). 0, 1 for bad
   arguments, 3 out of memory, 100-113 a file error. */
ResultCode RVSave(EViewRef* ref, UStr path, VRMLOptions* options, LList* selection);
/* The page to path, with "base.jpg" (format 512: the view camera's last picture) or "base.wrl"
   (64, 128) beside it, base being the page's name without extension. As RVSave, and 6 when
   the picture cannot be taken. */
ResultCode RHSave(EViewRef* ref, UStr path, HTMLOptions* options, LList* selection);

#ifdef __cplusplus
}
#endif

#endif
