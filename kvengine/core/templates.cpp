// The template table: the design templates found in the "template" folders, read as far as
// their headers, handed to the shell's chooser as summaries; and a new untitled project read
// from the chosen one.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "kvengine_private.h"
#include "stringids.h"

namespace {

const char kTemplateExtension[] = ".kvt";
const char kProjectExtension[] = ".kvp";

// The engine's string id as text; "" when it cannot be loaded.
std::string Text(int id, int size)
{
    std::string text(static_cast<size_t>(size), '\0');
    int n = LoadStringA(EngineModule(), static_cast<UINT>(id), text.data(), size);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

// Both template folders: the program folder's, then its parent's (the program folder's own
// again when it has no parent). Empty while the program folder is not known.
std::vector<std::string> TemplateFolders()
{
    std::vector<std::string> folders;
    UStr program = EProgramFolderGet();
    std::string sub = Text(IDS_TEMPLATE_FOLDER, 260);
    if (!program || sub.empty()) {
        UStrDel(program);
        return folders;
    }
    std::string folder = program + 1;
    UStrDel(program);
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    size_t cut = folder.find_last_of('\\');
    std::string parent = cut == std::string::npos ? folder : folder.substr(0, cut);
    folders.push_back(folder + sub);
    folders.push_back(parent + sub);
    return folders;
}

} // namespace

extern "C" ResultCode ETemplateScan(Engine* engine, int32_t* count, UStr folder)
{
    if (!engine || !count || !folder || folder[0] != '1')
        return RC_FAIL;
    char wildcard[32];
    snprintf(wildcard, sizeof wildcard, "*%s", kTemplateExtension);
    UStr pattern = EPathJoin(folder + 1, wildcard);
    UStr name = pattern ? UStrNew('*') : nullptr;
    if (!name) {
        UStrDel(pattern);
        return RC_STRING;
    }
    FileFindRecord find;
    find.handle = INVALID_HANDLE_VALUE;
    UStr found = FileFindFirst(pattern, name, &find);
    ResultCode rc = found ? RC_OK : RC_FAIL;
    while (found) {
        name = found;
        UStr path = EPathJoin(folder + 1, name + 1);
        RFile* file = path ? RFileNew() : nullptr;
        if (!file) {
            rc = path ? RC_NOMEM : RC_STRING;
            UStrDel(path);
            break;
        }
        ResultCode read = EFileScan(file, path);
        UStrDel(path);
        if (read == RC_OK) {
            ++*count;
            if (ETemplateTableAdd(engine, file) < 0) {
                RFileDel(file);
                break;
            }
        } else {
            // Not a native file: left out, without a message.
            RFileDel(file);
        }
        found = FileFindNext(pattern, name, &find);
    }
    if (find.handle != INVALID_HANDLE_VALUE)
        FindClose(find.handle);
    UStrDel(name);
    UStrDel(pattern);
    return rc;
}

extern "C" EFileSummary** ESHTblTemplateNew(void)
{
    Engine* engine = EngineGet();
    if (!engine)
        return nullptr;
    if (engine->templates)
        ETemplateTableDel(engine);
    if (!ETemplateTableNew(engine))
        return nullptr;
    int32_t count = 0;
    for (const std::string& folder : TemplateFolders()) {
        UStr text = UStrBuildCpy(nullptr, '1', folder.c_str());
        if (!text)
            return nullptr;
        ETemplateScan(engine, &count, text);
        UStrDel(text);
    }
    HTable* table = engine->templates;
    int32_t items = table->usedCount;
    EFileSummary** array = static_cast<EFileSummary**>(calloc(static_cast<size_t>(items) + 1, sizeof(EFileSummary*)));
    if (!array)
        return nullptr;
    for (int32_t slot = 0; slot < items; ++slot) {
        array[slot] = EFileSummaryNew(static_cast<RFile*>(HTableItemGet(table, slot)));
        if (!array[slot])
            break;
    }
    return array;
}

extern "C" ResultCode ESHTblTemplateDel(EFileSummary** summaries)
{
    Engine* engine = EngineGet();
    if (!summaries || !engine)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    for (EFileSummary** s = summaries; *s; ++s) {
        ResultCode r = EFileSummaryDel(*s);
        if (rc == RC_OK)
            rc = r;
    }
    free(summaries);
    if (engine->templates)
        ETemplateTableDel(engine);
    return rc;
}

extern "C" int32_t EFileNewFromTemplate(Engine* engine, int32_t position, RFile* file)
{
    if (!engine || !file)
        return 0;
    RFile* templ = static_cast<RFile*>(HTableItemGet(engine->templates, position));
    if (!templ || !templ->file || !templ->file->name)
        return 0;
    if (EFileOpen(file, templ->file->name) != RC_OK)
        return 0;
    std::string name = Text(IDS_UNTITLED, 16);
    if (name.empty() || !file->prop.summary)
        return 0;
    name += kProjectExtension;
    UStr renamed = UStrBuildCpy(nullptr, '1', name.c_str());
    if (!renamed)
        return 0;
    UStrDel(file->file->name);
    file->file->name = renamed;
    file->modified = FILEMARK_NEW_FROM_TEMPLATE;
    file->prop.kind = FILEKIND_PROJECT;
    // A project of its own: a fresh identifier, which the file's own entry carries too.
    SummaryID& id = file->prop.summary->id;
    id.w[0] = IDUserGet();
    if (IDNew(&id, id.w[0]) != 0)
        return 0;
    if (RFileTabItem* self = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, 0)))
        self->id = id;
    return 1;
}
