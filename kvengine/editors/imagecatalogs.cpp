// The image catalogs listed in the settings: finding or opening one, dropping the backgrounds
// whose picture has gone from "Images", and walking the whole list.
#include <stdio.h>
#include "imagecatalogs.h"
#include <stdlib.h>
#include "anyfile.h"
#include "../core/scenebuild.h"

// Reads ImageFile1 up to the stored count and skips empty entries: with a count of 3 and no
// ImageFile2, entries 1 and 3 are visited. Each name is handed over to the callback, which must
// delete it. The first result other than RC_OK ends the walk and is returned.
ResultCode EdImageCatalogNamesWalk(const std::function<ResultCode(UStr name)>& visit)
{
    const int32_t count = static_cast<int32_t>(GetPrivateProfileIntA("Images", "NumberOfImageFiles", 0, EINI_FILE));
    for (int32_t i = 1; i <= count; ++i) {
        char key[32], value[260] = "";
        snprintf(key, sizeof key, "%s%d", "ImageFile", static_cast<int>(i));
        GetPrivateProfileStringA("Images", key, "", value, sizeof value, EINI_FILE);
        if (!value[0])
            continue;
        UStr name = UStrBuildCpy(nullptr, '1', value);
        if (!name)
            return RC_NOMEM;
        ResultCode rc = visit(name);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

// Returns the catalog from the engine's table of open files, so the caller must not free it. Mode
// 1 opens a catalog that is not open yet; with other modes that case gives null.
extern "C" RFile* EdImageCatalogOpen(UStr name, int32_t mode)
{
    Engine* engine = EngineGet();
    if (!name || !engine)
        return nullptr;
    UStr folder = ProjectDirectorySearch(const_cast<char*>("1Catalog"), 0);
    if (!folder)
        return nullptr;
    UStr path = EPathJoin(folder + 1, name + 1);
    UStrDel(folder);
    if (!path)
        return nullptr;
    int32_t index = EFileFind(engine->openFiles, nullptr, path, nullptr, nullptr);
    // Opening reports only a result code, so the table is searched again for the new entry.
    if (index < 0 && mode == 1 && ESFile(&path, 1) == RC_OK)
        index = EFileFind(engine->openFiles, nullptr, path, nullptr, nullptr);
    UStrDel(path);
    return index >= 0 ? static_cast<RFile*>(LHTableItemGet(engine->openFiles, index)) : nullptr;
}

extern "C" ResultCode EdImageCatalogPurge(RFile* catalog)
{
    RPartInst** list = nullptr;
    int32_t count = 0;
    ResultCode rc = EFileBackgroundsGet(catalog, &list, &count);
    if (rc != RC_OK) {
        free(list);
        return rc;
    }
    // "Images" is made by the first imported background: a catalog without backgrounds (the
    // Imported Images catalog after a material import) has nothing to look for there.
    if (count > 0) {
        UStr folder = ProjectDirectorySearch(const_cast<char*>("1Images"), 0);
        // Pictures that cannot be found count as gone below. Failing here keeps a missing folder
        // from emptying the whole catalog.
        rc = folder ? RC_OK : RC_FAIL;
        UStrDel(folder);
    }
    for (int32_t i = 0; rc == RC_OK && i < count; ++i) {
        RPartInst* background = list[i];
        const RBackgroundRender* render = static_cast<const RBackgroundRender*>(EInstRender(background, PART_BACKGROUND));
        if (!render || !render->name) {
            rc = RC_FAIL;
            break;
        }
        if (!EInstIsLive(background))
            continue;
        UStr path = nullptr;
        ResultCode found = EImagePathGet(render->name + 1, &path);
        bool exists = found == RC_OK && FileExist(path + 1, nullptr);
        UStrDel(path);
        // Running out of memory says nothing about the picture, so it ends the purge instead of
        // dropping the background.
        if (found == RC_NOMEM) {
            rc = found;
        } else if (!exists) {
            // The save below drops the definition: the open files that use it learn first.
            RFile* defFile = nullptr;
            void* def = nullptr;
            rc = RDefFromInst(catalog, background, &defFile, &def);
            // A definition found by its ID serves as well as a direct match.
            if (rc == RC_FOUND_BY_ID)
                rc = RC_OK;
            if (rc == RC_OK)
                rc = EdDeletedDefUsersUpdate(defFile, static_cast<RPartDef*>(def));
            if (rc == RC_OK && (rc = EdInstRenderRemove(catalog, nullptr, background, 1)) == RC_OK)
                catalog->modified = FILEMARK_MODIFIED;
        }
    }
    free(list);
    // The mark may also have been set before this call, so earlier unsaved changes are written
    // too, even when no background was dropped.
    if (rc == RC_OK && catalog->modified != FILEMARK_CLEAN)
        rc = EFileSave(catalog, nullptr, nullptr, catalog->prop.kind);
    return rc;
}

extern "C" ResultCode EdImageCatalogsCheck(int32_t mode)
{
    return EdImageCatalogNamesWalk([mode](UStr name) {
        RFile* catalog = EdImageCatalogOpen(name, mode);
        UStrDel(name);
        // A catalog that is not open, or cannot be opened, is passed over and the walk goes on; a
        // failed purge stops it.
        return catalog ? EdImageCatalogPurge(catalog) : RC_OK;
    });
}
