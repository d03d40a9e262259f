// The engine library's string table: every text the engine shows, byte for byte.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

// Loads kvengine.dll as plain data and compares its string table with a fixed list of ids and
// texts. The one test walks kTexts, reads each resource as UTF-16 and narrows it to ASCII before
// comparing, then walks kUnused and expects those ids to load nothing. Failure messages carry the
// string id, so a mismatch leads straight to its row.
struct Text {
    UINT id;
    const char* text;
};

// Texts are compared raw: %s and \n stand here as stored and are never formatted. A row needs at
// least one character, because the test demands a length above zero, and it must be pure ASCII.
const Text kTexts[] = {
    {1, "Could not find summary name or info"},
    {2, "No file name"},
    {3, "No doc name"},
    {4, "No scene name"},
    {5, "No view name"},
    {6, "\\template\\"},
    {7, "Vexmar Domvira3D"},
    {8, "Vexmar Domvira3D - Report"},
    {9, "\\catalog\\"},
    {15, "untitled"},
    {16, "No label"},
    {17, "No name"},
    {18, "No info"},
    {19, " "},
    {20, " "},
    {116, "millimeters"},
    {117, "centimeters"},
    {118, "decimeters"},
    {119, "meters"},
    {120, "kilometers"},
    {121, "inches"},
    {122, "1/2 inches"},
    {123, "1/4 inches"},
    {124, "1/8 inches"},
    {125, "1/16 inches"},
    {126, "1/10 inches"},
    {127, "feet"},
    {128, "1/10 feet"},
    {129, "yards"},
    {130, "miles"},
    {131, "light-years"},
    {132, "1:100"},
    {133, "1:50"},
    {134, "1:25"},
    {135, "1:10"},
    {136, "1/8\" = 1'0\""},
    {137, "1/4\" = 1'0\""},
    {138, "1/2\" = 1'0\""},
    {139, "1\" = 1'0\""},
    {140, "2 x Telephoto"},
    {141, "Telephoto"},
    {142, "Normal"},
    {143, "Wide Angle"},
    {144, "Fish Eye"},
    {145, "Custom"},
    {147, "Perspective"},
    {148, "Top"},
    {149, "Side"},
    {150, "Front"},
    {151, "Isometric"},
    {152, "Custom Parallel"},
    {153, "Do you want to remove your current background?"},
    {154, "Unable to open %s."},
    {155, "%s does not exist!"},
    {156, "Cannot find the Imported Image catalog in the Catalog directory.  \nCreating a new one now."},
    {157, "This material is stored in the Imported Image catalog."},
    {158, "This picture is stored in the Imported Image catalog."},
    {159, "This background is available in the Scene Editor."},
    {160, "%s\nalready exists.  Do you want to replace the existing file?"},
    {161, "Unable to copy file."},
    {162, "File not found."},
    {164, "Material Properties"},
    {165, "Light Properties"},
    {166, "3D Part Properties"},
    {167, "Document Properties"},
    {168, "Scene Properties"},
    {169, "View Properties"},
    {170, "Part Properties"},
    {171, "Catalog Properties"},
    {172, "Project Properties"},
    {173, "File Properties"},
    {174, "Template Properties"},
    {300, "Opening..."},
    {301, "Building..."},
    {302, "%s\nholds the same design as\n%s,\nwhich is already open.  The open file is shown."},
};

// The numbers between the runs hold nothing.
const UINT kUnused[] = {10, 14, 21, 115, 146, 163, 175};

TEST(EngineStrings, TheLibraryHoldsEveryTextExactly)
{
    // A data-file mapping runs no DllMain and resolves no imports, yet still serves resource
    // calls.
    HMODULE engine = LoadLibraryExA("kvengine.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(engine, nullptr);
    for (const Text& t : kTexts) {
        // Loaded as the wide text the table stores, so nothing is lost in a conversion.
        const WCHAR* stored = nullptr;
        // With a buffer size of 0, LoadStringW copies nothing. It writes the address of the
        // resource itself through the buffer argument, hence the cast of &stored, and returns the
        // length in characters.
        int n = LoadStringW(engine, t.id, reinterpret_cast<LPWSTR>(&stored), 0);
        ASSERT_GT(n, 0) << "string " << t.id << " does not load";
        std::string text;
        // The stored text is counted, not null-terminated, so n alone bounds the loop. A character
        // from 0x80 up becomes '?' and shows as a mismatch.
        for (int i = 0; i < n; ++i)
            text += stored[i] < 0x80 ? static_cast<char>(stored[i]) : '?';
        EXPECT_EQ(text, t.text) << "string " << t.id;
    }
    for (UINT id : kUnused) {
        char buf[8];
        EXPECT_EQ(LoadStringA(engine, id, buf, sizeof buf), 0) << "string " << id;
    }
    // The stored pointers lead into the module, so it is released after the last read.
    FreeLibrary(engine);
}

} // namespace
