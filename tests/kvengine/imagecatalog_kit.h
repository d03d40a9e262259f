// The image catalog the settings list: "Skies.kvc" in the program's "Catalog" folder with the
// backgrounds "Sky" (a BMP picture) and "Sky Blue" (a JPEG picture) in "Images", listed third
// in a fresh Images section after an empty and a missing name.
#pragma once
#include <windows.h>
#include <algorithm>
#include <functional>
#include "fixturefiles.h"
#include "../anyfile/dialogscript.h"
#include "editors/scenedialogs.h"

constexpr uint32_t kSkies = 0x7100, kDesign = 0x7200;

// The Scene Editor reached from the menu of the view: Edit > Scene (group 2, item 0x800) or
// Insert > Scene (group 8, item 1), with the steps on the dialog (kept in dialog when given)
// and then the button; more steps may follow on the script. The menu command's code.
inline ResultCode SceneEditorRun(int32_t view, int32_t group, uint32_t item, const std::function<void(HWND)>& steps,
                                 int button = IDOK, const std::function<void(DialogScript&)>& more = {},
                                 HWND* dialog = nullptr)
{
    DialogScript script;
    script.Then([&] {
        HWND d = DialogScript::FindDialog("Scene Editor");
        if (!d)
            return false;
        if (dialog)
            *dialog = d;
        steps(d);
        if (button)
            DialogScript::Click(d, button);
        return true;
    });
    if (more)
        more(script);
    script.Start();
    ESEvent event{};
    event.view = view;
    event.kind = 5;
    event.action = group;
    event.detail = static_cast<int32_t>(item);
    ResultCode rc = ESMenuSelect(&event);
    script.Stop();
    EXPECT_TRUE(script.Finished());
    return rc;
}

// The entries of the Scene Editor's background list, in list order.
inline std::vector<std::string> SceneImageEntries(HWND d)
{
    std::vector<std::string> out;
    const int n = static_cast<int>(SendDlgItemMessageA(d, IDC_SCENE_IMAGES, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[128] = "";
        SendDlgItemMessageA(d, IDC_SCENE_IMAGES, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

class ImageCatalogTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
        images = scratch.MakeFolder("Program\\Images");
        scratch.MakeFolder("Program\\Catalog");
        Picture("Sky.bmp");
        Picture("Sky Blue.jpg");
        // The catalog: a document whose scene holds the two backgrounds.
        FixtureFile c(FILEKIND_CATALOG, kSkies, "Skies");
        sky = c.Def(PART_BACKGROUND, "Sky");
        skyBlue = c.Def(PART_BACKGROUND, "Sky Blue");
        PictureName(c.DefAt(sky), "Sky.bmp");
        PictureName(c.DefAt(skyBlue), "Sky Blue.jpg");
        int32_t scene = c.Def(PART_SCENE, "Backgrounds");
        c.Inst(scene, sky);
        c.Inst(scene, skyBlue);
        int32_t doc = c.Def(PART_DOCUMENT, "Backgrounds");
        c.Inst(doc, scene);
        skyID = c.DefID(sky);
        skyBlueID = c.DefID(skyBlue);
        ASSERT_TRUE(c.Write(PathOf("Catalog\\Skies.kvc")));
        IniSet("Images", "NumberOfImageFiles", "3");
        IniSet("Images", "ImageFile1", "");
        IniSet("Images", "ImageFile2", "Missing.kvc");
        IniSet("Images", "ImageFile3", "Skies.kvc");
    }

    void Picture(const std::string& name)
    {
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
        ReleaseDC(nullptr, screen);
        UStr path = Str((images + "\\" + name).c_str());
        HGLOBAL dib = nullptr;
        ASSERT_EQ(EDIBCreateFromBitmap(&dib, bitmap, name.substr(name.size() - 3).c_str()), RC_OK);
        ASSERT_EQ(EDIBSaveToFile(dib, path), RC_OK);
        EDIBDestroy(dib);
        UStrDel(path);
        DeleteObject(bitmap);
    }

    static void PictureName(RPartDef* def, const char* name)
    {
        static_cast<RBackgroundRender*>(def->render)->name = Str(name);
    }

    // The catalog's live backgrounds, by name.
    std::vector<std::string> LiveBackgrounds(RFile* catalog)
    {
        RPartInst** list = nullptr;
        int32_t count = 0;
        EXPECT_EQ(EFileBackgroundsGet(catalog, &list, &count), RC_OK);
        std::vector<std::string> names;
        for (int32_t i = 0; i < count; ++i)
            if (EInstIsLive(list[i]))
                names.push_back(TextOf(ESummaryNameGet(catalog, list[i])));
        free(list);
        std::sort(names.begin(), names.end());
        return names;
    }

    IniSections ini{{"Images"}};
    std::string images;
    int32_t sky = -1, skyBlue = -1;
    SummaryID skyID{}, skyBlueID{};
};
