/* action.dll and editor.dll: the layer libraries the engine starts and stops with itself.
   Each answers 0 when ready or when all went well; anything else stops the engine's start. */
#ifndef LAYERS_H
#define LAYERS_H

#include <stdint.h>
#include "kvtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

ResultCode AELayerInit(void);
ResultCode AELayerTerminate(void);
ResultCode EdELayerInit(void);
ResultCode EdELayerTerminate(void);

#ifdef __cplusplus
}
#endif

#endif
