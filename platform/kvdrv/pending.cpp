// The exporters, until they are built.
#include "kvdrv.h"

extern "C" ResultCode RVSave(EViewRef*, UStr, VRMLOptions*, LList*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode RHSave(EViewRef*, UStr, HTMLOptions*, LList*)
{
    return RC_NOT_IMPLEMENTED;
}
