// The engine's file entry points: opening a file by name and showing its views, opening a
// file that another open file refers to, making an untitled project from a template, and
// closing the file of a view with all its windows.
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "kvengine_private.h"
#include "stringids.h"
#include "uishell.h"

namespace {

// Files reached through references are opened while the file that names them is instanced,
// one inside the other. A chain deeper than this, or a definition chain that comes back to
// itself, refuses the whole open: the refusal lasts until the outermost entry returns.
constexpr int32_t kImportDepthMax = 32;
int32_t gEntries = 0;
int32_t gImportDepth = 0;
ResultCode gRefusal = RC_OK;

class Entry {
public:
    Entry() { ++gEntries; }
    ~Entry()
    {
        if (--gEntries == 0)
            gRefusal = RC_OK;
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
};

LHTable* OpenFiles()
{
    Engine* engine = EngineGet();
    return engine ? engine->openFiles : nullptr;
}

// Closes the view windows of the file at the open-file index and takes its view-map entries
// out, closed windows' entries included. Strict: the first failure ends it and is returned;
// otherwise every entry goes whatever fails on the way.
ResultCode FileViewsClose(Engine* engine, int32_t index, bool strict)
{
    HTable* map = engine->viewMap;
    for (int32_t view = 0; map && view < map->slotCount; ++view) {
        EViewMap* entry = ESViewMapPtr(engine, view);
        if (!entry || entry->openFileIndex != index)
            continue;
        EViewRef ref{};
        ResultCode rc = EViewMapResolve(entry, &ref);
        if (rc == RC_OK && EdPartListSceneGet() == ref.scene && ref.scene)
            EdPartListDestroy();
        if (rc == RC_OK)
            EdModeSceneForget(ref.scene, ref.view);
        if (rc == RC_OK || !strict)
            rc = SEWindowClose(view);
        if (rc != RC_OK && strict)
            return rc;
        rc = EViewMapDel(EViewMapSub(engine, view));
        if (rc != RC_OK && strict)
            return rc;
    }
    return RC_OK;
}

// Takes a file that failed to open out again: its windows, view-map entries and world tree
// first, so that nothing names the freed file or its reused open-file index.
void Discard(RFile* file, int32_t index)
{
    Engine* engine = EngineGet();
    FileViewsClose(engine, index, false);
    if (file->prop.kind == FILEKIND_CATALOG)
        ESWorldTreeDestroy(index);
    RFileSub(engine, index);
    RFileDel(file);
}

// What every open does once the file is read: it joins the open-file table before it is
// instanced (a file that refers back finds it there), then the active view takes its modes.
ResultCode FileShow(RFile* file)
{
    Engine* engine = EngineGet();
    int32_t index = RFileAdd(engine, file);
    if (index < 0) {
        RFileDel(file);
        return RC_FAIL;
    }
    ResultCode rc = EFileInst(file, index);
    int32_t view = -1;
    HWND window = nullptr;
    if (rc == RC_OK)
        rc = SEWindowActiveViewGet(&view, &window);
    if (rc == RC_OK && view != -1)
        ESSceneModeSet(view);
    EditModeFlags mode = 0;
    if (rc == RC_OK)
        rc = EdModeGet(&mode);
    if (rc != RC_OK) {
        Discard(file, index);
        return rc;
    }
    if ((mode & EDITMODE_ALIGN_PART) && view != -1) {
        EdPartListDestroy();
        EdPartListRebuild(view);
    }
    return RC_OK;
}

// The name as the file services take it: 8-bit text (a work string from the command line or
// the file history holds such text too), without one pair of surrounding quotes.
UStr NameUsable(UStr name)
{
    UStr text = UStrBuildCpy(nullptr, name[0] == '2' ? '2' : '1', name + 1);
    if (!text || text[0] != '1')
        return text;
    size_t n = strlen(text + 1);
    if (n >= 2 && text[1] == '"' && text[n] == '"') {
        std::string inner(text + 2, n - 2);
        UStr rebuilt = UStrBuildCpy(text, '1', inner.c_str());
        if (!rebuilt) {
            UStrDel(text);
            return nullptr;
        }
        text = rebuilt;
    }
    return text;
}

// Whether the text is an http or ftp address itself (not a shortcut file naming one).
bool IsAddress(const char* text)
{
    char* address = FileIsInternet(text);
    bool same = address && strcmp(address, text) == 0;
    if (address)
        HeapFree(GetProcessHeap(), 0, address);
    return same;
}

// A name another file may make the engine open: an http or ftp address, or a name relative
// to the program's folder that cannot leave it (no drive, no leading slash, no "..").
bool ImportNameAllowed(UStr name)
{
    if (!name || name[0] != '1' || !name[1])
        return false;
    const char* text = name + 1;
    if (IsAddress(text))
        return true;
    if (strchr(text, ':') || text[0] == '\\' || text[0] == '/')
        return false;
    for (const char* part = text; *part;) {
        size_t n = strcspn(part, "\\/");
        if (n == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part += n;
        if (*part)
            ++part;
    }
    return true;
}

// A file asked for under another name than the open file with its identifier: the user is
// told that the open file stands for it, since nothing of the asked-for file is read.
void SameDesignTell(UStr asked, const RFile* open)
{
    const char* openName = open && open->file && open->file->name ? open->file->name + 1 : "";
    if (asked[0] != '1' || _stricmp(asked + 1, openName) == 0)
        return;
    char format[160] = "";
    char caption[64] = "";
    LoadStringA(EngineModule(), IDS_SAME_DESIGN_OPEN, format, sizeof format);
    LoadStringA(EngineModule(), IDS_MESSAGE_CAPTION, caption, sizeof caption);
    int n = snprintf(nullptr, 0, format, asked + 1, openName);
    if (n <= 0)
        return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    snprintf(text.data(), text.size(), format, asked + 1, openName);
    text.resize(static_cast<size_t>(n));
    MessageBoxA(GetActiveWindow(), text.c_str(), caption, MB_OK | MB_ICONINFORMATION);
}

} // namespace

extern "C" ResultCode EImportRefusalGet(void)
{
    return gRefusal;
}

extern "C" ResultCode ESFileOpen(UStr name)
{
    Engine* engine = EngineGet();
    if (!name || !engine)
        return RC_FAIL;
    Entry entry;
    UStr text = NameUsable(name);
    if (!text)
        return RC_STRING;
    RFile* probe = RFileNew();
    if (!probe) {
        UStrDel(text);
        return RC_NOMEM;
    }
    ResultCode rc = EFileScan(probe, text);
    if (rc != RC_OK) {
        RFileDel(probe);
        UStrDel(text);
        return rc;
    }
    int32_t index = probe->prop.summary
                        ? EFileFind(engine->openFiles, nullptr, nullptr, nullptr, &probe->prop.summary->id)
                        : SLOT_NONE;
    RFileDel(probe);
    if (index >= 0) {
        // Open already: its windows come forward, and nothing is read again.
        HTable* map = engine->viewMap;
        for (int32_t view = 0; map && view < map->slotCount; ++view) {
            EViewMap* e = ESViewMapPtr(engine, view);
            if (!e || e->openFileIndex != index || !e->window)
                continue;
            if ((rc = SEWindowActivate(e->window)) != RC_OK) {
                UStrDel(text);
                return rc;
            }
        }
        SameDesignTell(text, static_cast<RFile*>(LHTableItemGet(engine->openFiles, index)));
        UStrDel(text);
        return RC_OK;
    }
    RFile* file = RFileNew();
    if (!file) {
        UStrDel(text);
        return RC_NOMEM;
    }
    rc = EFileOpen(file, text);
    UStrDel(text);
    if (rc != RC_OK) {
        RFileDel(file);
        return rc;
    }
    return FileShow(file);
}

extern "C" ResultCode EFileImportSearch(RFile* file, UStr name)
{
    if (!file || !name || name[0] != '1')
        return RC_FAIL;
    UStr program = EProgramFolderGet();
    if (!program)
        return RC_FAIL;
    std::string folder = program + 1;
    UStrDel(program);
    if (folder.size() > 1 && folder.back() == '\\')
        folder.pop_back();
    // Relative names are taken from the program's folder.
    char* previous = EFolderEnter(folder.c_str());
    if (!previous)
        return RC_FAIL;
    char catalog[64];
    if (LoadStringA(EngineModule(), IDS_CATALOG_FOLDER, catalog, sizeof catalog) <= 0)
        catalog[0] = '\0';
    size_t cut = folder.find_last_of('\\');
    std::string above = cut == std::string::npos ? folder : folder.substr(0, cut);
    const char* leaf = name + 1;
    // A name as it is stands for the program's folder; it is kept with its folder, so that the
    // file is found and saved there whatever folder is current later.
    std::vector<std::string> tries;
    try {
        tries = {IsAddress(leaf) ? leaf : folder + "\\" + leaf, above + "\\" + leaf, folder + catalog + leaf,
                 cut == std::string::npos ? folder + "\\" + leaf : above + catalog + leaf};
    } catch (...) {
        EFolderLeave(previous);
        return RC_NOMEM;
    }
    ResultCode rc = RC_FAIL;
    for (const std::string& path : tries) {
        UStr candidate = UStrBuildCpy(nullptr, '1', path.c_str());
        if (!candidate) {
            rc = RC_STRING;
            break;
        }
        rc = EFileOpen(file, candidate);
        UStrDel(candidate);
        if (rc == RC_OK)
            break;
    }
    EFolderLeave(previous);
    return rc;
}

extern "C" ResultCode ESImportFileOpen(UStr name, RFile** file, int32_t* index)
{
    Engine* engine = EngineGet();
    if (!name || !file || !index || !engine)
        return RC_FAIL;
    Entry entry;
    if (gRefusal != RC_OK || !ImportNameAllowed(name))
        return RC_FAIL;
    if (gImportDepth >= kImportDepthMax) {
        gRefusal = RC_FILE_INVALID;
        return RC_FAIL;
    }
    RFile* opened = RFileNew();
    if (!opened)
        return RC_FAIL;
    if (EFileImportSearch(opened, name) != RC_OK) {
        RFileDel(opened);
        return RC_FAIL;
    }
    int32_t slot = RFileAdd(engine, opened);
    if (slot < 0) {
        RFileDel(opened);
        return RC_FAIL;
    }
    ++gImportDepth;
    ResultCode rc = EFileInst(opened, slot);
    --gImportDepth;
    if (rc != RC_OK) {
        if (rc == RC_FILE_INVALID)
            gRefusal = rc;
        Discard(opened, slot);
        return RC_FAIL;
    }
    *file = opened;
    *index = slot;
    return RC_OK;
}

extern "C" ResultCode ESFileNew(int32_t templateIndex, UStr label)
{
    Engine* engine = EngineGet();
    // The label is only looked at: the template gives the project its name.
    if (!label || !engine)
        return RC_FAIL;
    Entry entry;
    RFile* file = RFileNew();
    if (!file)
        return RC_FAIL;
    if (!EFileNewFromTemplate(engine, templateIndex, file)) {
        RFileDel(file);
        return RC_FAIL;
    }
    return FileShow(file);
}

extern "C" ResultCode ESFileClose(int32_t view)
{
    Engine* engine = EngineGet();
    EViewMap* entry = ESViewMapPtr(engine, view);
    if (!entry)
        return RC_FAIL;
    EViewRef ref{};
    ResultCode rc = EViewMapResolve(entry, &ref);
    if (rc != RC_OK)
        return rc;
    int32_t index = entry->openFileIndex;
    if (HTable* viewers = ref.file ? SObjViewTableGet() : nullptr)
        if ((rc = SObjViewTableCloseViews(viewers, ref.file)) != RC_OK)
            return rc;
    if (EdSelListGet())
        EdSelListClear(&ref);
    if ((rc = FileViewsClose(engine, index, true)) != RC_OK)
        return rc;
    LHTable* open = OpenFiles();
    RFile* file = RFileSub(engine, index);
    if (!file)
        return open && index >= 0 && index < open->slotCount && open->slots[index].state == -1 ? RC_OK : RC_FAIL;
    // The tree's items point into the file.
    if (file->prop.kind == FILEKIND_CATALOG)
        ESWorldTreeDestroy(index);
    return RFileDel(file);
}
