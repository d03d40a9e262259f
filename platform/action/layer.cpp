// The action layer: nothing to start or stop.
#include "layers.h"

extern "C" ResultCode AELayerInit(void)
{
    return RC_OK;
}

extern "C" ResultCode AELayerTerminate(void)
{
    return RC_OK;
}
