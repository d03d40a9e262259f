// Runtime exports whose behaviour a later issue builds. Each does nothing and answers
// failure; the issue that builds the behaviour removes it from here.
#include "kvdr.h"

// Freeing the render data of a part by its kind. The deletes call it only for parts that
// carry render data, which nothing makes yet.
extern "C" ResultCode RPartRenderDel(void*)
{
    return RC_FAIL;
}
