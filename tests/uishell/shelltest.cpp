/*
 * Runs the shell inside the test process and gives each test a known starting state. A global
 * environment first loads the program's strings and registers its classes, which the frame needs.
 * SetUp then writes the base settings, puts a group of seams back to fixed values and calls
 * Settings(), so a derived fixture's values win and are in place before FrameStart creates the
 * frame. TearDown ends the frame before it releases the ini sections, because the shell still
 * writes its options while closing.
 */
#include "shelltest.h"

namespace {

class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(ProgramStringsLoad(GetModuleHandleA(nullptr)));
        ProgramClassesRegister();
    }
};

const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

template <typename T>
T SeamGet(const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("uishell.dll"), name)));
}

} // namespace

const SeamCalls& Seams()
{
    // Filled by position on the first call, so the order must match the fields of SeamCalls;
    // swapping two entries of the same type would still compile.
    static const SeamCalls calls = {
        SeamGet<void (*)(int32_t)>("SeamBitsSet"),
        SeamGet<void (*)(const INT_PTR*, int)>("SeamOpenResultsSet"),
        SeamGet<void (*)(const char*)>("SeamBrowserSet"),
        SeamGet<void (*)(ResultCode)>("SeamSaveAsResultSet"),
        SeamGet<int (*)(void)>("SeamSaveAsCalls"),
        SeamGet<void (*)(char*, int)>("SeamOpensTake"),
        SeamGet<void (*)(int)>("SeamInfoFail"),
        SeamGet<void (*)(int, EditModeFlags)>("SeamModeSet"),
        SeamGet<int32_t (*)(void)>("SeamCloseMark"),
        SeamGet<void (*)(HWND)>("SeamDistanceTipSet"),
        SeamGet<void (*)(int)>("SeamSaveAsRealSet"),
        SeamGet<int (*)(void)>("SeamBrightnessUpdates"),
        SeamGet<void (*)(int32_t)>("SeamPrintAnswerSet"),
        SeamGet<void (*)(HDC)>("SeamPrintDCSet"),
        SeamGet<void (*)(int32_t, const PageSetupInfo*)>("SeamPageSet"),
        SeamGet<void (*)(PageSetupInfo*)>("SeamPageGiven"),
        SeamGet<ULONG_PTR (*)(void)>("SeamHelpTake"),
        SeamGet<int (*)(void)>("SeamWorldAdds"),
    };
    return calls;
}

std::vector<std::string> OpensTake()
{
    char text[4096];
    Seams().opensTake(text, sizeof text);
    std::vector<std::string> lines;
    std::string all = text;
    // A line counts only once its newline is found: "a|b\nc|d\n" gives two entries, and an empty
    // text gives none.
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    return lines;
}

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.rfind('\\') + 1);
}

void ShellTest::SetUp()
{
    // Stops the test here, since the seam calls below would otherwise go through null pointers.
    ASSERT_NE(Seams().bitsSet, nullptr) << "the test's own shell library is not the one loaded";
    ini = std::make_unique<IniSections>(
        std::vector<std::string>{"ApplicationOptions", "InternetHTTPProxy", "FileHistory", "Help"});
    IniSet("ApplicationOptions", "StartupDialog", "no");
    Seams().bitsSet(32);
    INT_PTR opened = 33;
    Seams().openResultsSet(&opened, 1);
    Seams().browserSet("");
    Seams().saveAsResultSet(RC_OK);
    Seams().infoFail(0);
    Seams().modeSet(0, 0);
    Seams().saveAsRealSet(0);
    Seams().printAnswerSet(2);
    // The result is dropped on purpose: this empties the record, so a test sees only its own
    // opens.
    OpensTake();
    gApp.noArgument = false;
    Settings();
}

void ShellTest::TearDown()
{
    FrameEnd();
    ini.reset();
}

bool ShellTest::FrameStart()
{
    frame = Answering(IDOK, [] { return ProgramFrameCreate("Domvra3D.exe", SW_SHOWNORMAL); });
    Pump();
    return frame != nullptr;
}

void ShellTest::FrameEnd()
{
    // A test may have ended the frame already, and TearDown calls this again, so a null or dead
    // handle is passed over.
    if (frame && IsWindow(frame))
        Answering(IDOK, [&] { return DestroyWindow(frame); });
    frame = nullptr;
    Pump();
}

std::vector<HWND> ShellTest::ViewWindows()
{
    std::vector<HWND> views;
    if (!gApp.viewClient)
        return views;
    for (HWND w = GetWindow(gApp.viewClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        views.push_back(w);
    return views;
}

void ShellTest::ClientSize(int width, int height)
{
    RECT client;
    GetClientRect(gApp.viewClient, &client);
    RECT outer;
    GetWindowRect(frame, &outer);
    // Grows the frame by the difference between wanted and present client size: a 640 wide frame
    // with a 600 wide client, asked for 500, becomes 540.
    MoveWindow(frame, outer.left, outer.top, outer.right - outer.left + width - client.right,
               outer.bottom - outer.top + height - client.bottom, TRUE);
    Pump();
}

HWND ShellTest::ActiveView()
{
    return reinterpret_cast<HWND>(SendMessageA(gApp.viewClient, SWM_GETACTIVEVIEW, 0, 0));
}

int32_t ShellTest::ViewIndexOf(HWND window)
{
    EViewMap* entry;
    Engine* engine = EngineGet();
    for (int32_t view = 0; engine && engine->viewMap && view < engine->viewMap->slotCount; ++view)
        if ((entry = ESViewMapPtr(engine, view)) && entry->window == window)
            return view;
    return -1;
}
