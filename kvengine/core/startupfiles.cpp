// The shell's start-up files: opened at start, saved at exit when they were modified, and
// looked for in the program's folders when they are not where their names say.
#include <string.h>
#include <string>
#include "kvengine_private.h"

// A name from the command line or the file history may be a work string: it is 8-bit text.
extern "C" int32_t ENameAsText(UStr* name)
{
    if (!name || !*name)
        return 0;
    if ((*name)[0] != '*')
        return 1;
    std::string text(*name + 1);
    UStr rebuilt = UStrBuildCpy(*name, '1', text.c_str());
    if (!rebuilt)
        return 0;
    *name = rebuilt;
    return 1;
}

extern "C" ResultCode EFileLocate(UStr* name)
{
    if (!name || !*name || (*name)[0] != '1')
        return RC_FAIL;
    char component[FILE_NAME_BUFFER];
    FileNameExtGet(*name + 1, component);
    UStr folder = EProgramFolderGet();
    if (!folder)
        return RC_FAIL;
    char* previous = EFolderEnter(folder + 1);
    if (!previous) {
        UStrDel(folder);
        return RC_FAIL;
    }

    ResultCode rc = RC_OK;
    char extension[FILE_NAME_BUFFER];
    UStr relative = nullptr;
    UStr full = nullptr;
    if (FileExtensionGet(component, extension) <= 0)
        rc = RC_FAIL;
    else if (_stricmp(extension, ".kvc") == 0)
        relative = EPathJoin("Catalog", component);
    else
        relative = UStrBuildCpy(nullptr, '1', component);
    if (rc == RC_OK && !relative)
        rc = RC_FAIL;
    if (rc == RC_OK) {
        if (FileExist(relative + 1, nullptr)) {
            full = EPathJoin(folder + 1, relative + 1);
            if (!full)
                rc = RC_FAIL;
        } else {
            // The search climbs from a folder string of its own.
            UStr from = UStrBuild(nullptr, folder);
            uint32_t attributes = 0;
            full = from ? FileRSearch(from, relative, &attributes) : nullptr;
            UStrDel(from);
            if (!full)
                rc = from ? RC_FILE_NOT_FOUND : RC_FAIL;
        }
    }
    if (rc == RC_OK) {
        UStr replaced = UStrBuild(*name, full);
        if (replaced)
            *name = replaced;
        else
            rc = RC_FAIL;
    }
    EFolderLeave(previous);
    UStrDel(full);
    UStrDel(relative);
    UStrDel(folder);
    return rc;
}

extern "C" ResultCode ESFile(UStr* name, int32_t mode)
{
    if (!name || !*name || !EngineGet())
        return RC_FAIL;
    if (!ENameAsText(name))
        return RC_STRING;
    if ((*name)[0] != '1')
        return RC_FAIL;
    if (!FileExist(*name + 1, nullptr)) {
        ResultCode rc = EFileLocate(name);
        // A file found nowhere cannot be open either: there is nothing to save.
        if (rc != RC_OK && mode == 1)
            return rc;
    }
    if (mode == 1)
        return ESFileOpen(*name);
    RFile* file = nullptr;
    if (RFileFromFileName(*name, &file) != RC_OK || !file)
        return RC_OK;
    if (file->modified != FILEMARK_CLEAN)
        return EFileSave(file, nullptr, nullptr, file->prop.kind);
    return RC_OK;
}
