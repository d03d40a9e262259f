/*
 * Loads worldwin.dll once per test run and redirects chosen slots of its import table, so that the
 * library's calls to the shell, to GDI and to some user32 functions pass through functions here.
 * The shell and timer calls are logged; a shell call is then answered by a test's handler or
 * passed to the real function. Drawing on the screen DC lands in a private bitmap that tests can
 * read back, and GDI handles are booked as they are made and deleted. The redirection is done
 * before the first test, while the fixture resets the log, the handlers and the private screen
 * before it builds a frame window for each test. Only the library's own imports are changed, so
 * the same system functions called from this code reach Windows directly.
 */
#include "worldtest.h"

#include <string.h>
#include <algorithm>
#include <map>
#include <set>
#include <type_traits>
#include "uishell.h"

namespace {

// ---- Import table -------------------------------------------------------------------------

// Puts replacement where module's import table holds dll!function; the address it held.
void* ImportReplace(HMODULE module, const char* dll, const char* function, void* replacement)
{
    // Every address in the headers is an offset from the module's load address, so each one is
    // added to base before use.
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<char*>(base + d->Name), dll) != 0)
            continue;
        // The loader overwrites the FirstThunk array with function addresses; the names survive in
        // OriginalFirstThunk. The two arrays run in parallel, so names and slots must advance
        // together: the name at index 3 belongs to the address at index 3.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name record, so its value must not be followed as an
            // offset.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char*>(byName->Name), function) != 0)
                continue;
            DWORD old;
            // The slot may lie in a read-only page. It is opened for the write and then gets its
            // former protection back.
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
            void* previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
            return previous;
        }
    }
    // Null tells the caller that the module does not import the function by that name;
    // WorldEnvironment turns this into a failed assertion.
    return nullptr;
}

// ---- Recording seams ----------------------------------------------------------------------

CallLog gCalls;
// Answers by function name. A name without an entry lets the call go on to the real function.
std::map<std::string, std::function<intptr_t(const Call&)>> gHandlers;

// Arguments of all types are logged as intptr_t. The branches must be if constexpr, since neither
// cast compiles for the other kind of type. A negative int32_t keeps its value: -1 is logged as
// -1.
template <typename T>
intptr_t ToInt(T v)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<intptr_t>(v);
    else
        return static_cast<intptr_t>(v);
}

// The way back from a handler's intptr_t to the function's own return type, a pointer or a number.
template <typename R>
R FromInt(intptr_t v)
{
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(v);
    else
        return static_cast<R>(v);
}

// Logs the call before it is answered, so calls made from inside the handler or the real function
// come later in the log. With a handler the real function is not called at all.
template <typename R, typename Real>
R Seam(const char* name, std::vector<intptr_t> args, Real real)
{
    Call call{name, std::move(args), {}};
    gCalls.Add(call);
    auto handler = gHandlers.find(name);
    if (handler != gHandlers.end())
        return FromInt<R>(handler->second(call));
    return real();
}

// One redirected import: the name to look up, the function to put in the slot, and the variable
// that receives the former address so the seam can call on.
struct SeamEntry {
    const char* name;
    void* replacement;
    void** real;
};

// Makes the function type, the pointer to the real function and a forwarding template. The
// template packs its arguments in order, so Call::args[0] is the first parameter. An import slot
// needs the address of a function with the exact signature, hence the plain seam_ function written
// after each use; a new seam needs both, and an ENTRY as well.
#define SEAM(name, R, ...)                                                                                   \
    using name##_t = R (*)(__VA_ARGS__);                                                                     \
    name##_t real_##name = nullptr;                                                                          \
    template <typename... A>                                                                                 \
    R seamcall_##name(A... a)                                                                                \
    {                                                                                                        \
        return Seam<R>(#name, {ToInt(a)...}, [&] { return real_##name(a...); });                            \
    }

SEAM(SEPreviewNew, HBITMAP, RPartInst*)
HBITMAP seam_SEPreviewNew(RPartInst* a) { return seamcall_SEPreviewNew(a); }
SEAM(SObjViewNew, ResultCode, RPartInst*, int32_t)
ResultCode seam_SObjViewNew(RPartInst* a, int32_t b) { return seamcall_SObjViewNew(a, b); }
SEAM(SCatalogView, ResultCode, HWND, RPartInst*, int32_t)
ResultCode seam_SCatalogView(HWND a, RPartInst* b, int32_t c) { return seamcall_SCatalogView(a, b, c); }
SEAM(SObjPropNew, ResultCode, RPartInst*, int32_t)
ResultCode seam_SObjPropNew(RPartInst* a, int32_t b) { return seamcall_SObjPropNew(a, b); }
SEAM(SObjFilePropNew, ResultCode, RFile*, int32_t)
ResultCode seam_SObjFilePropNew(RFile* a, int32_t b) { return seamcall_SObjFilePropNew(a, b); }
SEAM(SObjCopy, ResultCode, RPartInst*, int32_t)
ResultCode seam_SObjCopy(RPartInst* a, int32_t b) { return seamcall_SObjCopy(a, b); }
SEAM(SObjDelete, ResultCode, RPartInst*, int32_t)
ResultCode seam_SObjDelete(RPartInst* a, int32_t b) { return seamcall_SObjDelete(a, b); }
SEAM(SObjViewTableGet, HTable*)
HTable* seam_SObjViewTableGet() { return seamcall_SObjViewTableGet(); }
SEAM(SViewWindowFromPoint, HWND, int32_t, int32_t)
HWND seam_SViewWindowFromPoint(int32_t a, int32_t b) { return seamcall_SViewWindowFromPoint(a, b); }
SEAM(SViewDragEnter, ResultCode, HWND, int32_t, int32_t, RPartInst*, int32_t)
ResultCode seam_SViewDragEnter(HWND a, int32_t b, int32_t c, RPartInst* d, int32_t e)
{
    return seamcall_SViewDragEnter(a, b, c, d, e);
}
SEAM(SViewDrag, ResultCode, HWND, int32_t, int32_t, RPartInst*, int32_t, uint32_t)
ResultCode seam_SViewDrag(HWND a, int32_t b, int32_t c, RPartInst* d, int32_t e, uint32_t f)
{
    return seamcall_SViewDrag(a, b, c, d, e, f);
}
SEAM(SViewDragExit, ResultCode, HWND, int32_t, int32_t, RPartInst*, int32_t)
ResultCode seam_SViewDragExit(HWND a, int32_t b, int32_t c, RPartInst* d, int32_t e)
{
    return seamcall_SViewDragExit(a, b, c, d, e);
}
SEAM(SViewDrop, ResultCode, HWND, int32_t, int32_t, RPartInst*, int32_t)
ResultCode seam_SViewDrop(HWND a, int32_t b, int32_t c, RPartInst* d, int32_t e) { return seamcall_SViewDrop(a, b, c, d, e); }
SEAM(SDragViewNew, HBITMAP, RPartInst*, int32_t, int32_t, int32_t)
HBITMAP seam_SDragViewNew(RPartInst* a, int32_t b, int32_t c, int32_t d) { return seamcall_SDragViewNew(a, b, c, d); }

// The name given here is also the text compared with the import table, case included, and the key
// under which handlers are found.
#define ENTRY(name) {#name, reinterpret_cast<void*>(seam_##name), reinterpret_cast<void**>(&real_##name)}
const SeamEntry kShellSeams[] = {
    ENTRY(SEPreviewNew),   ENTRY(SObjViewNew),          ENTRY(SCatalogView),   ENTRY(SObjPropNew),
    ENTRY(SObjFilePropNew), ENTRY(SObjCopy),            ENTRY(SObjDelete),     ENTRY(SObjViewTableGet),
    ENTRY(SViewWindowFromPoint), ENTRY(SViewDragEnter), ENTRY(SViewDrag),      ENTRY(SViewDragExit),
    ENTRY(SViewDrop),      ENTRY(SDragViewNew),
};

// ---- Screen and pointer -------------------------------------------------------------------

HDC gScreen = nullptr;
// Stays selected into gScreen, so whatever is drawn on that DC changes the pixels at gScreenBits.
HBITMAP gScreenBitmap = nullptr;
// Owned by gScreenBitmap and valid as long as it is; one value per pixel, rows from the top,
// gScreenWidth values to a row.
uint32_t* gScreenBits = nullptr;
int gScreenWidth = 0, gScreenHeight = 0;
// The pointer position the library gets from GetCursorPos, set through screen::CursorSet.
POINT gCursor = {0, 0};

decltype(&GetDC) real_GetDC = nullptr;
decltype(&ReleaseDC) real_ReleaseDC = nullptr;

// A null window asks for the whole screen; that request gets the private DC, while window DCs stay
// real.
HDC WINAPI seam_GetDC(HWND window)
{
    return window ? real_GetDC(window) : gScreen;
}

// The private DC is shared by all such requests and must outlive them, so its release only reports
// success.
int WINAPI seam_ReleaseDC(HWND window, HDC dc)
{
    return dc == gScreen ? 1 : real_ReleaseDC(window, dc);
}

// Timers: recorded (id and period), and set as asked.
decltype(&SetTimer) real_SetTimer = nullptr;
decltype(&KillTimer) real_KillTimer = nullptr;

// Logs {id, period} and does not look in gHandlers, so seams::Handle has no effect on the two
// timer functions. The timer is really set, and its messages arrive as usual.
UINT_PTR WINAPI seam_SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    gCalls.Add({"SetTimer", {static_cast<intptr_t>(id), static_cast<intptr_t>(elapse)}, {}});
    return real_SetTimer(window, id, elapse, proc);
}

BOOL WINAPI seam_KillTimer(HWND window, UINT_PTR id)
{
    gCalls.Add({"KillTimer", {static_cast<intptr_t>(id)}, {}});
    return real_KillTimer(window, id);
}

BOOL WINAPI seam_GetCursorPos(POINT* p)
{
    if (!p)
        return FALSE;
    *p = gCursor;
    return TRUE;
}

// A top-down 32-bit bitmap and its pixels.
HBITMAP Dib(int width, int height, uint32_t** bits)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height makes the first row in memory the top one, so pixel (x, y) is at y * width
    // + x. Rows need no padding at 32 bits a pixel.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    *bits = static_cast<uint32_t*>(p);
    // The caller owns the bitmap; the pixel pointer dies with it. If creation fails, the pixels
    // come back as null.
    return dib;
}

// Makes the private screen as large as the real one, so positions the library computes from the
// screen size fall inside it.
void ScreenMake()
{
    gScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    gScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    gScreenBitmap = Dib(gScreenWidth, gScreenHeight, &gScreenBits);
    gScreen = CreateCompatibleDC(nullptr);
    SelectObject(gScreen, gScreenBitmap);
}

// ---- GDI objects --------------------------------------------------------------------------

std::set<HGDIOBJ> gLive;            // made by the library and not deleted yet
// Kept so that a second deletion of one of the library's handles can be told from the deletion of
// someone else's.
std::set<HGDIOBJ> gDeleted;         // made by the library and deleted
std::vector<HGDIOBJ> gForeign;      // deleted by the library, made by someone else
int gDoubleDeletes = 0;

// Windows reuses handle values, so a newly made handle leaves gDeleted; otherwise its value would
// stay in both sets. Null, from a failed creation, is not booked.
template <typename H>
H Made(H h)
{
    if (h) {
        gLive.insert(h);
        gDeleted.erase(h);
    }
    return h;
}

// Books a deletion in one of three ways. For a handle made once and deleted twice, the first call
// moves it from gLive to gDeleted and the second raises gDoubleDeletes by one. A handle in neither
// set goes to gForeign.
bool Gone(HGDIOBJ h)
{
    if (gLive.erase(h)) {
        gDeleted.insert(h);
        return true;
    }
    if (gDeleted.count(h))
        ++gDoubleDeletes;
    else
        gForeign.push_back(h);
    return true;
}

// Defines the pointer to the real function and a seam that books its result through Made. PARAMS
// and ARGS come in their own parentheses so that their commas do not split the macro's arguments.
// WINAPI must match the system function's calling convention.
#define GDI_SEAM(dll, name, R, PARAMS, ARGS)                                                      \
    decltype(&name) real_##name = nullptr;                                                       \
    R WINAPI seam_##name PARAMS { return Made(real_##name ARGS); }
GDI_SEAM(gdi32, CreateBitmap, HBITMAP, (int w, int h, UINT p, UINT b, const void* bits), (w, h, p, b, bits))
GDI_SEAM(gdi32, CreateCompatibleBitmap, HBITMAP, (HDC dc, int w, int h), (dc, w, h))
GDI_SEAM(gdi32, CreateCompatibleDC, HDC, (HDC dc), (dc))
GDI_SEAM(gdi32, CreateFontA, HFONT,
         (int a, int b, int c, int d, int e, DWORD f, DWORD g, DWORD h, DWORD i, DWORD j, DWORD k, DWORD l, DWORD m,
          LPCSTR n),
         (a, b, c, d, e, f, g, h, i, j, k, l, m, n))
GDI_SEAM(gdi32, CreatePatternBrush, HBRUSH, (HBITMAP b), (b))
GDI_SEAM(gdi32, CreatePen, HPEN, (int s, int w, COLORREF c), (s, w, c))
GDI_SEAM(gdi32, CreatePolygonRgn, HRGN, (const POINT* p, int n, int m), (p, n, m))
GDI_SEAM(gdi32, CreateRectRgn, HRGN, (int l, int t, int r, int b), (l, t, r, b))
GDI_SEAM(gdi32, CreateRectRgnIndirect, HRGN, (const RECT* r), (r))
GDI_SEAM(gdi32, CreateSolidBrush, HBRUSH, (COLORREF c), (c))
GDI_SEAM(user32, LoadBitmapA, HBITMAP, (HINSTANCE i, LPCSTR n), (i, n))

decltype(&DeleteObject) real_DeleteObject = nullptr;
// Booked before the real deletion, while the value still stands for the old object. The booking
// counts the call, whatever the real function returns.
BOOL WINAPI seam_DeleteObject(HGDIOBJ h)
{
    Gone(h);
    return real_DeleteObject(h);
}

decltype(&DeleteDC) real_DeleteDC = nullptr;
BOOL WINAPI seam_DeleteDC(HDC dc)
{
    Gone(dc);
    return real_DeleteDC(dc);
}

// The two bitmaps of an icon's information are the caller's to delete.
decltype(&GetIconInfo) real_GetIconInfo = nullptr;
BOOL WINAPI seam_GetIconInfo(HICON icon, ICONINFO* info)
{
    BOOL ok = real_GetIconInfo(icon, info);
    // On success the library has two more bitmaps to delete. The colour bitmap is null for a black
    // and white icon, and Made then skips it.
    if (ok) {
        Made(info->hbmColor);
        Made(info->hbmMask);
    }
    return ok;
}

#define GDI_ENTRY(dll, name) {#dll ".dll", #name, reinterpret_cast<void*>(seam_##name), reinterpret_cast<void**>(&real_##name)}
// These functions come from two DLLs, so each entry names its own, unlike kShellSeams, which all
// come from uishell.dll.
const struct {
    const char* dll;
    const char* name;
    void* replacement;
    void** real;
} kGdiSeams[] = {
    GDI_ENTRY(gdi32, CreateBitmap),          GDI_ENTRY(gdi32, CreateCompatibleBitmap), GDI_ENTRY(gdi32, CreateCompatibleDC),
    GDI_ENTRY(gdi32, CreateFontA),           GDI_ENTRY(gdi32, CreatePatternBrush),     GDI_ENTRY(gdi32, CreatePen),
    GDI_ENTRY(gdi32, CreatePolygonRgn),      GDI_ENTRY(gdi32, CreateRectRgn),          GDI_ENTRY(gdi32, CreateRectRgnIndirect),
    GDI_ENTRY(gdi32, CreateSolidBrush),      GDI_ENTRY(user32, LoadBitmapA),           GDI_ENTRY(gdi32, DeleteObject),
    GDI_ENTRY(gdi32, DeleteDC),              GDI_ENTRY(user32, GetIconInfo),
};

// ---- Loading ------------------------------------------------------------------------------

HMODULE gLibrary = nullptr;
WorldExports gExports = {};

// The function type is taken from the field being filled. A missing export is reported without
// stopping, so one run names all that are missing.
template <typename F>
void Resolve(F& f, const char* name)
{
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(gLibrary, name)));
    if (!f)
        ADD_FAILURE() << "worldwin.dll does not export " << name;
}

// Runs once before the first test. A failed assertion leaves SetUp at that point, so the later
// imports stay as the loader set them.
class WorldEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        gLibrary = LoadLibraryA("worldwin");
        ASSERT_NE(gLibrary, nullptr);
        Resolve(gExports.WSWorldAdd, "WSWorldAdd");
        Resolve(gExports.WSWorldDel, "WSWorldDel");
        Resolve(gExports.WSWorldNoteBookRedraw, "WSWorldNoteBookRedraw");
        Resolve(gExports.TreeViewRootNodeGet, "TreeViewRootNodeGet");
        Resolve(gExports.TreeViewHighlightGet, "TreeViewHighlightGet");
        Resolve(gExports.TreeViewHighlightSet, "TreeViewHighlightSet");
        Resolve(gExports.TreeViewIconGet, "TreeViewIconGet");
        Resolve(gExports.TabPageDragOff, "TabPageDragOff");
        Resolve(gExports.Draw3DFrame, "Draw3DFrame");
        Resolve(gExports.WorldFontCreate, "WorldFontCreate");
        for (const SeamEntry& e : kShellSeams) {
            *e.real = ImportReplace(gLibrary, "uishell.dll", e.name, e.replacement);
            ASSERT_NE(*e.real, nullptr) << "worldwin.dll does not import " << e.name;
        }
        // The private screen must exist before GetDC is redirected, because the seam hands out
        // gScreen as it stands.
        ScreenMake();
        real_GetDC = reinterpret_cast<decltype(&GetDC)>(
            ImportReplace(gLibrary, "user32.dll", "GetDC", reinterpret_cast<void*>(seam_GetDC)));
        real_ReleaseDC = reinterpret_cast<decltype(&ReleaseDC)>(
            ImportReplace(gLibrary, "user32.dll", "ReleaseDC", reinterpret_cast<void*>(seam_ReleaseDC)));
        ASSERT_NE(real_GetDC, nullptr);
        ASSERT_NE(real_ReleaseDC, nullptr);
        // The former address is only checked and not kept, since this seam never calls the real
        // function.
        ASSERT_NE(ImportReplace(gLibrary, "user32.dll", "GetCursorPos", reinterpret_cast<void*>(seam_GetCursorPos)),
                  nullptr);
        real_SetTimer = reinterpret_cast<decltype(&SetTimer)>(
            ImportReplace(gLibrary, "user32.dll", "SetTimer", reinterpret_cast<void*>(seam_SetTimer)));
        real_KillTimer = reinterpret_cast<decltype(&KillTimer)>(
            ImportReplace(gLibrary, "user32.dll", "KillTimer", reinterpret_cast<void*>(seam_KillTimer)));
        ASSERT_NE(real_SetTimer, nullptr);
        ASSERT_NE(real_KillTimer, nullptr);
        for (const auto& g : kGdiSeams) {
            *g.real = ImportReplace(gLibrary, g.dll, g.name, g.replacement);
            ASSERT_NE(*g.real, nullptr) << "worldwin.dll does not import " << g.name;
        }
    }
};

// Registered while static objects are built, before the tests start. GoogleTest takes ownership of
// the environment and deletes it.
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

} // namespace

// Null until WorldEnvironment has run, so it cannot be used to initialise static objects.
HMODULE WorldLibrary()
{
    return gLibrary;
}

const WorldExports& Ww()
{
    return gExports;
}

// ---- Seams --------------------------------------------------------------------------------

namespace seams {

// Drops the handlers as well as the log. Clear, below, empties the log and leaves the handlers
// answering, for use in the middle of a test.
void Reset()
{
    gCalls.Clear();
    gHandlers.clear();
}

// A later handler for the same name replaces the earlier one.
void Handle(const char* name, std::function<intptr_t(const Call&)> answer)
{
    gHandlers[name] = std::move(answer);
}

// Gives the same result on each call until it is replaced or reset. A pointer or handle result is
// passed cast to intptr_t.
void Answer(const char* name, intptr_t value)
{
    Handle(name, [value](const Call&) { return value; });
}

std::vector<Call> CallsOf(const std::string& name)
{
    return gCalls.Of(name);
}

int Count(const std::string& name)
{
    return gCalls.Count(name);
}

std::vector<std::string> Names(const std::vector<std::string>& skip)
{
    return gCalls.Names(skip);
}

void Clear()
{
    gCalls.Clear();
}

} // namespace seams

namespace screen {

// White stands for "not drawn on" in Drawn and Nothing, so white drawn on this background does not
// count as drawing.
void Clear()
{
    std::fill(gScreenBits, gScreenBits + static_cast<size_t>(gScreenWidth) * gScreenHeight, 0xFFFFFFu);
}

COLORREF Pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= gScreenWidth || y >= gScreenHeight)
        return CLR_INVALID;
    uint32_t v = gScreenBits[static_cast<size_t>(y) * gScreenWidth + x];
    // The bitmap holds 0x00RRGGBB and a COLORREF is 0x00BBGGRR, so the parts change places:
    // 0x00112233 becomes 0x00332211.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The smallest rectangle round all pixels that are not white, with right and bottom exclusive: a
// single pixel at (5, 7) gives {5, 7, 6, 8}. The top byte of a pixel holds no colour and is masked
// off.
RECT Drawn()
{
    // Starts inside out, so that the first pixel found sets all four sides.
    RECT r = {gScreenWidth, gScreenHeight, 0, 0};
    for (int y = 0; y < gScreenHeight; ++y)
        for (int x = 0; x < gScreenWidth; ++x)
            if ((gScreenBits[static_cast<size_t>(y) * gScreenWidth + x] & 0xFFFFFF) != 0xFFFFFF) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    // Any pixel found makes right at least 1, so 0 means that there was none.
    if (r.right == 0)
        SetRectEmpty(&r);
    return r;
}

bool Nothing()
{
    RECT r = Drawn();
    return IsRectEmpty(&r);
}

void CursorSet(POINT p)
{
    gCursor = p;
}

} // namespace screen

// ---- Pixels -------------------------------------------------------------------------------

namespace {

// Copies through a 32-bit bitmap, which gives the same pixel layout whatever the format of the
// source. The result is empty if the bitmap cannot be made.
std::vector<COLORREF> Read(HDC from, int width, int height)
{
    std::vector<COLORREF> out;
    uint32_t* bits = nullptr;
    HBITMAP dib = Dib(width, height, &bits);
    if (!dib)
        return out;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, width, height, from, 0, 0, SRCCOPY);
    // GDI may hold drawing calls back in a batch; the bits must not be read directly before the
    // batch has been carried out.
    GdiFlush();
    out.reserve(static_cast<size_t>(width) * height);
    for (int i = 0; i < width * height; ++i)
        out.push_back(RGB((bits[i] >> 16) & 0xFF, (bits[i] >> 8) & 0xFF, bits[i] & 0xFF));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    return out;
}

} // namespace

Pixels::Pixels(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    width_ = r.right;
    height_ = r.bottom;
    HDC dc = GetDC(window);
    rgb_ = Read(dc, width_, height_);
    ReleaseDC(window, dc);
}

// Outside the picture the answer is CLR_INVALID, which equals no real colour, so a comparison
// there fails instead of reading past the vector.
COLORREF Pixels::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return CLR_INVALID;
    return rgb_[static_cast<size_t>(y) * width_ + x];
}

// Right and bottom are exclusive: {0, 16, 200, 100} covers 200 * 84 pixels. Parts of r outside the
// picture match no real colour.
int Pixels::Count(const RECT& r, COLORREF colour) const
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (At(x, y) == colour)
                ++n;
    return n;
}

// Gives the top left corner of each exact match, row by row from the top, overlapping ones
// included. A 16 wide picture in a 228 wide one is tried at x from 0 to 212. A picture larger than
// this one gives no match.
std::vector<POINT> Pixels::Find(const Pixels& picture) const
{
    std::vector<POINT> found;
    for (int y = 0; y + picture.height_ <= height_; ++y)
        for (int x = 0; x + picture.width_ <= width_; ++x) {
            bool same = true;
            for (int py = 0; py < picture.height_ && same; ++py)
                for (int px = 0; px < picture.width_ && same; ++px)
                    same = At(x + px, y + py) == picture.At(px, py);
            if (same)
                found.push_back({x, y});
        }
    return found;
}

Pixels Pixels::Drawn(int width, int height, COLORREF background, const std::function<void(HDC)>& draw)
{
    Pixels p;
    p.width_ = width;
    p.height_ = height;
    uint32_t* bits = nullptr;
    HBITMAP dib = Dib(width, height, &bits);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, width, height};
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    draw(mem);
    // The pixels are copied out here, so the result does not depend on the bitmap deleted below.
    p.rgb_ = Read(mem, width, height);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    return p;
}

// The caller owns the returned bitmap and must delete it.
HBITMAP SolidBitmap(int width, int height, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    // Made from the screen DC, because a bitmap compatible with a fresh memory DC would be black
    // and white.
    HBITMAP b = CreateCompatibleBitmap(screen, width, height);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, b);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r = {0, 0, width, height};
    FillRect(mem, &r, brush);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return b;
}

COLORREF Sys(int index)
{
    return GetSysColor(index);
}

// ---- Windows ------------------------------------------------------------------------------

std::vector<Box> WithBoxes(const std::function<void()>& act, int button)
{
    std::vector<Box> boxes;
    DialogScript script;
    script.Then([&] {
        for (HWND w : DialogScript::Dialogs()) {
            boxes.push_back({GetWindow(w, GW_OWNER), DialogScript::MessageText(w), DialogScript::Text(w)});
            // A box with only OK answers OK whatever was asked.
            DialogScript::Click(w, GetDlgItem(w, button) ? button : IDOK);
            ShowWindow(w, SW_HIDE);
        }
        return false;
    });
    // The script has to run before act starts: a modal box keeps act from returning until it has
    // been answered.
    script.Start();
    act();
    PumpUntil([] { return DialogScript::Dialogs().empty(); }, 500);
    script.Stop();
    return boxes;
}

namespace {

// Finds the visible popup menu of this thread by the system's window class for menus, or gives
// null while none is up. Returning FALSE ends the search at the first match.
HWND PopupWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            char cls[16] = "";
            GetClassNameA(w, cls, sizeof cls);
            if (strcmp(cls, "#32768") == 0 && IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(out) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

namespace {

// A timer callback gets no pointer of the caller's, so the step for the current menu is kept here.
// There is room for one, so calls of WithMenu cannot be nested.
std::function<bool()> gMenuStep;

// A step that returns true is finished and is dropped, so later ticks do nothing; false means try
// again at the next tick.
void CALLBACK MenuTick(HWND, UINT, UINT_PTR, DWORD)
{
    if (gMenuStep && gMenuStep())
        gMenuStep = nullptr;
}

} // namespace

std::string WithMenu(const std::function<void()>& act, int command)
{
    const UINT kGetMenu = 0x01E1;      // MN_GETHMENU
    // Stays empty if no menu appears while act runs, which is how a test sees that a row has no
    // popup.
    std::string text;
    // A timer of its own, so that a dialog script that runs around it goes on answering boxes.
    gMenuStep = [&] {
        HWND popup = PopupWindow();
        if (!popup)
            return false;
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, kGetMenu, 0, 0));
        text = MenuText(menu);
        // The command is chosen by its mnemonic, the letter after the "&": "Pr&operties..." gives
        // 'o'. With command 0, an unknown command or a label without "&", key stays 0 and the menu
        // is closed without a choice.
        char key = 0;
        char label[128] = "";
        if (command && GetMenuStringA(menu, command, label, sizeof label, MF_BYCOMMAND) > 0)
            if (const char* amp = strchr(label, '&'))
                key = amp[1];
        if (key)
            PostMessageA(popup, WM_CHAR, static_cast<WPARAM>(key), 0);
        else
            EndMenu();
        return true;
    };
    // An open menu keeps act from returning but still dispatches timer messages, so the step runs
    // inside act. Without a window Windows picks the timer id, and the returned one must be used
    // to stop it.
    UINT_PTR timer = SetTimer(nullptr, 0, 15, MenuTick);
    act();
    KillTimer(nullptr, timer);
    // The step refers to local variables of this call. If no menu came up it is still set, and
    // must go before they do.
    gMenuStep = nullptr;
    Pump();
    return text;
}

// A window procedure is told only the window, so Proc finds its Spy here. There is room for 8 at
// once.
Spy* gSpies[8] = {};

// Puts Proc in front of the window's own procedure and keeps that one in old_. Proc uses the first
// entry it finds for a window, so a window takes one spy at a time.
Spy::Spy(HWND window) : window_(window)
{
    old_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    for (Spy*& s : gSpies)
        if (!s) {
            s = this;
            break;
        }
}

Spy::~Spy()
{
    // The window may have been destroyed before the spy; its procedure is put back only if it
    // still exists.
    if (IsWindow(window_))
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_));
    for (Spy*& s : gSpies)
        if (s == this)
            s = nullptr;
}

// The lParam of each recorded message of this kind, in order of arrival.
std::vector<LPARAM> Spy::Of(UINT message) const
{
    std::vector<LPARAM> out;
    for (const auto& m : seen_)
        if (m.first == message)
            out.push_back(m.second);
    return out;
}

LRESULT CALLBACK Spy::Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    for (Spy* s : gSpies)
        if (s && s->window_ == w) {
            // Only messages between these two are recorded, with their lParam. Every message for
            // the spied window goes on to its own procedure, so spying does not change what the
            // window does.
            if (m >= WWM_NOTEBOOKSHOWNODE && m <= WWM_TABPAGESETNODE)
                s->seen_.push_back({m, lp});
            return CallWindowProcA(s->old_, w, m, wp, lp);
        }
    return DefWindowProcA(w, m, wp, lp);
}

// ---- Trees --------------------------------------------------------------------------------

WorldTreeNode* Node(int kind, const char* name, uint32_t flags, RPartInst* inst, uint32_t owner)
{
    // The caller holds the node until it is added to a tree, which then deletes it along with
    // itself. A node that could not be added must be freed with TreeNodeDel.
    WorldTreeNode* n = TreeNodeNew();
    n->kind = kind;
    UStrMake(n->name, sizeof n->name, '1', name);
    n->flags = flags;
    n->instance = inst;
    n->owner = owner;
    n->image = reinterpret_cast<void*>(KV_BAD_HANDLE);
    return n;
}

// Links the child by TreeChildAdd alone, without WSWorldAdd. A test that depends on the row count
// being taken again follows with an export, such as WSWorldDel of a spare node. Returning the
// child lets calls be nested.
WorldTreeNode* Add(WorldTreeNode* parent, WorldTreeNode* child)
{
    EXPECT_EQ(TreeChildAdd(parent, child), 0);
    return child;
}

// file_ points to summary_, and the parts point to file_, so a Catalog has to stay where it was
// built.
Catalog::Catalog(uint32_t summaryFlags, int32_t openFileIndex)
{
    summary_.flags = summaryFlags;
    file_.openFileIndex = openFileIndex;
    file_.prop.kind = FILEKIND_CATALOG;
    file_.prop.summary = &summary_;
}

RPartInst* Catalog::Part(PartKind kind)
{
    auto inst = std::make_unique<RPartInst>();
    inst->code = DECL_PART_INST;
    inst->kind = kind;
    inst->file = &file_;
    // Each part has its own allocation, so pointers handed out earlier stay good when the vector
    // grows. They last as long as the Catalog.
    parts_.push_back(std::move(inst));
    return parts_.back().get();
}

// ---- The world window in a frame -------------------------------------------------------

namespace {
const char kFrameClass[] = "WorldTestFrame";
// The running test, for FrameProc, which is static and has no object of its own. Null between
// tests.
WorldTest* gCurrent = nullptr;
} // namespace

LRESULT CALLBACK WorldTest::FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The dock request is recorded in docks and answered with 0, so a test can check it without
    // the frame doing anything.
    if (m == SWM_DOCKWORLD && gCurrent) {
        gCurrent->docks.push_back(lp);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

void WorldTest::SetUp()
{
    gCurrent = this;
    // Log, answers and screen are cleared before any window is made, so nothing from the test
    // before is counted.
    seams::Reset();
    screen::Clear();
    screen::CursorSet({0, 0});
    WNDCLASSA wc = {};
    // The class stays registered from one test to the next, and registering it again would fail.
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kFrameClass, &wc)) {
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
        wc.lpszClassName = kFrameClass;
        RegisterClassA(&wc);
    }
    RECT r = {0, 0, 800, 600};
    // Grows the rectangle so that the client area is 800 x 600. Left and top become negative, so
    // the window size is a difference: with borders of 8, from -8 to 808 makes 816 wide.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    frame = CreateWindowExA(0, kFrameClass, "World", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame, nullptr);
    Pump();
}

// The height comes first: WorldCreate(560, 228) makes a window 228 wide and 560 high.
void WorldTest::WorldCreate(int height, int width)
{
    world = CreateWindowExA(0, "CorvaneWorldClass", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                            0, 0, width, height, frame, reinterpret_cast<HMENU>(5), WorldLibrary(), nullptr);
    ASSERT_NE(world, nullptr);
    Paint();
}

void WorldTest::TearDown()
{
    // Ends a tab drag that a test may have left running while its windows still exist.
    Ww().TabPageDragOff();
    // The frame is null if SetUp stopped early. Destroying it also destroys the world window
    // inside it; handlers and gCurrent are still in place for calls and messages this causes.
    if (frame)
        DestroyWindow(frame);
    Pump();
    seams::Reset();
    gCurrent = nullptr;
}

RECT WorldTest::ChildRect(int id) const
{
    RECT r = {};
    HWND child = Child(id);
    GetWindowRect(child, &r);
    // A RECT is laid out as two POINTs, hence the count of 2; both corners go from screen to world
    // client coordinates.
    MapWindowPoints(nullptr, world, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Handles waiting messages first, as they may change what is shown, then repaints the frame and
// all its children before returning, so a Pixels taken next sees the result.
void WorldTest::Paint()
{
    Pump();
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void WorldTest::Mouse(HWND w, UINT message, int x, int y, WPARAM keys)
{
    // Sent, not posted, so its effects are in place on return. The casts keep the low 16 bits,
    // which carry negative positions: x = -12 travels as 0xFFF4 and reads back as -12 when taken
    // as signed.
    SendMessageA(w, message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void WorldTest::PointerAt(HWND w, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(w, &p);
    // Moves the real pointer. GetCursorPos calls from the library are answered from gCursor, which
    // this does not change.
    SetCursorPos(p.x, p.y);
}

namespace gdi {

// Starts the count afresh. Something the library made earlier and deletes after this call is no
// longer known and appears in Foreign.
void Forget()
{
    gLive.clear();
    gDeleted.clear();
    gForeign.clear();
    gDoubleDeletes = 0;
}

// Objects made by the library since Forget and not yet deleted; a number that grows with each
// repeat of an action points to a leak.
size_t Live()
{
    return gLive.size();
}

int DoubleDeletes()
{
    return gDoubleDeletes;
}

std::vector<HGDIOBJ> Foreign()
{
    return gForeign;
}

} // namespace gdi
