// The four-name info record of a view (view, scene, document and file name), which the shell
// puts into window titles and lists, and the summary record of a file that the template
// chooser shows.
#include <stdlib.h>
#include <string.h>
#include <initializer_list>
#include "kvengine_private.h"
#include "stringids.h"

namespace {

// A new work string holding the engine's string id (read through a 260-character buffer).
UStr Default(int id)
{
    char text[260];
    // The load returns 0 for a missing or empty resource, which makes the result null. Longer text
    // is cut to 259 characters plus the terminator.
    if (LoadStringA(EngineModule(), static_cast<UINT>(id), text, sizeof text) <= 0)
        return nullptr;
    UStr s = UStrNew('*');
    UStr built = s ? UStrBuildCat(s, '1', text) : nullptr;
    // A failed build leaves s with this function, so it is freed here. On success built takes its
    // place and s must not be used again.
    if (!built)
        UStrDel(s);
    return built;
}

// The string at index of the first table as a new copy (type kept), or the default.
bool Copied(RFile* file, int32_t index, UStr* out)
{
    // The text is borrowed from the file's table and is not freed here. Having no string at the
    // index counts as success, so the default already in *out stays.
    UStr text = EFileStringGet(file, index);
    if (!text)
        return true;
    UStr built = UStrBuild(*out, text);
    // *out still holds its old string at this point, so the owning record can be deleted as usual.
    if (!built)
        return false;
    *out = built;
    return true;
}

// Also takes a half-filled record: calloc zeroed the fields, so names not yet made are null.
void Free(ESInfo* info)
{
    UStrDel(info->view);
    UStrDel(info->scene);
    UStrDel(info->document);
    UStrDel(info->file);
    free(info);
}

} // namespace

// The caller owns the returned record and gives it back through ESInfoDel. The result is null when
// the view does not resolve or a name cannot be made.
extern "C" ESInfo* ESInfoNew(int32_t view)
{
    Engine* engine = EngineGet();
    EViewRef ref{};
    if (!engine || EViewMapResolve(ESViewMapPtr(engine, view), &ref) != RC_OK)
        return nullptr;
    ESInfo* info = static_cast<ESInfo*>(calloc(1, sizeof(ESInfo)));
    if (!info)
        return nullptr;
    info->view = Default(IDS_NO_VIEW_NAME);
    info->scene = Default(IDS_NO_SCENE_NAME);
    info->document = Default(IDS_NO_DOC_NAME);
    info->file = Default(IDS_NO_FILE_NAME);
    RFile* docFile = nullptr;
    // The order matters, as the chain stops at the first failure: the defaults must exist before
    // they are replaced in place, and docFile is set before the last three calls use it. The
    // document may live in another file than ref.file, so the document, scene and view names are
    // read through docFile.
    bool made = info->view && info->scene && info->document && info->file &&
                EFileNameFromSummary(ref.file, &info->file, ref.file->prop.summary) == RC_OK &&
                (docFile = RFileFromInst(ref.file, ref.document)) != nullptr &&
                ENameFromSummaryBasic(docFile, ref.document, &info->document) == RC_OK &&
                ENameFromSummaryBasic(docFile, ref.scene, &info->scene) == RC_OK &&
                ENameFromSummaryBasic(docFile, ref.view, &info->view) == RC_OK;
    if (!made) {
        Free(info);
        return nullptr;
    }
    return info;
}

extern "C" ResultCode ESInfoDel(ESInfo* info)
{
    if (!info)
        return RC_FAIL;
    Free(info);
    return RC_OK;
}

// The shell asks for the same record under five names, one per use.
extern "C" ESInfo* ESViewInfoGet(int32_t view) { return ESInfoNew(view); }
extern "C" ResultCode ESViewInfoDel(ESInfo* info) { return ESInfoDel(info); }
extern "C" ESInfo* ESSceneInfoGet(int32_t view) { return ESInfoNew(view); }
extern "C" ResultCode ESSceneInfoDel(ESInfo* info) { return ESInfoDel(info); }
extern "C" ESInfo* ESDocInfoGet(int32_t view) { return ESInfoNew(view); }
extern "C" ResultCode ESDocInfoDel(ESInfo* info) { return ESInfoDel(info); }
extern "C" ESInfo* ESFileInfoGet(int32_t view) { return ESInfoNew(view); }
extern "C" ResultCode ESFileInfoDel(ESInfo* info) { return ESInfoDel(info); }
extern "C" ESInfo* ESWindowInfoGet(int32_t view) { return ESInfoNew(view); }
extern "C" ResultCode ESWindowInfoDel(ESInfo* info) { return ESInfoDel(info); }

// Builds the record in two passes: defaults first, then the summary's own texts over them. A file
// without a summary still yields a record with its kind, words and default texts.
extern "C" EFileSummary* EFileSummaryNew(RFile* file)
{
    if (!file)
        return nullptr;
    EFileSummary* s = static_cast<EFileSummary*>(calloc(1, sizeof(EFileSummary)));
    if (!s)
        return nullptr;
    s->kind = file->prop.kind;
    s->kindWord = file->prop.word1;
    s->propWord = file->prop.word2;
    s->shortName = Default(IDS_NO_LABEL);
    s->name = Default(IDS_NO_NAME);
    s->info = Default(IDS_NO_INFO);
    s->author = Default(IDS_NO_AUTHOR);
    // The address has no default text; it starts as an empty work string.
    s->url = UStrNew('*');
    s->copyright = Default(IDS_NO_COPYRIGHT);
    bool made = s->shortName && s->name && s->info && s->author && s->url && s->copyright;
    // Without a file object or a name, fileName stays null and the record is still valid.
    if (made && file->file && file->file->name)
        made = (s->fileName = UStrBuild(nullptr, file->file->name)) != nullptr;

    const RSummary* summary = file->prop.summary;
    if (made && summary) {
        s->version = summary->version;
        s->id = summary->id;
        s->ownsBlock = summary->ownsBlock;
        // With no strings in the file, the version and identifier are taken but the default texts
        // remain, the short name's included.
        if (file->strings && LListHead(file->strings)) {
            // The summary's short name is a fixed array that may be full with no terminator, hence
            // the extra byte.
            char shortName[sizeof summary->shortName + 1];
            memcpy(shortName, summary->shortName, sizeof summary->shortName);
            shortName[sizeof summary->shortName] = '\0';
            UStr built = UStrBuildCpy(s->shortName, '1', shortName);
            if (built)
                s->shortName = built;
            // A failure midway leaves replaced and default strings mixed; both belong to the
            // record, so the deletion below frees them all.
            made = built && Copied(file, summary->nameIndex, &s->name) && Copied(file, summary->infoIndex, &s->info) &&
                   Copied(file, summary->authorIndex, &s->author) && Copied(file, summary->urlIndex, &s->url) &&
                   Copied(file, summary->copyrightIndex, &s->copyright);
        }
    }
    if (!made) {
        EFileSummaryDel(s);
        return nullptr;
    }
    return s;
}

extern "C" ResultCode EFileSummaryDel(EFileSummary* s)
{
    if (!s)
        return RC_FAIL;
    // The first failed string deletion sets the result, but the remaining strings and the record
    // are still freed.
    ResultCode rc = RC_OK;
    for (UStr text : {s->fileName, s->shortName, s->name, s->info, s->author, s->url, s->copyright})
        if (text && UStrDel(text) != 0 && rc == RC_OK)
            rc = RC_FAIL;
    if (s->ownsBlock)
        free(s->block);
    free(s);
    return rc;
}
