// The resources of the built program: strings, menus, accelerators, dialogs, pictures, icons,
// the cursor, the sound and the version.
#include "apptest.h"

#include <map>
#include <set>
#include <string>
#include "anyfile.h"

namespace {

// Cuts the test program's own name off its path and goes from its folder to the sibling bin:
// C:\out\tests\t.exe gives C:\out\tests\..\bin\Domvra3D.exe. The current directory plays no part.
std::string ProgramPath()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string s = self;
    return s.substr(0, s.rfind('\\')) + "\\..\\bin\\Domvra3D.exe";
}

// The program is loaded once for the whole suite, and its tests share the module handle. They only
// read from it, so their order does not matter.
class ProgramResources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // As a data file the program is mapped for its resources only: its entry point does not
        // run and its imports are not resolved.
        module = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
    }
    static void TearDownTestSuite() { FreeLibrary(module); }

    static HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(module); }
    static inline HMODULE module = nullptr;
};

// Adds the same text under each id from first to last, both included: 111 to 115 adds five
// entries.
void Repeat(int first, int last, std::vector<std::pair<int, std::string>>& out, const char* text)
{
    for (int id = first; id <= last; ++id)
        out.emplace_back(id, text);
}

// Checks in both directions: each listed id must load with exactly its text, and a scan of all ids
// must find no string outside the list. A string added to the program therefore has to be added
// here too.
TEST_F(ProgramResources, EveryStringAndNoOther)
{
    std::vector<std::pair<int, std::string>> strings = {
        {50, "Create, open, save, print documents or quit program"},
        {51, "Undo, cut, copy, paste, and properties"},
        {52, "Show or hide toolbar, status bar, and manipulate view windows"},
        {53, "Insert an item into a Domvira3D scene"},
        {54, "Set the options for Domvira3D tools"},
        {55, "Cascade, tile, or close all open windows. arrange icons"},
        {56, "Get help on using Domvira3D"},
        {65, "Vexmar Domvira3D"},
        {68, "CorvaneFrameClass"},
        {69, "CorvaneViewClass"},
        {71, "CorvaneObjectViewerClass"},
        {76, "CorvaneSDIClientClass"},
        {77, "CorvaneWorldClass"},
        {84, "Could not load cursor from resource file."},
        {85, "Could not create World window."},
        {86, "Could not create Client window."},
        {87, "Could not initialize the corvane rendering engine."},
        {88, "Could not register the Frame window class."},
        {89, "Could not register the Client window class."},
        {90, "Could not register the View window class."},
        {91, "Could not register the Object Viewer window class."},
        {92, "Could not load string from resource file."},
        {93, "Could not create Domvira3D application window."},
        {122, "Use one of the Design Templates to quickly begin a new design project."},
        {123, "Start with a blank Design Template."},
        {124, "Use the Floor Plan Wizard to automatically generate a floor plan based on your measurements."},
        {125, "Open a project file, either a sample project or one you have been working on."},
        {126, "Go through a 5-minute overview of features to understand the basics of working in 3D and how to create "
              "a 3D design."},
        {127, "Open Online Help at the Getting Started section for information on what you can do in Domvira3D and how "
              "to start."},
        {100, "Creates a new project file or template"},
        {101, "Opens an existing project file or template"},
        {102, "Closes the file associated with the current view window"},
        {103, "Saves the active project file or template"},
        {104, "Saves the active file with new file format"},
        {105, "Views and enters information about the current file"},
        {106, "Changes the page setup and printer settings"},
        {108, "Prints the active project file"},
        {109, "Quits Domvira3D"},
        {200, "Reverses the last action"},
        {202, "Cuts the selection and puts it on the Clipboard"},
        {203, "Copies the selection and puts it on the Clipboard"},
        {204, "Inserts the Clipboard contents at the insertion point"},
        {206, "Deletes the currently selected item(s)"},
        {207, "Selects all items in the current view window"},
        {210, "Edits the currently selected object(s)"},
        {211, "Edits the current scene"},
        {212, "Edits the current view"},
        {213, "Edits the currently selected object(s)"},
        {214, "Edits the currently selected light(s)"},
        {215, "Edits the currently selected material"},
        {301, "Shows/hides toolbar"},
        {302, "Shows/hides status bar"},
        {303, "Shows/hides lights"},
        {305, "Shows/hides grid"},
        {311, "Views selected object(s)"},
        {312, "Views catalog"},
        {313, "Views report"},
        {314, "Resets view to the initial view"},
        {315, "Starts or stops a circular path for the current view"},
        {500, "Arranges the windows to overlap"},
        {501, "Arranges the windows as nonoverlapping tiles"},
        {502, "Arranges the icons for all minimized windows"},
        {503, "Closes all open windows"},
        {510, "Manages all open windows"},
        {600, "Displays help for Domvira3D"},
        {601, "Displays help for Domvira3D"},
        {602, "Launches browser and displays help on Vexmar software web site"},
        {603, "Displays help for this catalog"},
        {604, "Displays the program information and copyright"},
        {800, "Inserts a scene into the current project"},
        {801, "Inserts a view into the current scene"},
        {802, "Inserts a light into the current view"},
        {803, "Inserts a material into the current part"},
        {901, "Changes program options"},
        {902, "Changes scale and grid"},
        {903, "Shows camera control"},
        {904, "Align part to grid lines"},
        {905, "Align part to parts"},
        {906, "Smart alignment"},
        {907, "Opens the Floor Plan Wizard"},
        {40034, "Imports image as a material, picture or background"},
        {40035, "Opens an existing catalog"},
        {40039, "Opens a Guided Tour of Domvira3D"},
        {40040, "Brings up the Domvira3D Getting Started dialog"},
    };
    // These ranges must be appended before the loop below, which both compares the texts and
    // collects the expected ids.
    Repeat(111, 115, strings, "Opens this file");
    Repeat(511, 519, strings, "Activates this view");
    Repeat(32000, 32009, strings, "Runs this path");
    std::set<int> expected;
    for (const auto& s : strings) {
        char text[512] = "";
        // LoadStringA returns the length copied, 0 for a missing string. The buffer starts out
        // empty, so a missing id does not show the text of the one before.
        EXPECT_GT(LoadStringA(Module(), s.first, text, sizeof text), 0) << s.first;
        EXPECT_EQ(text, s.second) << s.first;
        expected.insert(s.first);
    }
    std::set<int> present;
    // String ids are 16 bits wide, so this covers every possible one.
    for (int id = 0; id < 65536; ++id) {
        // Eight bytes are enough, since only presence counts here: a longer string is cut short
        // and still returns a length above 0.
        char text[8];
        if (LoadStringA(Module(), id, text, sizeof text) > 0)
            present.insert(id);
    }
    // Comparing whole sets reports a missing id as well as a surplus one.
    EXPECT_EQ(present, expected);
}

// Each menu is flattened by MenuText into one line and compared as a whole, so order, ids,
// separators, marks and the shortcut text after the tab all count. Popups are written as a title
// with their items in braces, each item ending in a bar.
TEST_F(ProgramResources, MenusItemByItem)
{
    // The File popups of menus 64 and 65 have the same items in the same order; they differ only
    // in the ~ marks after the ids.
    const std::string file64 =
        "&File{100 &New...\tCtrl+N|101 &Open...\tCtrl+O|40035 Open Catalo&g...|102~ &Close\tCtrl+W|-|"
        "103~ &Save\tCtrl+S|104~ Save &As...|-|105~ P&roperties...|-|40034 &Import Image...|-|"
        "106~ Page Set&up...|108~ &Print...\tCtrl+P|-|109 E&xit\tAlt+F4|-|}";
    const std::string file65 =
        "&File{100 &New...\tCtrl+N|101 &Open...\tCtrl+O|40035 Open Catalo&g...|102 &Close\tCtrl+W|-|"
        "103 &Save\tCtrl+S|104 Save &As...|-|105 P&roperties...|-|40034 &Import Image...|-|"
        "106 Page Set&up...|108 &Print...\tCtrl+P|-|109 E&xit\tAlt+F4|-|}";
    const std::string menu64 =
        file64 +
        "&Edit{200~ &Undo\tCtrl+Z|-|202~ Cu&t\tCtrl+X|203~ &Copy\tCtrl+C|204~ &Paste\tCtrl+V|206~ &Delete\tDel|"
        "207~ Select &All\tCtrl+A|-|211~ &Scene...|212~ &View...|}"
        "&View{301 &Toolbar|302 &Status Bar|305~ Show &Grid|-|311~ &Object...|312~ C&atalog...|-|"
        "315~ Circle &Path\tCtrl+Q|}"
        "&Insert{800~ &Scene...|801~ &View...|}"
        "&Tools{901 &Options...|}"
        "&Window{500~ &Cascade\tShift+F5|501~ &Tile\tShift+F4|502~ Arrange &Icons|503~ Close &All|-|510~ &Windows...|}"
        "&Help{601 &Domvira3D Help Topics|603~ &Catalog Help...|602 Help from our &Web Site...|40039 &Guided Tour...|"
        "-|40040 Getting &Started...|-|604 &About Domvira3D...|}";
    // This menu has more items than 64, such as the alignment commands and Report. The doubled
    // ampersand in Scale && Grid is how a menu text holds a literal one; a single one underlines
    // the next letter.
    const std::string menu65 =
        file65 +
        "&Edit{200~ &Undo\tCtrl+Z|-|202~ Cu&t\tCtrl+X|203~ &Copy\tCtrl+C|204~ &Paste\tCtrl+V|206 &Delete\tDel|"
        "207 Select &All\tCtrl+A|-|211 &Scene...|212 &View...|}"
        "&View{301 &Toolbar|302 &Status Bar|303 Show &Lights|305 Show &Grid|-|314 Reset &View|-|311 &Object...|"
        "312 C&atalog...|-|315 Circle &Path\tCtrl+Q|}"
        "&Insert{800 &Scene...|801 &View...|}"
        "&Tools{902 &Scale && Grid...|-|904 Align to &Grid|905 Align to &Part|906* S&mart Alignment|-|"
        "903 &Camera Control\tCtrl+R|313 &Report|-|901 &Options...|-|907 &Floor Plan Wizard...|}"
        "&Window{500 &Cascade\tShift+F5|501 &Tile\tShift+F4|502 Arrange &Icons|503 Close &All|-|510 &Windows...|}"
        "&Help{601 &Domvira3D Help Topics|603 &Catalog Help...|602 Help from our &Web Site..|40039 &Guided Tour...|"
        "-|40040 Getting &Started...|-|604 &About Domvira3D...|}";
    // One menu resource holding three popups, titled Part, View and ViewNC. ViewNC is View without
    // Paste and the separator after it.
    const std::string menu68 =
        "Part{216 &Lock|217 &Go To|-|311 &View...|218 Pr&operties...|312 C&atalog...|-|202 Cu&t|203 &Copy|"
        "204 &Paste|-|}"
        "View{204 &Paste|-|211 Edit &Scene...|212 Edit &View...|}"
        "ViewNC{211 Edit &Scene...|212 Edit &View...|}";
    const struct {
        int id;
        std::string text;
    } menus[] = {{64, menu64}, {65, menu65}, {68, menu68}};
    for (const auto& m : menus) {
        HMENU menu = LoadMenuA(Module(), MAKEINTRESOURCEA(m.id));
        ASSERT_NE(menu, nullptr) << m.id;
        EXPECT_EQ(MenuText(menu), m.text) << m.id;
        // A menu that is attached to no window is not freed by the system with one, so it is
        // destroyed here.
        DestroyMenu(menu);
    }
}

TEST_F(ProgramResources, NineAcceleratorsNoneHighlightingTheMenu)
{
    HACCEL table = LoadAcceleratorsA(Module(), MAKEINTRESOURCEA(66));
    ASSERT_NE(table, nullptr);
    // Larger than the nine entries expected, so that a tenth would raise the returned count and
    // fail the test instead of being cut off unseen.
    ACCEL entries[16];
    ASSERT_EQ(CopyAcceleratorTableA(table, entries, 16), 9);
    // Entries with FVIRTKEY name a virtual key; the others match a character code, and Ctrl with a
    // letter yields the letter's place in the alphabet. So 14 is Ctrl+N, 15 Ctrl+O and 19 Ctrl+S,
    // in line with the shortcuts in the menu texts. Command 100 is reached both ways. The order of
    // the table is compared too.
    const ACCEL expected[9] = {
        {FVIRTKEY | FCONTROL | FNOINVERT, 'N', 100},  {FVIRTKEY | FSHIFT | FNOINVERT, VK_F4, 501},
        {FVIRTKEY | FSHIFT | FNOINVERT, VK_F5, 500},  {FNOINVERT, 14, 100},
        {FNOINVERT, 15, 101},                         {FNOINVERT, 16, 108},
        {FNOINVERT, 18, 903},                         {FNOINVERT, 19, 103},
        {FNOINVERT, 23, 102},
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // Bit 0x80 only marks the last entry of a table in a resource and says nothing about the
        // key, so it is masked out.
        EXPECT_EQ(entries[i].fVirt & 0x7F, expected[i].fVirt);
        EXPECT_EQ(entries[i].key, expected[i].key);
        EXPECT_EQ(entries[i].cmd, expected[i].cmd);
    }
    DestroyAcceleratorTable(table);
}

// ---- Dialogs: made as windows, their controls compared -----------------------------------

// The styles of a dialog template's controls by id, as the template gives them (a made window
// may lose some: a list box drops the scroll bar it does not need).
std::map<int, DWORD> TemplateStyles(HMODULE module, LPCSTR name)
{
    // Stays empty when the dialog is not found. The walk below reads the classic DLGTEMPLATE
    // layout; an extended template orders its fields differently and would be misread.
    std::map<int, DWORD> styles;
    HRSRC found = FindResourceA(module, name, reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (!found)
        return styles;
    // The pointer leads into the loaded module, so there is nothing to free, and it is valid only
    // while the module stays loaded.
    auto* p = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
    // Joins two words, the low one first, so the address need not be aligned for a DWORD.
    auto dword = [](const WORD* w) { return static_cast<DWORD>(w[0] | w[1] << 16); };
    // Returns the word after the field. 0xFFFF is followed by one ordinal word, so two words are
    // passed; otherwise it is a zero-terminated string, and an empty one is a single word.
    auto skip = [](const WORD* w) {     // a name or an ordinal
        if (*w == 0xFFFF)
            return w + 2;
        while (*w++) {
        }
        return w;
    };
    // The header in words: style 0-1, extended style 2-3, control count 4, position and size 5-8.
    // The variable fields therefore start at word 9.
    DWORD dialogStyle = dword(p);
    int count = p[4];
    p = skip(skip(skip(p + 9)));        // menu, class, title
    // Only with DS_SETFONT do a point size and a typeface name follow the title. Without this step
    // the first control would be read from the wrong place.
    if (dialogStyle & DS_SETFONT)
        p = skip(p + 1);
    for (int i = 0; i < count; ++i) {
        // Each control record starts on a DWORD boundary, and the strings before it can end
        // between two. An address ending in 0x12 moves up to 0x14, and one ending in 0x14 stays.
        p = reinterpret_cast<const WORD*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
        DWORD style = dword(p);
        // Word 8 of the record is the id, after style, extended style, position and size. It is
        // read as signed, so 0xFFFF becomes -1; controls that share an id share one map entry, and
        // the last one wins.
        int id = static_cast<int16_t>(p[8]);
        styles[id] = style;
        p = skip(skip(p + 9));          // class, text
        // p stands on the size of the control's creation data. With none the size is 0 and p moves
        // on by just that word.
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p + 1) + *p);
    }
    return styles;
}

// A dialog procedure without behaviour: TRUE for WM_INITDIALOG lets the system set the focus, and
// FALSE for the rest leaves the default handling. The controls thus keep what the template gave
// them.
INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

struct Control {
    int id;
    const char* cls;
    const char* text;       // null: not compared
    DWORD styles;           // all of these set (the low four bits: the exact button or combo kind)
    // Both are compared with the template's WS_VISIBLE and WS_DISABLED bits, not with the state of
    // the made window.
    bool hidden, disabled;
};

// Takes class and text from a made dialog and the style bits from its template. Only the listed
// controls are checked; another one in the dialog goes unnoticed.
void ExpectDialog(HINSTANCE module, LPCSTR name, const char* caption, const std::vector<Control>& controls)
{
    std::map<int, DWORD> styles = TemplateStyles(reinterpret_cast<HMODULE>(module), name);
    HWND d = CreateDialogParamA(module, name, nullptr, Quiet, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(DialogScript::Text(d), caption);
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        HWND w = GetDlgItem(d, c.id);
        ASSERT_NE(w, nullptr);
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        // Window class names do not depend on case, so neither does the comparison.
        EXPECT_STRCASEEQ(cls, c.cls);
        if (c.text) {
            EXPECT_EQ(DialogScript::Text(w), c.text);
        }
        // Needed before the lookup: operator[] would add a missing id with style 0, and the checks
        // below would then judge a style that is not in the template.
        ASSERT_TRUE(styles.count(c.id));
        DWORD style = styles[c.id];
        // Here the styles are single flags, and the template may have more of them than listed.
        EXPECT_EQ(style & c.styles & ~0xFu, c.styles & ~0xFu);
        // The low four bits hold a number for buttons and statics, not flags: BS_AUTOCHECKBOX is 3
        // and contains the bit of BS_DEFPUSHBUTTON, 1, so they must match as a whole. Zero skips
        // the check, which means BS_PUSHBUTTON does not pin the kind. For the list box, LBS_NOTIFY
        // alone also rules out LBS_SORT.
        if (c.styles & 0xF) {
            EXPECT_EQ(style & 0xF, c.styles & 0xF);
        }
        EXPECT_EQ((style & WS_VISIBLE) == 0, c.hidden);
        EXPECT_EQ((style & WS_DISABLED) != 0, c.disabled);
    }
    DestroyWindow(d);
}

// The size of the picture a static control shows.
SIZE PictureSize(HWND d, int id)
{
    // Stays 0 by 0 if the control has no bitmap, which then fails the caller's comparison.
    SIZE size = {};
    // The control keeps using this bitmap, so it is not deleted here.
    HBITMAP b = reinterpret_cast<HBITMAP>(SendDlgItemMessageA(d, id, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info = {};
    if (b && GetObjectA(b, sizeof info, &info))
        size = {info.bmWidth, info.bmHeight};
    return size;
}

// Compares the controls of four dialogs, then makes two of them again to measure their pictures. A
// null text marks a control whose text is left open.
TEST_F(ProgramResources, DialogControls)
{
    ExpectDialog(Module(), "ABOUTBOX", "About Vexmar Domvira3D",
                 {{IDOK, "Button", "OK", BS_DEFPUSHBUTTON, false, false},
                  {100, "Static", "Vexmar Software", 0, false, false},
                  {101, "Static", "Domvira3D Application", 0, false, false},
                  {102, "Static", nullptr, 0, false, false},
                  {1000, "Static", "V2.0", 0, false, false}});
    ExpectDialog(Module(), MAKEINTRESOURCEA(123), "Windows",
                 {{1002, "Static", "Select &window:", 0, false, false},
                  {1000, "ListBox", nullptr, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, false, false},
                  {1001, "Button", "&Activate", BS_DEFPUSHBUTTON, false, false},
                  {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON, false, false},
                  {3, "Button", "&Save", BS_PUSHBUTTON, false, false},
                  {4, "Button", "&Close Window", BS_PUSHBUTTON, false, false},
                  {9, "Button", "&Help", BS_PUSHBUTTON, false, false}});
    std::vector<Control> startup = {
        {1013, "Static", "&Template", 0, false, false},
        {1014, "Static", "&Blank DesignTemplate", 0, false, false},
        {1015, "Static", "&Floor Plan Wizard", 0, false, false},
        {1016, "Static", "&Open an Existing Project", 0, false, false},
        {1017, "Static", "Take a Short &Guided Tour", 0, false, false},
        {1019, "Static", "Go to Online &Help", 0, false, false},
        {1054, "Static", "", SS_SUNKEN, false, false},
        {1055, "Static", nullptr, SS_BITMAP, false, false},
        {1018, "Button", "&Do not display this box on start up", BS_AUTOCHECKBOX, false, false},
        {1020, "Button", "&Close", BS_PUSHBUTTON, false, false},
        {IDOK, "Button", nullptr, BS_DEFPUSHBUTTON, true, false},
    };
    // Adds six pairs: pictures 1048 to 1053 and buttons 1001 to 1006. The buttons must be both
    // hidden and disabled; their style 0 leaves the kind unchecked.
    for (int n = 0; n < 6; ++n) {
        startup.push_back({1048 + n, "Static", nullptr, SS_BITMAP, false, false});
        startup.push_back({1001 + n, "Button", nullptr, 0, true, true});
    }
    ExpectDialog(Module(), MAKEINTRESOURCEA(131), "Domvira3D - Getting Started", startup);
    ExpectDialog(Module(), MAKEINTRESOURCEA(161), "", {{1023, "Static", nullptr, SS_BITMAP, false, false}});

    // The pictures the dialogs show, at their own sizes.
    HWND d = CreateDialogParamA(Module(), MAKEINTRESOURCEA(131), nullptr, Quiet, 0);
    // ExpectDialog has destroyed its own window, so the dialog was made again. These are the six
    // pictures added to the list above.
    for (int n = 0; n < 6; ++n) {
        SIZE s = PictureSize(d, 1048 + n);
        EXPECT_EQ(s.cx, 32);
        EXPECT_EQ(s.cy, 32);
    }
    EXPECT_EQ(PictureSize(d, 1055).cx, 240);
    DestroyWindow(d);
    d = CreateDialogParamA(Module(), MAKEINTRESOURCEA(161), nullptr, Quiet, 0);
    // The same size as is expected of bitmap 160 in the next test.
    EXPECT_EQ(PictureSize(d, 1023).cx, 400);
    EXPECT_EQ(PictureSize(d, 1023).cy, 350);
    DestroyWindow(d);
}

TEST_F(ProgramResources, PicturesIconsCursorAndSound)
{
    const struct {
        int id, width, height;
    } bitmaps[] = {{130, 32, 16}, {142, 48, 16}, {138, 64, 16}, {135, 32, 16}, {137, 32, 16}, {145, 16, 16},
                   {152, 32, 32}, {153, 32, 32}, {154, 32, 32}, {155, 32, 32}, {156, 32, 32}, {157, 32, 32},
                   {159, 240, 48}, {160, 400, 350}};
    for (const auto& b : bitmaps) {
        SCOPED_TRACE(b.id);
        // Size 0 by 0 without LR_DEFAULTSIZE loads the bitmap at its stored size.
        // LR_CREATEDIBSECTION keeps its own colour depth; otherwise it would be converted to suit
        // the display and the check for 4 bits would mean nothing.
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageA(Module(), MAKEINTRESOURCEA(b.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION info = {};
        // GetObjectA fills a whole DIBSECTION only for a DIB section. For another bitmap it
        // returns the smaller size of a BITMAP, and the depth below would not be set.
        ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.dsBm.bmWidth, b.width);
        EXPECT_EQ(info.dsBm.bmHeight, b.height);
        EXPECT_EQ(info.dsBmih.biBitCount, 4);
        DeleteObject(bitmap);
    }

    const struct {
        int id, size;
    } icons[] = {{101, 32}, {101, 16}, {117, 32}};
    for (const auto& i : icons) {
        SCOPED_TRACE(i.id);
        HICON icon = static_cast<HICON>(LoadImageA(Module(), MAKEINTRESOURCEA(i.id), IMAGE_ICON, i.size, i.size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info = {};
        // GetIconInfo makes new copies of the mask and colour bitmaps. They belong to the caller
        // and are deleted apart from the icon.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP mask = {};
        GetObjectA(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, i.size);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        DestroyIcon(icon);
    }

    // LoadCursorA returns a shared cursor, which must not be destroyed, unlike the icons above,
    // which LoadImageA made without LR_SHARED.
    HCURSOR cursor = LoadCursorA(Module(), MAKEINTRESOURCEA(115));
    ASSERT_NE(cursor, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 16u);
    EXPECT_EQ(info.yHotspot, 16u);
    BITMAP mask = {};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 32);
    EXPECT_EQ(mask.bmHeight, 64);       // a monochrome cursor: AND and XOR halves
    DeleteObject(info.hbmMask);
    // A monochrome cursor has no colour bitmap; the handle is then null and this call does
    // nothing.
    DeleteObject(info.hbmColor);

    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(168), "WAVE");
    ASSERT_NE(found, nullptr);
    DWORD size = SizeofResource(module, found);
    auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    // 44 bytes are the headers: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
    // chunk's head. More than that means there is sound after them, and the reads below stay
    // inside the resource.
    ASSERT_GT(size, 44u);
    // Puts the value together byte by byte, lowest first, as RIFF stores it.
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24); };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes together.
    EXPECT_EQ(u32(4), size - 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 8, 8), "WAVEfmt ");
    // A format chunk of 16 bytes starting at 20 ends at 36, which is why the data tag is looked
    // for there.
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 1);          // PCM
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 36, 4), "data");
    // The sound data must fill the rest of the resource, with no chunk after it.
    EXPECT_EQ(u32(40), size - 44);
}

// Reads the texts from the program file by path, not through the suite's module.
TEST_F(ProgramResources, VersionTexts)
{
    char* description = GetFileDescription(ProgramPath().c_str());
    char* version = GetFileVersion(ProgramPath().c_str());
    ASSERT_NE(description, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(description, "Domvira3D Application");
    EXPECT_STREQ(version, "1.01");
    // Both texts come from the process heap and are the caller's to free.
    HeapFree(GetProcessHeap(), 0, description);
    HeapFree(GetProcessHeap(), 0, version);
}

} // namespace
