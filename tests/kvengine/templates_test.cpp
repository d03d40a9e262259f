// The template table: the shipped templates and others found in the template folders of the
// program's folder and of the folder above it, and a new project made from one.
#include <string>
#include <vector>
#include "enginefiles.h"

namespace {

// A shipped template in the build's bin\Template folder.
std::string Shipped(const char* name)
{
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe, n);
    path = path.substr(0, path.find_last_of('\\'));     // the build's tests folder
    return path.substr(0, path.find_last_of('\\')) + "\\bin\\Template\\" + name;
}

// The names a folder's file search gives for the pattern, in its order.
std::vector<std::string> Search(const std::string& folder, const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + "\\" + pattern).c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(folder + "\\" + d.cFileName);
    while (FindNextFileA(h, &d));
    FindClose(h);
    return names;
}

std::vector<std::string> FileNames(EFileSummary** array)
{
    std::vector<std::string> names;
    for (EFileSummary** s = array; s && *s; ++s)
        names.push_back(TextOf((*s)->fileName));
    return names;
}

class Templates : public ProgramFolderTest {
protected:
    // The renderer makes the models of the parts a template holds.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_NE(RenderOpen("MSWindows", 0), 0);
    }
    void TearDown() override
    {
        ProgramFolderTest::TearDown();
        RenderClose();
    }

    // The shipped templates in the program's template folder, another one above it.
    void Install()
    {
        std::string own = scratch.MakeFolder("Program\\Template");
        for (const char* name : {"Normal.kvt", "FloorPlan.kvt"})
            ASSERT_TRUE(CopyFileA(Shipped(name).c_str(), (own + "\\" + name).c_str(), FALSE)) << name;
        scratch.MakeFile("Program\\Template\\Broken.kvt", "not a design template");
        std::string above = scratch.MakeFolder("Template");
        ASSERT_TRUE(NativeFileWrite(above + "\\Shared.kvt", FILEKIND_TEMPLATE, ID(0, 70, 1)));
    }
};

TEST_F(Templates, TheProgramFoldersTemplatesComeFirstAndNonNativeOnesAreLeftOut)
{
    Install();
    EFileSummary** array = ESHTblTemplateNew();
    ASSERT_NE(array, nullptr);
    std::vector<std::string> expected;
    for (const std::string& path : Search(program + "\\template", "*.kvt"))
        if (path.find("Broken") == std::string::npos)
            expected.push_back(path);
    expected.push_back(scratch.Path() + "\\template\\Shared.kvt");
    ASSERT_EQ(expected.size(), 3u);
    // Position i of the array is slot i of the table, with no gap where Broken.kvt was.
    EXPECT_EQ(FileNames(array), expected);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TextOf(static_cast<RFile*>(HTableItemGet(engine->templates, i))->file->name), expected[i]) << i;

    for (EFileSummary** s = array; *s; ++s) {
        if (TextOf((*s)->fileName).find("Normal.kvt") == std::string::npos)
            continue;
        EXPECT_EQ((*s)->kind, FILEKIND_TEMPLATE);
        const SummaryID normal = ID(0, 0x025A5350, 0);
        EXPECT_EQ(IDCompare(&(*s)->id, &normal), 1);
        EXPECT_EQ(TextOf((*s)->shortName), "Normal");
        EXPECT_EQ(TextOf((*s)->name), "Normal");
        EXPECT_EQ(TextOf((*s)->info), "A blank design: one scene with two lights and a perspective view.");
        EXPECT_EQ(TextOf((*s)->author), "Vexmar Software");
        EXPECT_EQ(TextOf((*s)->url), "http://www.example.com");
        EXPECT_EQ(TextOf((*s)->copyright), "Copyright (c) Vexmar Software");
    }
    EXPECT_EQ(ESHTblTemplateDel(array), RC_OK);
    EXPECT_EQ(engine->templates, nullptr);
}

TEST_F(Templates, ANewProjectFromATemplateIsUntitledNewAndItsOwn)
{
    Install();
    EFileSummary** array = ESHTblTemplateNew();
    ASSERT_NE(array, nullptr);
    int32_t position = -1;
    for (int32_t i = 0; array[i]; ++i)
        if (TextOf(array[i]->name) == "Normal")
            position = i;
    ASSERT_GE(position, 0);

    RFile* file = RFileNew();
    ASSERT_NE(EFileNewFromTemplate(engine, position, file), 0);
    EXPECT_EQ(TextOf(file->file->name), "untitled.kvp");
    EXPECT_EQ(file->prop.kind, FILEKIND_PROJECT);
    EXPECT_EQ(file->modified, FILEMARK_NEW_FROM_TEMPLATE);
    const SummaryID normal = ID(0, 0x025A5350, 0);
    const SummaryID& id = file->prop.summary->id;
    EXPECT_EQ(IDCompare(&id, &normal), 0);
    EXPECT_EQ(id.w[0], IDUserGet());
    RFileTabItem* self = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, 0));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(IDCompare(&self->id, &id), 1);
    EXPECT_GT(LHTableNumItems(file->decls), 0);     // read whole, not only its header
    EXPECT_EQ(RFileDel(file), RC_OK);

    // A position the table does not hold makes nothing.
    file = RFileNew();
    EXPECT_EQ(EFileNewFromTemplate(engine, 99, file), 0);
    EXPECT_EQ(file->file, nullptr);
    EXPECT_EQ(RFileDel(file), RC_OK);
    EXPECT_EQ(ESHTblTemplateDel(array), RC_OK);
}

TEST_F(Templates, WithoutTemplatesTheListIsEmpty)
{
    EFileSummary** array = ESHTblTemplateNew();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array[0], nullptr);
    // A second list is made afresh.
    EFileSummary** again = ESHTblTemplateNew();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ESHTblTemplateDel(array), RC_OK);
    EXPECT_EQ(ESHTblTemplateDel(again), RC_OK);
    EXPECT_EQ(ESHTblTemplateDel(nullptr), RC_FAIL);
    EngineSet(nullptr);
    EXPECT_EQ(ESHTblTemplateNew(), nullptr);
    EngineSet(engine);
}

} // namespace
