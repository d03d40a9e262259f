// 3D Studio streams into clumps through the converter library.
#include "convert3ds.h"
#include "kvengine_private.h"
#include "load3ds.h"

namespace {

// The DoubleSided option, read at the first conversion of the run and kept.
bool gDoubleSidedRead = false;
uint32_t gDoubleSided = 1;

constexpr int32_t kKind3DStudio = 6;

} // namespace

void EConvertOptionsForget(void)
{
    gDoubleSidedRead = false;
}

extern "C" ResultCode ConvertFromFile(FileT* source, RClump** out, int32_t kind, int32_t mode, uint32_t flags,
                                      uint32_t size)
{
    if (!source || !out)
        return E3DS_NO_SOURCE;
    if (kind != kKind3DStudio)
        return E3DS_BAD_KIND;
    if (mode != 1 && mode != 3)
        return E3DS_BAD_MODE;
    int32_t record = 4;
    if (!Imp3DS_Initialize(&record))
        return RC_FAIL;
    if (!gDoubleSidedRead) {
        gDoubleSided = GetPrivateProfileIntA("ApplicationOptions", "DoubleSided", 1, "Domvra3D.ini");
        gDoubleSidedRead = true;
    }
    if (gDoubleSided)
        flags |= L3DS_DOUBLE_SIDED;
    // The converter's own reading mode is always 2; the caller's mode is only checked.
    ResultCode rc = Convert_3DS_RW(source, out, flags, 2, size);
    Imp3DS_Uninitialize();
    return rc;
}
