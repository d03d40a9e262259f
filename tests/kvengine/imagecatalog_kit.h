// The image catalog the settings list: "Skies.kvc" in the program's "Catalog" folder with the
// backgrounds "Sky" (a BMP picture) and "Sky Blue" (a JPEG picture) in "Images", listed third
// in a fresh Images section after an empty and a missing name.
#pragma once
#include <windows.h>
#include <algorithm>
#include "fixturefiles.h"
#include "../anyfile/dialogscript.h"

constexpr uint32_t kSkies = 0x7100, kDesign = 0x7200;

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
