// The generator's stand-ins for the engine's callbacks that it does not compile in, and for
// the shell: referenced files are opened through the host, nothing is built for display, and
// the shell's services only note the error boxes. The engine's record, view map, open-file
// search, names and clipboard are its real ones, compiled in.
#include "host.h"
#include "uishell.h"
#include "kvengine_private.h"

// ---- The engine's side ----------------------------------------------------------------------

// The engine finds a referenced file from the program's folder; at build time there is none,
// and the files a source imports are made in this run, so the host finds them by name.
extern "C" ResultCode ESImportFileOpen(UStr name, RFile** file, int32_t* index)
{
    return cg::HostImportOpen(name, file, index);
}

extern "C" ResultCode ESWorldTreeDestroy(int32_t)
{
    return RC_OK;
}

extern "C" UStr EdFileSummaryNameGet(RFile* file)
{
    return file && file->prop.summary ? EFileStringGet(file, file->prop.summary->nameIndex) : nullptr;
}

// Nothing is built for display.
extern "C" ResultCode EBuildPart(RPartInst*)
{
    return RC_FAIL;
}

extern "C" ResultCode EBuildDeclLight(RPartInst*, RPartInst*)
{
    return RC_FAIL;
}

extern "C" ResultCode EBuildDecl3d(RPartInst*, RPartInst*)
{
    return RC_FAIL;
}

extern "C" ResultCode EBuildInsertedView(RFile*, RPartInst*, RPartInst*)
{
    return RC_FAIL;
}

extern "C" ResultCode EUndoListNew(LList** list)
{
    *list = LListNew();
    return *list ? RC_OK : RC_NOMEM;
}

extern "C" ResultCode EUndoListDel(LList* list)
{
    return LListDel(list);
}

// Embedded pictures are not decoded here.
extern "C" ResultCode EDIBLoad(HGLOBAL*, FileT*, const char*)
{
    return RC_FAIL;
}

extern "C" ResultCode EBitmapCreateFromDIB(HBITMAP*, HGLOBAL, HDC)
{
    return RC_FAIL;
}

extern "C" ResultCode EBitmapUpSideDown(HBITMAP*, HDC)
{
    return RC_FAIL;
}

extern "C" ResultCode EDIBDestroy(HGLOBAL dib)
{
    if (dib)
        GlobalFree(dib);
    return RC_OK;
}

// ---- The shell's side -------------------------------------------------------------------------

extern "C" ResultCode SEProgressBarDisplay(void)
{
    return RC_OK;
}

extern "C" ResultCode SEProgressBarHide(void)
{
    return RC_OK;
}

extern "C" ResultCode SEProgressBarTextSet(const char*, const char*)
{
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueSet(uint16_t)
{
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueIncr(uint16_t)
{
    return RC_OK;
}

extern "C" int32_t SEProgressBarValueGet(void)
{
    return 0;
}

extern "C" ResultCode SEProgressBarValueReset(void)
{
    return RC_OK;
}

extern "C" ResultCode SEReportError(ResultCode code, UStr fileName)
{
    cg::HostReport(code, fileName);
    return RC_OK;
}

extern "C" ResultCode SEToolbarEnable(uint32_t, int32_t)
{
    return RC_OK;
}

extern "C" HTable* SObjViewTableGet(void)
{
    return nullptr;
}

extern "C" ResultCode SObjViewTableCloseViews(HTable*, RFile*)
{
    return RC_OK;
}
