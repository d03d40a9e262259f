// The Imported Images catalog: found among the open files, opened from the "Catalog" folder or
// written there from the engine's template, and taken over by the user; and the imports that
// add a material, a picture or a background to it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "imageimport.h"
#include "anyfile.h"
#include "textcopy.h"
#include "worldwin.h"
#include "../core/scenebuild.h"
#include "../core/stringids.h"
#include "imagecatalogs.h"

// Gets hold of the user's image catalog and adds image definitions to it. A caller takes the
// catalog from EdImageCatalogGet, which finds, opens or creates it and stamps the user's number,
// and then passes it with a filled record to EdImportDispatch, which builds the scene's identifier
// from that stamped number. A new image goes through EdImageDefMake for its definitions, gets an
// instance in the scene's definition and a live one in the open scene, and the open files are
// rebuilt. Up to the live instance a failure is undone; after it the additions stay and the
// catalog is saved.
EdMessageBoxFn gEdImportMessageBox = MessageBoxA;

namespace {

constexpr const char* kCatalogName = "Imported_Images.kvc";
constexpr uint32_t kCatalogWord = 47495220;
// Word 1 of the identifiers of the three scenes that receive imports. With the user's number in
// word 0 and kSceneWord in word 2 they must match the scenes the catalog holds, or the imports
// find no scene.
constexpr uint32_t kBackgroundsWord = 47517660, kMaterialsWord = 47604060, kPicturesWord = 47607660;
constexpr uint32_t kSceneWord = 0x03010000;
constexpr int kTemplateResource = 133;
constexpr SummaryID kUnivFileID = {{0, 23803200, 0}};
constexpr uint32_t kUnivPicture = kEdUnivPicture, kUnivMaterial = 128, kUnivBackground = 117;
constexpr int32_t kPictureSize = 36, kMaterialSize = 204, kBackgroundSize = 28;
// Byte offsets inside the 204-byte material record. The 36 bytes of texture settings start at 52
// and end before 88, so they do not touch the import flag at 144.
constexpr int32_t kMaterialSettingsAt = 52, kMaterialImportFlagAt = 144;

std::string ModuleString(int32_t id)
{
    char text[512] = "";
    LoadStringA(EngineModule(), static_cast<UINT>(id), text, sizeof text);
    return text;
}

// Word 0 of the catalog's identifiers becomes the user's number: the file's, its own file-table
// entry's and those of its scenes and documents. False when the file table has no head or a
// declaration slot is empty.
bool CatalogStamp(RFile* catalog)
{
    const uint32_t user = IDUserGet();
    RFileTabItem* self = catalog->fileTable ? static_cast<RFileTabItem*>(LHTableItemGet(catalog->fileTable, 0)) : nullptr;
    if (!self || !catalog->prop.summary || !catalog->decls)
        return false;
    catalog->prop.summary->id.w[0] = user;
    self->id.w[0] = user;
    // Stamps made before an empty slot is met are not taken back, so after false the catalog may
    // be partly renumbered; EdImageCatalogGet then hands out no catalog.
    for (int32_t s = LHTableTail(catalog->decls); s >= 0; s = LHTableItemPrev(catalog->decls, s)) {
        void* obj = LHTableItemGet(catalog->decls, s);
        if (!obj)
            return false;
        RPartDef* def = static_cast<RPartDef*>(obj);
        if (EDeclCode(obj) == DECL_PART_DEF && (def->kind == PART_SCENE || def->kind == PART_DOCUMENT) &&
            def->summary)
            def->summary->id.w[0] = user;
    }
    return true;
}

struct Block {
    const void* bytes;
    int32_t size;
};

ResultCode BlockWrite(FileT* f, void* context)
{
    const Block* block = static_cast<const Block*>(context);
    return FileWrite(f, block->bytes, block->size);
}

// A newly written catalog joins the image catalogs listed in the settings, unless a listed
// name is exactly its own.
void CatalogList()
{
    bool listed = false;
    // Cancelling the walk on a match keeps listed true; a further name would overwrite it. When
    // the walk itself fails, it is not known whether the catalog is listed, so nothing is written.
    ResultCode rc = EdImageCatalogNamesWalk([&listed](UStr name) {
        listed = strcmp(name + 1, kCatalogName) == 0;
        UStrDel(name);
        return listed ? RC_CANCELLED : RC_OK;
    });
    if (listed || rc != RC_OK)
        return;
    const int32_t count = static_cast<int32_t>(GetPrivateProfileIntA("Images", "NumberOfImageFiles", 0, EINI_FILE));
    // A missing count reads as 0 and gives entry 1; a count of 3 gives ImageFile4 and a new count
    // of 4. A negative count starts again at 1. The entry is written before the count that covers
    // it.
    const int32_t next = count < 0 ? 1 : count + 1;
    char key[32], number[16];
    snprintf(key, sizeof key, "%s%d", "ImageFile", static_cast<int>(next));
    WritePrivateProfileStringA("Images", key, kCatalogName, EINI_FILE);
    snprintf(number, sizeof number, "%d", static_cast<int>(next));
    WritePrivateProfileStringA("Images", "NumberOfImageFiles", number, EINI_FILE);
}

// The template written to path whole or not at all, then opened and listed.
ResultCode CatalogCreate(HWND parent, const char* path)
{
    EdImportMessage(parent, IDS_IMPORTED_CATALOG_NEW, MB_OK | MB_ICONINFORMATION);
    void* bytes = nullptr;
    int32_t size = 0;
    ResultCode rc = EdResourceLoad(&bytes, &size, MAKEINTRESOURCEA(kTemplateResource), RT_RCDATA);
    if (rc != RC_OK)
        return rc;
    Block block{bytes, size};
    rc = FileReplaceSave(path, BlockWrite, &block);
    free(bytes);
    if (rc != RC_OK)
        return rc;
    UStr typed = UStrBuildCpy(nullptr, '1', path);
    if (!typed)
        return RC_NOMEM;
    rc = ESFileOpen(typed);
    UStrDel(typed);
    if (rc == RC_OK)
        CatalogList();
    return rc;
}

// The compiled record of a built-in base (a node definition), size bytes, or null.
const uint8_t* BaseRecord(const void* decl, int32_t size)
{
    if (EDeclCode(decl) != DECL_NODE_DEF)
        return nullptr;
    const RNodeDef* def = static_cast<const RNodeDef*>(decl);
    // The result points into the definition's own data and must not be freed. A record shorter
    // than size counts as none, so callers may copy size bytes without a further check.
    return def->data && def->dataSize >= size ? def->data : nullptr;
}

} // namespace

// Looks up the identifier made of the built-in file's word 1 and the number in word 2, and hands
// out a pointer into the definition, not a copy. A failed lookup leaves *record as it was; a
// definition of another type or too short sets it to null.
ResultCode EdUnivRecordGet(uint32_t number, int32_t size, const uint8_t** record)
{
    char univ[] = "1univ.kvb";
    const SummaryID id = {{0, kUnivFileID.w[1], number}};
    void* found = nullptr;
    ResultCode rc = RDeclDefFromID(univ, &kUnivFileID, &id, &found);
    if (rc != RC_OK)
        return rc;
    *record = BaseRecord(found, size);
    return *record ? RC_OK : RC_FAIL;
}

namespace {

// A render record that is nobody's yet.
void RenderFree(PartKind kind, void* render)
{
    if (!render)
        return;
    if (kind == PART_PICTURE)
        UStrDel(static_cast<RPictureRender*>(render)->name);
    else if (kind == PART_BACKGROUND)
        UStrDel(static_cast<RBackgroundRender*>(render)->name);
    free(render);
}

// The name with extension of a path, as a new type '1' string; null for none or a path too long.
UStr NameWithExtension(UStr path)
{
    char name[FILE_NAME_BUFFER] = "";
    if (!path || path[0] != '1' || strlen(path + 1) >= MAX_PATH || FileNameExtGet(path + 1, name) <= 0 || !name[0])
        return nullptr;
    return UStrBuildCpy(nullptr, '1', name);
}

int32_t SlotBehind(LHTable* decls, PartKind kind, int32_t otherwise)
{
    // Keeps definitions of one kind together: a new one goes behind the last of its kind. With
    // none yet, the caller's fallback slot is used, such as the scene's own.
    int32_t slot = RFindLastPartDef(decls, kind);
    return slot >= 0 ? slot : otherwise;
}

// Also gives back the slot, the fallback place for new definitions. Null when nothing is found or
// the declaration is no part definition; the part's kind is not tested.
RPartDef* SceneDefFind(RFile* catalog, const SummaryID* sceneID, int32_t* slot)
{
    *slot = RDeclFind(catalog->decls, nullptr, sceneID);
    void* obj = *slot >= 0 ? LHTableItemGet(catalog->decls, *slot) : nullptr;
    return EDeclCode(obj) == DECL_PART_DEF ? static_cast<RPartDef*>(obj) : nullptr;
}

void DefRemove(RFile* catalog, RPartDef* def)
{
    if (!def)
        return;
    // Taken out of the file first: deleting it while the declarations still point to it would
    // leave a dangling entry. Null is accepted above so that undoing can run over steps that were
    // not reached.
    RPartDefSubPtrFromFile(catalog, def);
    RPartDefDel(def);
}

void InstRemove(RPartDef* holder, RPartInst* inst)
{
    if (!inst)
        return;
    RPartInstSubPtrFromDecl(holder, inst);
    RPartInstDel(inst);
}

// The picture read into the definition's texture: the format from the render record's name.
ResultCode TextureRead(RFile* catalog, EdImportRecord* record, RPartDef* def)
{
    // The definition must already carry its render record with the name set, which is why
    // EdImageDefMake attaches it before calling here. The bytes come from the record's full path;
    // the name serves for the format.
    RPictureRender* render = static_cast<RPictureRender*>(def->render);
    char ext[FILE_NAME_BUFFER] = "";
    FileExtensionGet(render->name + 1, ext);
    // Two extensions are taken, in any case: .JPG gives RIMAGE_JPEG, while .jpeg falls through to
    // RIMAGE_NONE and fails below.
    render->format = _stricmp(ext, ".bmp") == 0 ? RIMAGE_BMP : _stricmp(ext, ".jpg") == 0 ? RIMAGE_JPEG : RIMAGE_NONE;
    const uint32_t size = FileSizeGet(record->path);
    if (render->format == RIMAGE_NONE || size == 0 || size > INT32_MAX)
        return RC_FAIL;
    render->size = static_cast<int32_t>(size);
    FileT* file = FileTNew(record->path, 0);
    if (!file)
        return RC_NOMEM;
    ResultCode rc = FileOpen(file);
    if (rc == RC_OK) {
        rc = RCreateTexture(file, static_cast<int32_t>(size), def, render->format,
                            static_cast<int32_t>(catalog->prop.summary->flags));
        FileClose(file);
    }
    FileTDel(file);
    return rc;
}

} // namespace

int EdImportMessage(HWND owner, int32_t textId, UINT type, const char* arg)
{
    std::string text = ModuleString(textId);
    if (arg) {
        // Room for the text, the argument and the end mark; the two characters of %s are spare.
        // "Replace %s?" (11) with a 5-character name gets 17 bytes and needs 15. Assigning through
        // c_str cuts off the unused rest.
        std::string filled(text.size() + strlen(arg) + 1, '\0');
        snprintf(filled.data(), filled.size(), text.c_str(), arg);
        text = filled.c_str();
    }
    return gEdImportMessageBox(owner, text.c_str(), ModuleString(IDS_MESSAGE_CAPTION).c_str(), type);
}

extern "C" EdImportRecord* EdImportRecordNew(void)
{
    // Zeroed memory makes the choice EDIMPORT_MATERIAL and the settings null, and leaves strings
    // not yet built null for EdImportRecordDel. An empty string still holds its type character, so
    // blank text shows as a zero in name[1].
    EdImportRecord* record = static_cast<EdImportRecord*>(calloc(1, sizeof(EdImportRecord)));
    if (!record)
        return nullptr;
    record->path = UStrBuildCpy(nullptr, '1', "");
    record->name = UStrBuildCpy(nullptr, '1', "");
    record->info = UStrBuildCpy(nullptr, '1', "");
    if (!record->path || !record->name || !record->info) {
        EdImportRecordDel(record);
        return nullptr;
    }
    return record;
}

extern "C" ResultCode EdImportRecordDel(EdImportRecord* record)
{
    if (!record)
        return RC_FAIL;
    UStrDel(record->path);
    UStrDel(record->name);
    UStrDel(record->info);
    free(record->settings);
    free(record);
    return RC_OK;
}

extern "C" ResultCode EdResourceLoad(void** block, int32_t* size, LPCSTR name, LPCSTR type)
{
    if (!block || !size)
        return RC_FAIL;
    *block = nullptr;
    *size = 0;
    HMODULE module = EngineModule();
    HRSRC found = FindResourceA(module, name, type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD length = found ? SizeofResource(module, found) : 0;
    if (!bytes || length == 0 || length > INT32_MAX)
        return RC_FAIL;
    // The locked bytes belong to the module and must not be freed; the copy gives the caller a
    // block of its own.
    void* copy = malloc(length);
    if (!copy)
        return RC_NOMEM;
    memcpy(copy, bytes, length);
    *block = copy;
    *size = static_cast<int32_t>(length);
    return RC_OK;
}

// Tries the open files, then the file in the folder, then the template, and after an opening looks
// among the open files again, since neither opening step hands back the catalog. The stamp is
// renewed on each successful path, also for a catalog that was already open.
extern "C" RFile* EdImageCatalogGet(HWND parent, int32_t create)
{
    if (!EngineGet())
        return nullptr;
    const SummaryID id = {{IDUserGet(), kCatalogWord, 0}};
    char typedName[32];
    UStr name = UStrMake(typedName, sizeof typedName, '1', kCatalogName);
    RFile* catalog = EFileFromID(&id, name);
    if (!catalog) {
        if (create != 1)
            return nullptr;
        UStr folder = ProjectDirectorySearch(const_cast<char*>("1Catalog"), 1);
        if (!folder)
            return nullptr;
        char path[MAX_PATH];
        const bool joined = TextCopy(path, sizeof path, folder + 1) && TextAppend(path, sizeof path, kCatalogName);
        UStrDel(folder);
        if (!joined)
            return nullptr;
        UStr open = UStrBuildCpy(nullptr, '1', path);
        if (!open)
            return nullptr;
        ResultCode rc = ESFile(&open, 1);
        UStrDel(open);
        if (rc != RC_OK) {
            // Only a catalog that is not there is made anew: one that is there but cannot be
            // opened is the user's, and stays as it is.
            if (rc != RC_FILE_NOT_FOUND || FileExist(path, nullptr))
                return nullptr;
            if (CatalogCreate(parent, path) != RC_OK)
                return nullptr;
        }
        if (!(catalog = EFileFromID(&id, name)))
            return nullptr;
    }
    return CatalogStamp(catalog) ? catalog : nullptr;
}

extern "C" ResultCode EdImportDispatch(HWND parent, RFile* catalog, EdImportRecord* record)
{
    if (!catalog || !record || !catalog->prop.summary)
        return RC_FAIL;
    const uint32_t w0 = catalog->prop.summary->id.w[0];
    switch (record->choice) {
    case EDIMPORT_MATERIAL: {
        const SummaryID scene = {{w0, kMaterialsWord, kSceneWord}};
        return EdImportMaterial(catalog, record, &scene);
    }
    case EDIMPORT_PICTURE: {
        // A picture takes the same route as a material into another scene. record->choice stays
        // EDIMPORT_PICTURE, so EdImageDefMake leaves the import flag of its material as it came.
        const SummaryID scene = {{w0, kPicturesWord, kSceneWord}};
        return EdImportMaterial(catalog, record, &scene);
    }
    case EDIMPORT_BACKGROUND:
        return EdImportBackground(parent, catalog, record);
    default:
        return RC_FAIL;
    }
}

// Takes over render from the start: until it is attached to the definition each failure frees it
// through RenderFree, afterwards it goes with the definition. A caller must not free it after any
// result, even for bad arguments. props, when given, must hold the full record size of the kind:
// 36, 204 or 28 bytes.
extern "C" ResultCode EdImageDefMake(RFile* catalog, EdImportRecord* record, PartKind kind, int32_t after,
                                     const void* props, void* render, RPartDef** out)
{
    if (out)
        *out = nullptr;
    if (!catalog || !record || !render || !out || !catalog->decls || !catalog->prop.summary ||
        (kind != PART_PICTURE && kind != PART_MATERIAL && kind != PART_BACKGROUND)) {
        RenderFree(kind, render);
        return RC_FAIL;
    }
    const int32_t size = kind == PART_PICTURE ? kPictureSize : kind == PART_MATERIAL ? kMaterialSize : kBackgroundSize;
    DefSrc* src = DefSrcNew(kind);
    ResultCode rc = src ? RC_OK : RC_NOMEM;
    if (rc == RC_OK && ((record->name && !(src->summary->name = UStrBuild(nullptr, record->name))) ||
                        (record->info && !(src->summary->info = UStrBuild(nullptr, record->info)))))
        rc = RC_NOMEM;
    if (rc == RC_OK) {
        src->fileID = catalog->prop.summary->id;
        const uint8_t* from = static_cast<const uint8_t*>(props);
        // Without props the record of the matching built-in definition is the starting point;
        // backgrounds come in this way, and so do pictures whose settings were never made.
        if (!from)
            rc = EdUnivRecordGet(kind == PART_PICTURE ? kUnivPicture : kind == PART_MATERIAL ? kUnivMaterial : kUnivBackground,
                               size, &from);
        if (rc == RC_OK)
            memcpy(src->props, from, static_cast<size_t>(size));
    }
    if (rc == RC_OK && kind == PART_MATERIAL && record->choice == EDIMPORT_MATERIAL) {
        const uint32_t one = 1;
        memcpy(src->props + kMaterialImportFlagAt, &one, sizeof one);
    }
    int32_t slot = -1;
    // The slot is set in the source before the definition is made from it, and LHTableAdd below
    // must then give the same slot. Nothing may be added to the declarations in between, or the
    // comparison fails and the definition is taken back out.
    if (rc == RC_OK)
        rc = EdDefSrcSlotSet(catalog->decls, src, &slot);
    RPartDef* def = nullptr;
    if (rc == RC_OK)
        rc = DefMake(src, &def);
    DefSrcDel(src);
    if (rc != RC_OK) {
        RenderFree(kind, render);
        return rc;
    }
    // Whatever render record DefMake gave the definition goes first, since the assignment would
    // otherwise lose it.
    RPartRenderDel(def);
    def->render = render;
    if (kind == PART_PICTURE)
        rc = TextureRead(catalog, record, def);
    bool added = false;
    if (rc == RC_OK) {
        const int32_t at = LHTableAdd(catalog->decls, after, def);
        added = at >= 0;
        rc = at == slot ? RDeclContentsCompile(catalog, def, def) : RC_FAIL;
    }
    if (rc != RC_OK) {
        // added is also true when the table gave another slot than expected, so the definition
        // leaves the file before it is deleted in that case too.
        if (added)
            RPartDefSubPtrFromFile(catalog, def);
        RPartDefDel(def);
        return rc;
    }
    *out = def;
    return RC_OK;
}

extern "C" ResultCode EdImportMaterial(RFile* catalog, EdImportRecord* record, const SummaryID* sceneID)
{
    if (!catalog || !record || !sceneID || !catalog->decls)
        return RC_FAIL;
    int32_t sceneSlot = -1;
    RPartDef* sceneDef = SceneDefFind(catalog, sceneID, &sceneSlot);
    if (!sceneDef)
        return RC_FAIL;
    // Both places are fixed before anything is added. With the scene in slot 4, the last material
    // in slot 9 and no picture yet, both are 9: the picture goes in behind 9 first, then the
    // material behind 9 too, which puts it ahead of the picture.
    const int32_t materialAt = SlotBehind(catalog->decls, PART_MATERIAL, sceneSlot);
    const int32_t pictureAt = SlotBehind(catalog->decls, PART_PICTURE, materialAt);
    RPartInst* scene = ESPartSceneInstFromRPartDocInst(catalog, sceneID);
    if (!scene)
        return RC_FAIL;
    UStr fileName = NameWithExtension(record->path);
    if (!fileName)
        return RC_FAIL;
    RPictureRender* pictureRender = static_cast<RPictureRender*>(calloc(1, sizeof(RPictureRender)));
    if (!pictureRender) {
        UStrDel(fileName);
        return RC_NOMEM;
    }
    pictureRender->name = fileName;
    RPartDef* picture = nullptr;
    ResultCode rc = EdImageDefMake(catalog, record, PART_PICTURE, pictureAt, record->settings, pictureRender, &picture);
    if (rc != RC_OK)
        return rc;

    RPartDef* material = nullptr;
    RPartInst* pictureInst = nullptr;
    RPartInst* materialInst = nullptr;
    void* materialRender = calloc(1, sizeof(RMaterialRender));
    EPropMaterial materialRecord;
    const uint8_t* univ = nullptr;
    rc = materialRender ? EdUnivRecordGet(kUnivMaterial, kMaterialSize, &univ) : RC_NOMEM;
    if (rc == RC_OK) {
        // The built-in record is shared, so a local copy is edited: the record's texture settings
        // overlay bytes 52 to 87, and the rest keeps the built-in values.
        memcpy(&materialRecord, univ, sizeof materialRecord);
        if (record->settings)
            memcpy(reinterpret_cast<uint8_t*>(&materialRecord) + kMaterialSettingsAt, record->settings, kPictureSize);
        rc = EdImageDefMake(catalog, record, PART_MATERIAL, materialAt, &materialRecord, materialRender, &material);
    } else {
        free(materialRender);
    }
    if (rc == RC_OK)
        rc = EdPartInstMake(catalog, catalog, material, picture, &pictureInst);
    if (rc == RC_OK)
        rc = EdPartInstMake(catalog, catalog, sceneDef, material, &materialInst);
    RPartInst* live = nullptr;
    if (rc == RC_OK)
        rc = RPartInstsLTCreateAdd(sceneDef, scene, materialInst, &live);
    // Undone in reverse order: instances go before the definitions they were made from, and the
    // helpers skip those still null. A live instance rules this out even when rc reports failure,
    // because it is built on these definitions.
    if (rc != RC_OK && !live) {
        InstRemove(sceneDef, materialInst);
        InstRemove(material, pictureInst);
        DefRemove(catalog, material);
        DefRemove(catalog, picture);
        return rc;
    }
    // From here on instances are built on the new definitions: they stay, and so that what
    // the files show stays on disk too, the catalog is saved even when the rest fails.
    if (rc == RC_OK)
        rc = EdRebuildAllOpenFiles(scene, sceneDef, &live, 1);
    // The tree needs the instance as it stands in the scene after the rebuild, so it is looked up
    // by the material's identifier rather than taken from live.
    RPartInst* built = nullptr;
    if (rc == RC_OK && !(built = EPartInstFind(catalog, scene, nullptr, &material->summary->id, PART_MATERIAL)))
        rc = RC_FAIL;
    if (rc == RC_OK)
        rc = EdImportTreeNodeAdd(catalog, built, sceneID);
    // EdImportImage saves after a success and not after a failure, so the save for this case is
    // made here. Its own result is dropped; the caller gets the first failure.
    if (rc != RC_OK)
        EFileSave(catalog, nullptr, nullptr, catalog->prop.kind);
    return rc;
}

extern "C" int32_t EdBackgroundInstFind(RPartInst* scene, const char* fileName)
{
    if (!scene || !fileName)
        return -2;
    LHTable* contents = scene->contents;
    if (!contents)
        return -1;
    for (int32_t s = LHTableHead(contents); s >= 0; s = LHTableItemNext(contents, s)) {
        RPartInst* inst = EPartInstAt(contents, s);
        if (!inst || inst->kind != PART_BACKGROUND || !EInstIsLive(inst))
            continue;
        const RBackgroundRender* render = static_cast<const RBackgroundRender*>(EInstRender(inst, PART_BACKGROUND));
        if (render && render->name && render->name[0] == '1' && _stricmp(render->name + 1, fileName) == 0)
            return s;
    }
    return -1;
}

extern "C" ResultCode EdImportBackground(HWND, RFile* catalog, EdImportRecord* record)
{
    if (!catalog || !record || !catalog->decls || !catalog->prop.summary)
        return RC_FAIL;
    const SummaryID sceneID = {{catalog->prop.summary->id.w[0], kBackgroundsWord, kSceneWord}};
    int32_t sceneSlot = -1;
    RPartDef* sceneDef = SceneDefFind(catalog, &sceneID, &sceneSlot);
    if (!sceneDef)
        return RC_FAIL;
    const int32_t after = SlotBehind(catalog->decls, PART_BACKGROUND, sceneSlot);
    RPartInst* scene = ESPartSceneInstFromRPartDocInst(catalog, &sceneID);
    if (!scene)
        return RC_FAIL;
    UStr fileName = NameWithExtension(record->path);
    if (!fileName)
        return RC_FAIL;
    const int32_t found = EdBackgroundInstFind(scene, fileName + 1);
    if (found >= 0) {
        // The same picture again: the copy in "Images" was replaced; only the texts change.
        UStrDel(fileName);
        RPartInst* present = EPartInstAt(scene->contents, found);
        ResultCode rc = RC_OK;
        // A field left blank holds just the type character, so name[1] is zero and the present
        // text stays.
        if (record->name && record->name[1])
            rc = ESummaryNameUpdate(catalog, present, record->name);
        if (rc == RC_OK && record->info && record->info[1])
            rc = ESummaryInfoUpdate(catalog, present, record->info);
        return rc;
    }
    RBackgroundRender* render = static_cast<RBackgroundRender*>(calloc(1, sizeof(RBackgroundRender)));
    if (!render) {
        UStrDel(fileName);
        return RC_NOMEM;
    }
    render->name = fileName;
    RPartDef* def = nullptr;
    // Null props take the built-in background record. The render record holds the file's name and
    // no pixels are read here, unlike for a picture.
    ResultCode rc = EdImageDefMake(catalog, record, PART_BACKGROUND, after, nullptr, render, &def);
    if (rc != RC_OK)
        return rc;
    RPartInst* inst = nullptr;
    rc = EdPartInstMake(catalog, catalog, sceneDef, def, &inst);
    RPartInst* live = nullptr;
    if (rc == RC_OK)
        rc = RPartInstsLTCreateAdd(sceneDef, scene, inst, &live);
    if (rc != RC_OK && !live) {
        InstRemove(sceneDef, inst);
        DefRemove(catalog, def);
        return rc;
    }
    if (rc == RC_OK)
        rc = EdRebuildAllOpenFiles(scene, sceneDef, &live, 1);
    if (rc != RC_OK)
        EFileSave(catalog, nullptr, nullptr, catalog->prop.kind);
    return rc;
}

// Goes down the world tree from the root to the file's node, the scene's node and its "Materials"
// category, and hangs the item there. A missing category is made; a missing file or scene node is
// a failure.
extern "C" ResultCode EdImportTreeNodeAdd(RFile* catalog, RPartInst* material, const SummaryID* sceneID)
{
    if (!catalog || !material || !sceneID || !catalog->decls || !catalog->fileTable)
        return RC_FAIL;
    int32_t sceneSlot = -1;
    RPartDef* sceneDef = SceneDefFind(catalog, sceneID, &sceneSlot);
    const RFileTabItem* self = static_cast<const RFileTabItem*>(LHTableItemGet(catalog->fileTable, 0));
    if (!sceneDef || !sceneDef->summary || !self)
        return RC_FAIL;
    const int32_t index = self->openFileIndex;
    WorldTreeNode* root = TreeViewRootNodeGet();
    WorldTreeNode* fileNode = root ? EWorldTreeNodeFind(index, root, root) : nullptr;
    UStr sceneName = EFileStringGet(catalog, sceneDef->summary->nameIndex);
    WorldTreeNode* sceneNode = fileNode && sceneName ? TreeFindWithName(fileNode, sceneName) : nullptr;
    if (!sceneNode)
        return RC_FAIL;
    char typedCategory[16];
    UStr categoryName = UStrMake(typedCategory, sizeof typedCategory, '1', "Materials");
    WorldTreeNode* category = TreeFindChildWithName(sceneNode, categoryName);
    if (!category) {
        if (!(category = TreeNodeNew()))
            return RC_NOMEM;
        category->kind = WNODE_CATEGORY;
        category->owner = static_cast<uint32_t>(index);
        category->image = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
        if (!TextCopy(category->name, sizeof category->name, categoryName)) {
            TreeNodeDel(category);
            return RC_STRING;
        }
        // Until TreeChildAdd succeeds the node belongs to nobody and is deleted on failure. The
        // flag set here also lets a new category pass the test for shown below.
        if (TreeSetFlag(category, WNODE_SELECTED, 1) != 0 || TreeChildAdd(sceneNode, category) != 0) {
            TreeNodeDel(category);
            return RC_FAIL;
        }
    }
    WorldTreeNode* item = EWorldTreeNodeNew(catalog, material, index);
    if (!item)
        return RC_FAIL;
    TreeSetFlag(item, WNODE_HAS_PREVIEW, 1);
    // A preview is made now only if the category is selected and its scene highlighted; otherwise
    // image stays null and WNODE_PREVIEW_MADE is not set.
    const bool shown = (category->flags & WNODE_SELECTED) && (sceneNode->flags & WNODE_HIGHLIGHTED);
    if (shown) {
        item->image = EPreviewNew(material);
        TreeSetFlag(item, WNODE_PREVIEW_MADE, 1);
    } else {
        item->image = nullptr;
    }
    if (TreeChildAdd(category, item) != 0) {
        // The preview is deleted here before the node that holds its handle. A category made above
        // stays in the tree for the next call to find.
        if (shown && item->image)
            DeleteObject(static_cast<HGDIOBJ>(item->image));
        TreeNodeDel(item);
        return RC_FAIL;
    }
    if (shown)
        WSWorldNoteBookRedraw(sceneNode);
    return RC_OK;
}
