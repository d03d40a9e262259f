// The editor layer: nothing to start or stop.
#include "layers.h"

extern "C" ResultCode EdELayerInit(void)
{
    return RC_OK;
}

extern "C" ResultCode EdELayerTerminate(void)
{
    return RC_OK;
}
