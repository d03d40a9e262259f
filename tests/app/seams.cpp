// The recording seams. Each SEAMn line (name first) is one wrapped function; CMakeLists.txt
// reads the names from these lines for the linker's --wrap list.
#include "seams.h"

#include <windows.h>
#include <algorithm>
#include <map>
#include <type_traits>
#include "anyfile.h"
#include "uishell.h"

namespace {

// These three objects are the state every wrapper shares: the log of calls, the prepared answers
// and the hooks, the last two keyed by the wrapped function's name. A wrapped call lands in Seam,
// which works through them in turn, while the functions in namespace seams let a test fill and
// read them. They outlive a single test, so without Reset the answers of one test would steer the
// next. Nothing locks them, so wrapped calls must not run on two threads at once.
CallLog gCalls;
// The presence of a key decides, not its value: an answer of 0 holds back the real function just
// as an answer of 1 does.
std::map<std::string, intptr_t> gAnswers;
std::map<std::string, std::function<void(const Call&)>> gHooks;

// One argument of any wrapped signature, flattened to an integer and perhaps a text, so that
// arguments of different types fit into one initializer_list.
struct ArgValue {
    intptr_t value = 0;
    std::string text;
    bool isText = false;

    // Must stay implicit: the braces in the SEAM macros, such as {a, b}, turn each argument into
    // an ArgValue through this constructor.
    template <typename T>
    ArgValue(T v)
    {
        // The choice has to be made at compile time, because reinterpret_cast and static_cast
        // would each fail to compile for the other kind of argument.
        if constexpr (std::is_pointer_v<T>) {
            value = reinterpret_cast<intptr_t>(v);
            // The const is stripped after the pointer, so char* and const char* both count as
            // text, while other pointers are kept as addresses only. The string must be
            // zero-terminated. It is copied here, before the hook and the real function run, so
            // later changes to the buffer do not reach the log.
            if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>) {
                // Set for a null pointer too, which then logs an empty text. That keeps the
                // positions in texts fixed: the second string of SAppInitialize is texts[1] even
                // when the first is null. The value 0 in args still tells null from an empty
                // string.
                isText = true;
                if (v)
                    text = v;
            }
        } else {
            // A float loses its fraction here: SViewRotate called with 1.75 is logged as 1. The
            // real function still gets the full value, as the lambda passes on the original
            // argument.
            value = static_cast<intptr_t>(v);
        }
    }
};

// Turns a stored answer into the return type of the wrapped function. A pointer answer is only an
// address, so the test must keep the object behind it alive for as long as the answer can be
// given. Integers are converted as by a plain cast: -1 comes back from a uint32_t function as
// 0xFFFFFFFF.
template <typename R>
R FromInt(intptr_t v)
{
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(v);
    else
        return static_cast<R>(v);
}

// The common body of all wrappers: record, run the hook, then answer or forward. The real function
// arrives as a lambda that captures the wrapper's parameters by reference, which holds because it
// is called, if at all, before the wrapper returns.
template <typename R, typename F>
R Seam(const char* name, std::initializer_list<ArgValue> args, F real)
{
    Call call;
    call.name = name;
    // args gets every argument but texts only the strings, so their indexes differ: the first
    // string of SAppInitialize is args[5] and texts[0].
    for (const ArgValue& a : args) {
        call.args.push_back(a.value);
        if (a.isText)
            call.texts.push_back(a.text);
    }
    // Recorded before anything else runs, so a wrapped call made from the hook or the real
    // function is logged after the call that caused it.
    gCalls.Add(call);
    auto hook = gHooks.find(name);
    // A hook must not call Reset, or Hook for its own name: that would destroy the function object
    // while it is running.
    if (hook != gHooks.end())
        hook->second(call);
    // Looked up only after the hook has run, so a hook that calls Answer or Forward for this name
    // already decides the result of the current call.
    auto answer = gAnswers.find(name);
    if (answer != gAnswers.end())
        return FromInt<R>(answer->second);
    return real();
}

} // namespace

// With --wrap the linker sends references to name to __wrap_name, and __real_name to the original.
// Both need extern "C" so that their symbols are spelled exactly so. C linkage also means that the
// linker does not compare signatures, so the types given here must match the real declaration. The
// name as text is the key for answers, hooks and the log.
#define SEAM0(name, R)                                                                               \
    extern "C" R __real_##name(void);                                                                \
    extern "C" R __wrap_##name(void) { return Seam<R>(#name, {}, [&] { return __real_##name(); }); }
#define SEAM1(name, R, T1)                                                                           \
    extern "C" R __real_##name(T1);                                                                  \
    extern "C" R __wrap_##name(T1 a) { return Seam<R>(#name, {a}, [&] { return __real_##name(a); }); }
#define SEAM2(name, R, T1, T2)                                                                       \
    extern "C" R __real_##name(T1, T2);                                                              \
    extern "C" R __wrap_##name(T1 a, T2 b)                                                           \
    {                                                                                                \
        return Seam<R>(#name, {a, b}, [&] { return __real_##name(a, b); });                          \
    }
#define SEAM3(name, R, T1, T2, T3)                                                                   \
    extern "C" R __real_##name(T1, T2, T3);                                                          \
    extern "C" R __wrap_##name(T1 a, T2 b, T3 c)                                                     \
    {                                                                                                \
        return Seam<R>(#name, {a, b, c}, [&] { return __real_##name(a, b, c); });                    \
    }
#define SEAM4(name, R, T1, T2, T3, T4)                                                               \
    extern "C" R __real_##name(T1, T2, T3, T4);                                                      \
    extern "C" R __wrap_##name(T1 a, T2 b, T3 c, T4 d)                                               \
    {                                                                                                \
        return Seam<R>(#name, {a, b, c, d}, [&] { return __real_##name(a, b, c, d); });              \
    }
#define SEAM5(name, R, T1, T2, T3, T4, T5)                                                           \
    extern "C" R __real_##name(T1, T2, T3, T4, T5);                                                  \
    extern "C" R __wrap_##name(T1 a, T2 b, T3 c, T4 d, T5 e)                                         \
    {                                                                                                \
        return Seam<R>(#name, {a, b, c, d, e}, [&] { return __real_##name(a, b, c, d, e); });        \
    }
// No wrapped function takes six or seven arguments, hence the gap after SEAM5; one that does needs
// a macro of its own size.
#define SEAM8(name, R, T1, T2, T3, T4, T5, T6, T7, T8)                                               \
    extern "C" R __real_##name(T1, T2, T3, T4, T5, T6, T7, T8);                                      \
    extern "C" R __wrap_##name(T1 a, T2 b, T3 c, T4 d, T5 e, T6 f, T7 g, T8 h)                       \
    {                                                                                                \
        return Seam<R>(#name, {a, b, c, d, e, f, g, h}, [&] { return __real_##name(a, b, c, d, e, f, g, h); }); \
    }

// Start, end and the shell's services to the frame.
SEAM8(SAppInitialize, ResultCode, HWND, HWND, HWND, HWND, HINSTANCE, const char*, const char*, int32_t)
SEAM1(SAppTerminate, ResultCode, HWND)
SEAM1(SFrameDestroy, ResultCode, HWND)
SEAM1(SAppCommandLine, ResultCode, const char*)
SEAM2(SFrameDropFiles, ResultCode, HWND, HDROP)
SEAM0(SAppOptionsTGet, SAppOptionsT*)
SEAM2(SStartupProcess, ResultCode, HWND, int32_t)
SEAM1(SToolBarZoomComboInit, ResultCode, HWND)
SEAM1(SToolBarViewComboInit, ResultCode, HWND)
SEAM0(SToolBarEnableInit, ResultCode)
SEAM2(SToolBarZoomComboReset, ResultCode, int32_t, int32_t)
SEAM1(SToolBarViewComboReset, ResultCode, int32_t)
SEAM2(SToolTipZoomComboGet, ResultCode, HWND, char*)
SEAM1(SProgressBarInit, ResultCode, HWND)
SEAM0(SEStatusAlignTextSet, ResultCode)

// Menus and commands.
SEAM2(SMenuInit, ResultCode, HWND, HMENU)
SEAM4(SMenuPopupInit, ResultCode, HWND, HMENU, int32_t, int32_t)
SEAM1(SMenuLoopEnter, ResultCode, HWND)
SEAM0(SMenuLoopExit, ResultCode)
SEAM4(SMenuFileNew, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuFileOpen, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuFileOpenCatalog, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuFileClose, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuFileSave, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuFileSaveAs, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuFileProperties, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuFileImportImage, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuFilePrintSetup, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuFilePrint, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditUndo, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditCut, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditCopy, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditPaste, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditDelete, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditSelectAll, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditObject, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditProperties, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditLock, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuEditGoto, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuViewShowLights, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuViewShowGrid, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuViewObject, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuViewCatalog, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuViewReport, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuViewResetView, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuViewSimulate, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuInsertScene, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuInsertView, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuToolsOptions, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuToolsGrid, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuToolsCamera, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuToolsFloorplan, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuWindowCascade, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuWindowTile, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuHelpWeb, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM4(SMenuHelpWorld, ResultCode, HWND, int32_t, HWND, int32_t)
SEAM1(SFileHistoryListActivate, ResultCode, int32_t)
SEAM2(SViewPathListActivate, ResultCode, HWND, int32_t)
SEAM1(SViewPathListTimerMsg, ResultCode, void*)
SEAM1(SViewTimerMsg, ResultCode, LPARAM)
SEAM3(SMouseEditModeFlagSet, ResultCode, HWND, uint32_t, int32_t)
SEAM0(SMouseEditModeFlagGet, uint32_t)
SEAM4(SKeyProcess, ResultCode, HWND, int32_t, int32_t, int32_t)

// View windows, the mouse and object viewers.
SEAM1(SViewCreate, ResultCode, HWND)
SEAM1(SViewDestroy, ResultCode, HWND)
SEAM5(SViewActivate, ResultCode, HWND, int32_t, HWND, HWND, int32_t)
SEAM1(SViewClose, ResultCode, HWND)
SEAM4(SViewSize, ResultCode, HWND, int32_t, int32_t, int32_t)
SEAM2(SViewPosChanging, ResultCode, HWND, WINDOWPOS*)
SEAM1(SViewRedraw, ResultCode, HWND)
SEAM3(SViewKey, ResultCode, HWND, int32_t, int32_t)
SEAM5(SViewScroll, ResultCode, HWND, HWND, int32_t, int32_t, int32_t)
SEAM2(SViewRotate, ResultCode, HWND, float)
SEAM2(SViewZoom, ResultCode, HWND, HWND)
SEAM3(SViewZoomUpDown, ResultCode, HWND, HWND, int32_t)
SEAM2(SViewViewChange, ResultCode, HWND, HWND)
SEAM1(SViewGridStateGet, int32_t, HWND)
SEAM4(SMouse1Down, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM4(SMouse1Double, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM4(SMouse1Up, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM4(SMouse2Down, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM4(SMouse2Double, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM4(SMouse2Up, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM4(SEViewPopupDisplay, ResultCode, HWND, int32_t, int32_t, int32_t)
SEAM4(SMouse3Down, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM4(SMouse3Double, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM4(SMouse3Up, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM4(SMouseMove, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM2(SMouseTimer, ResultCode, HWND, UINT_PTR)
SEAM1(SObjViewCreate, ResultCode, HWND)
SEAM1(SObjViewDestroy, ResultCode, HWND)
SEAM1(SObjViewPaint, ResultCode, HWND)
SEAM4(SObjViewMouseMove, ResultCode, HWND, int32_t, int32_t, uint32_t)
SEAM5(SObjViewLButtonDown, ResultCode, HWND, int32_t, int32_t, int32_t, uint32_t)
SEAM4(SObjViewLButtonUp, ResultCode, HWND, int32_t, int32_t, uint32_t)

// Help of the file services.
SEAM4(MainHelp, int32_t, HWND, UStr, UINT, ULONG_PTR)
SEAM4(GuidedTour, int32_t, HWND, UStr, UINT, ULONG_PTR)

namespace seams {

// Clearing comes first, since it would otherwise wipe the default answers given below. Names
// without a default reach their real functions again.
void Reset()
{
    gCalls.Clear();
    gAnswers.clear();
    gHooks.clear();
    // The real help entries would show their "no help here" box.
    Answer("MainHelp", 0);
    Answer("GuidedTour", 0);
    // The shell is not started here: the real command line would show the engine's failure.
    Answer("SAppCommandLine", 0);
    // Nor would its file commands find an engine or a view record: their dialogs and error
    // boxes would wait for an answer.
    for (const char* command : {"SMenuFileNew", "SMenuFileOpen", "SMenuFileOpenCatalog", "SMenuFileClose",
                                "SMenuFileSave", "SMenuFileSaveAs", "SMenuFileProperties", "SMenuFileImportImage",
                                "SMenuFilePrintSetup", "SMenuFilePrint", "SMenuToolsOptions", "SFrameDropFiles"})
        Answer(command, 0);
}

// Replaces an earlier answer for the same name. A name without a SEAM line is stored without
// complaint and has no effect, so a misspelt one goes unnoticed here.
void Answer(const char* name, intptr_t value)
{
    gAnswers[name] = value;
}

// Also removes the defaults set by Reset, so the real function behind such a name runs again. The
// hook stays, calls are still recorded, and a name without an answer is left as it is.
void Forward(const char* name)
{
    gAnswers.erase(name);
}

// Each name has one hook, and a second replaces the first. The function must not be empty: Seam
// checks only that an entry exists, and calling an empty std::function throws.
void Hook(const char* name, std::function<void(const Call&)> hook)
{
    gHooks[name] = std::move(hook);
}

// Refers to the live log, so its contents change with later calls and with Clear; copy it to
// compare two moments.
const std::vector<Call>& Calls()
{
    return gCalls.All();
}

// Returns its own vector, which stays usable after Clear or further calls.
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

// For use between the steps of one test: Reset would also drop the answers and hooks that the test
// has set up.
void Clear()
{
    gCalls.Clear();
}

} // namespace seams
