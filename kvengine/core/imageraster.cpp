// The raster of a background picture, loaded from the program's "Images" folder once per
// background definition and shared by all of its instances.
#include <string.h>
#include "scenebuild.h"

namespace {

// Only a plain file name is looked up in the image folder: a name from a file must not lead
// anywhere else.
bool BareName(const char* name)
{
    return name && name[0] && strpbrk(name, "\\/:") == nullptr && strcmp(name, ".") != 0 &&
           strcmp(name, "..") != 0;
}

// The picture file made into a raster on the device context; 0 with a code when it cannot
// be read.
ResultCode RasterLoad(const char* name, HDC dc, RRas** raster)
{
    UStr path = nullptr;
    ResultCode rc = EImagePathGet(name, &path);
    if (rc != RC_OK)
        return rc == RC_NOMEM ? rc : RC_FAIL;
    HGLOBAL dib = nullptr;
    rc = EDIBLoadFromFile(&dib, path);
    UStrDel(path);
    if (rc != RC_OK)
        return RC_FAIL;
    HBITMAP bitmap = nullptr;
    rc = EBitmapCreateFromDIB(&bitmap, dib, dc);
    EDIBDestroy(dib);
    if (rc != RC_OK)
        return RC_FAIL;
    const RBitmapPair pair = {dc, bitmap};
    *raster = RenderRasterFromBitmap(&pair, 1);
    DeleteObject(bitmap);
    return RC_OK;
}

} // namespace

extern "C" ResultCode EImagePathGet(const char* name, UStr* path)
{
    if (!path)
        return RC_FAIL;
    *path = nullptr;
    if (!BareName(name))
        return RC_FILE_NOT_FOUND;
    UStr folder = ProjectDirectorySearch(const_cast<char*>("1Images"), 0);
    if (!folder)
        return RC_FAIL;
    *path = EPathJoin(folder + 1, name);
    UStrDel(folder);
    return *path ? RC_OK : RC_NOMEM;
}

extern "C" ResultCode EImageRasterGet(RFile* file, RPartInst* background)
{
    RBackgroundRender* own = static_cast<RBackgroundRender*>(EInstRender(background, PART_BACKGROUND));
    if (!file || !own || !own->name)
        return RC_FAIL;
    if (own->raster)
        return RC_OK;
    RFile* defFile = nullptr;
    void* found = nullptr;
    ResultCode rc = RDefFromInst(file, background, &defFile, &found);
    if (rc != RC_OK && rc != RC_FOUND_BY_ID)
        return rc;
    RPartDef* def = static_cast<RPartDef*>(found);
    RBackgroundRender* shared = def && def->code == DECL_PART_DEF && def->kind == PART_BACKGROUND
                                    ? static_cast<RBackgroundRender*>(def->render)
                                    : nullptr;
    // One raster serves every instance of the definition; the definition owns it.
    if (shared && shared->raster) {
        own->raster = own->lentRaster = shared->raster;
        return RC_OK;
    }

    const char* name = own->name[0] == '1' ? own->name + 1 : nullptr;
    if (!BareName(name))
        return RC_FAIL;
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    if (!dc)
        return RC_FAIL;
    RRas* raster = nullptr;
    rc = RasterLoad(name, dc, &raster);
    ReleaseDC(desktop, dc);
    if (rc != RC_OK)
        return rc;
    // A raster the renderer could not make stays 0, so that the next call tries again.
    if (shared) {
        shared->raster = raster;
        own->raster = own->lentRaster = raster;
    } else {
        own->raster = raster;
    }
    return RC_OK;
}
