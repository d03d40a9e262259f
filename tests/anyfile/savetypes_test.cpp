/*
 * Checks the records that hold a file's save type and its VRML or HTML options: their start
 * values, what a read takes from the INI, what a write stores there, and which options stay
 * attached to a save type. The tests name the sections through the fixture, store raw text with
 * IniSet or look at it with IniGet, and run the option functions in between. In the calls tested
 * here, 0 means done and 1 means that the options record was missing or incomplete.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <random>
#include <string>
#include "anyfile.h"
#include "../../anyfile/saveoptions.h"
#include "dialogscript.h"

namespace {

const char kVrml[] = "VRMLSaveOptions";
const char kHtml[] = "HTMLSaveOptions";

class SaveOptions : public ::testing::Test {
protected:
    IniSections ini{{kVrml, kHtml}};
};

// Deletes its record at the end of the scope, also when a failed ASSERT leaves the test early. It
// must not be copied, since both copies would delete the same record. The tests hang options on
// the record and never delete those themselves.
struct OwnedSaveType {
    FileSaveType* t = FileSaveTypeNew();
    ~OwnedSaveType() { FileSaveTypeDel(t); }
};

} // namespace

TEST_F(SaveOptions, NewRecordsHoldTheirStartValues)
{
    OwnedSaveType type;
    ASSERT_NE(type.t, nullptr);
    EXPECT_EQ(type.t->code, 0);
    EXPECT_EQ(type.t->nothingSelected, 0);
    EXPECT_EQ(type.t->vrml, nullptr);
    EXPECT_EQ(type.t->html, nullptr);

    VRMLOptions* v = VRMLOptionsNew();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->format, -1);
    EXPECT_EQ(v->saveNormals, 0);
    EXPECT_EQ(v->saveMapping, 0);
    EXPECT_EQ(v->saveTextures, 0);
    EXPECT_EQ(v->entireScene, 1);
    EXPECT_EQ(v->lightAdjustment, 100.0f);
    EXPECT_EQ(v->ambientAdjustment, 100.0f);
    EXPECT_EQ(VRMLOptionsDel(v), 0);

    HTMLOptions* h = HTMLOptionsNew();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->vrml, nullptr);
    EXPECT_EQ(h->vrml->format, -1);
    EXPECT_EQ(h->width, 0);
    EXPECT_EQ(h->height, 0);
    // The texts are typed strings: the first character is the type, the same '1' that is given to
    // UStrBuildCpy further down, so "1" alone is a text with no characters.
    EXPECT_STREQ(h->title, "1");
    EXPECT_STREQ(h->heading, "1");
    EXPECT_STREQ(h->text, "1");
    EXPECT_EQ(HTMLOptionsDel(h), 0);

    // Deleting null counts as success, so callers can clean up without a check.
    EXPECT_EQ(FileSaveTypeDel(nullptr), 0);
    EXPECT_EQ(VRMLOptionsDel(nullptr), 0);
    EXPECT_EQ(HTMLOptionsDel(nullptr), 0);
}

TEST_F(SaveOptions, AFreshIniGivesTheDefaultOptions)
{
    OwnedSaveType vrml;
    vrml.t->code = SAVETYPE_VRML1;
    // The record has no options yet, so the read must attach the ones for its code and then fill
    // them. Textures and mapping start as 0 in a new record and are 1 here, which shows that the
    // defaults come from the read.
    ASSERT_EQ(FileSaveOptionsRead(vrml.t), 0);
    ASSERT_NE(vrml.t->vrml, nullptr);
    EXPECT_EQ(vrml.t->html, nullptr);
    const VRMLOptions& v = *vrml.t->vrml;
    EXPECT_EQ(v.saveTextures, 1);
    EXPECT_EQ(v.saveMapping, 1);
    EXPECT_EQ(v.saveNormals, 0);
    EXPECT_EQ(v.entireScene, 1);
    EXPECT_EQ(v.lightAdjustment, 100.0f);
    EXPECT_EQ(v.ambientAdjustment, 100.0f);
    EXPECT_EQ(v.format, -1);

    OwnedSaveType html;
    html.t->code = SAVETYPE_HTML;
    ASSERT_EQ(FileSaveOptionsRead(html.t), 0);
    ASSERT_NE(html.t->html, nullptr);
    EXPECT_EQ(html.t->vrml, nullptr);
    EXPECT_EQ(html.t->html->width, 128);
    EXPECT_EQ(html.t->html->height, 96);
    // The VRML options inside the HTML options get their format from the HTML section, with VRML2
    // as default. Plain VRML options keep the -1 they were made with.
    EXPECT_EQ(html.t->html->vrml->format, SAVETYPE_VRML2);
    EXPECT_EQ(html.t->html->vrml->saveTextures, 1);

    // Other codes have no options.
    for (FileSaveTypeCode code : {SAVETYPE_PROJECT, SAVETYPE_TEMPLATE, SAVETYPE_JPEG, SAVETYPE_BMP}) {
        OwnedSaveType other;
        other.t->code = code;
        EXPECT_EQ(FileSaveOptionsRead(other.t), 0);
        EXPECT_EQ(other.t->vrml, nullptr);
        EXPECT_EQ(other.t->html, nullptr);
    }
    EXPECT_EQ(FileSaveOptionsRead(nullptr), 0);
}

TEST_F(SaveOptions, StoredValuesReadAsNumbersOrDefaults)
{
    // The leading number counts and a percent sign after it is ignored, so "250.5%" gives 250.5.
    // There is no range check: -20 stays. Text without a number, and infinity or NaN, give 100.
    struct {
        const char* stored;
        float read;
    } percents[] = {
        {"150.00%", 150.0f}, {"42", 42.0f}, {"letters", 100.0f}, {"-20", -20.0f},
        {"250.5%", 250.5f},  {"inf", 100.0f}, {"nan", 100.0f},   {"", 33.0f},   // empty: unchanged
    };
    for (auto c : percents) {
        IniSet(kVrml, "LightAdjustment", c.stored);
        IniSet(kVrml, "MaterialAmbientAdjustment", c.stored);
        VRMLOptions v{};
        // 33 is neither the default nor a stored value, so a field left alone can be told from one
        // set back to 100.
        v.lightAdjustment = 33.0f;
        v.ambientAdjustment = 33.0f;
        ASSERT_EQ(VRMLOptionsRead(&v), 0);
        EXPECT_EQ(v.lightAdjustment, c.read) << '"' << c.stored << '"';
        EXPECT_EQ(v.ambientAdjustment, c.read) << '"' << c.stored << '"';
    }

    // Only 1 means on. Other numbers and words read as 0, not as the default, which is 1 for three
    // of these four keys.
    struct {
        const char* stored;
        int32_t read;
    } flags[] = {{"1", 1}, {"0", 0}, {"2", 0}, {"yes", 0}, {"-1", 0}};
    for (auto c : flags) {
        for (const char* key : {"SaveTexture", "SaveTextureMapping", "SaveVertexNormal", "SaveEntireScene"})
            IniSet(kVrml, key, c.stored);
        VRMLOptions v{};
        v.format = 77;
        ASSERT_EQ(VRMLOptionsRead(&v), 0);
        EXPECT_EQ(v.saveTextures, c.read) << c.stored;
        EXPECT_EQ(v.saveMapping, c.read) << c.stored;
        EXPECT_EQ(v.saveNormals, c.read) << c.stored;
        EXPECT_EQ(v.entireScene, c.read) << c.stored;
        EXPECT_EQ(v.format, 77);   // not the INI's business
    }
    EXPECT_EQ(VRMLOptionsRead(nullptr), 1);
}

TEST_F(SaveOptions, PreviewSizesOutsideTheirRangeGiveTheDefaults)
{
    // Both ends of the range 1 to 2048 are valid. A size outside it is not clamped: 2049 gives the
    // default of its own side, 128 for the width and 96 for the height. 99999999999 does not fit
    // in 32 bits and must not wrap round into the range.
    struct {
        const char* stored;
        int32_t width;
        int32_t height;
    } cases[] = {{"640", 640, 640}, {"1", 1, 1}, {"2048", 2048, 2048}, {"0", 128, 96},
                 {"-5", 128, 96},    {"2049", 128, 96}, {"abc", 128, 96}, {"99999999999", 128, 96}};
    for (auto c : cases) {
        IniSet(kHtml, "SaveBMSizeW", c.stored);
        IniSet(kHtml, "SaveBMSizeH", c.stored);
        HTMLOptions* h = HTMLOptionsNew();
        ASSERT_EQ(HTMLOptionsRead(h), 0);
        EXPECT_EQ(h->width, c.width) << c.stored;
        EXPECT_EQ(h->height, c.height) << c.stored;
        HTMLOptionsDel(h);
    }
    // Unlike the sizes, the format may be negative: -1 replaces the default and is kept.
    IniSet(kHtml, "SaveFormatType", "-1");
    HTMLOptions* h = HTMLOptionsNew();
    ASSERT_EQ(HTMLOptionsRead(h), 0);
    EXPECT_EQ(h->vrml->format, -1);

    // A record without its VRML options cannot be read.
    VRMLOptions* keep = h->vrml;
    // Both calls must refuse the record while the pointer is null. It is put back before the
    // delete, so that the VRML options are still attached to their owner then.
    h->vrml = nullptr;
    EXPECT_EQ(HTMLOptionsRead(h), 1);
    EXPECT_EQ(HTMLOptionsWrite(h), 1);
    h->vrml = keep;
    HTMLOptionsDel(h);
}

TEST_F(SaveOptions, WritesUseTheStoredFormatsAndReadBack)
{
    VRMLOptions v{};
    v.format = SAVETYPE_VRML1;
    v.saveTextures = 1;
    v.saveMapping = 0;
    v.saveNormals = 1;
    v.entireScene = 2;   // only 1 counts as on
    v.lightAdjustment = 100.0f;
    v.ambientAdjustment = 37.5f;
    ASSERT_EQ(VRMLOptionsWrite(&v), 0);
    EXPECT_EQ(IniGet(kVrml, "SaveTexture"), "1");
    EXPECT_EQ(IniGet(kVrml, "SaveTextureMapping"), "0");
    EXPECT_EQ(IniGet(kVrml, "SaveVertexNormal"), "1");
    EXPECT_EQ(IniGet(kVrml, "SaveEntireScene"), "0");
    // Percentages are stored with two decimals and a percent sign. 100 and 37.5 survive this form
    // exactly, so the values read back below can be compared without a tolerance.
    EXPECT_EQ(IniGet(kVrml, "LightAdjustment"), "100.00%");
    EXPECT_EQ(IniGet(kVrml, "MaterialAmbientAdjustment"), "37.50%");
    EXPECT_EQ(VRMLOptionsWrite(nullptr), 1);

    VRMLOptions back{};
    ASSERT_EQ(VRMLOptionsRead(&back), 0);
    EXPECT_EQ(back.saveTextures, 1);
    EXPECT_EQ(back.saveMapping, 0);
    EXPECT_EQ(back.saveNormals, 1);
    // The 2 was stored as "0", so the record read back differs from the one written.
    EXPECT_EQ(back.entireScene, 0);
    EXPECT_EQ(back.lightAdjustment, 100.0f);
    EXPECT_EQ(back.ambientAdjustment, 37.5f);

    HTMLOptions* h = HTMLOptionsNew();
    h->width = 640;
    h->height = 480;
    h->vrml->format = SAVETYPE_JPEG;
    // The call takes the old title and returns the one to use from then on, so the result must be
    // assigned back.
    h->title = UStrBuildCpy(h->title, '1', "Never stored");
    ASSERT_EQ(HTMLOptionsWrite(h), 0);
    EXPECT_EQ(IniGet(kHtml, "SaveBMSizeW"), "640");
    EXPECT_EQ(IniGet(kHtml, "SaveBMSizeH"), "480");
    // The format is stored as the decimal value of its code, here that of SAVETYPE_JPEG.
    EXPECT_EQ(IniGet(kHtml, "SaveFormatType"), "512");
    char section[1024];
    // The section arrives as key=value strings with a null character after each. Building the
    // string with the length n keeps all of them; without it the search would end at the first
    // pair.
    DWORD n = GetPrivateProfileSectionA(kHtml, section, sizeof section, "Domvra3D.ini");
    EXPECT_EQ(std::string(section, n).find("Never stored"), std::string::npos);
    HTMLOptionsDel(h);
}

TEST_F(SaveOptions, ReadKeepsAttachedOptionsAndCleanKeepsOnlyTheCodesOwn)
{
    OwnedSaveType type;
    type.t->code = SAVETYPE_VRML2;
    type.t->vrml = VRMLOptionsNew();
    // 55 is neither the start value nor the default. It survives only if the read leaves options
    // that are already attached alone, and the pointer check shows that they were not replaced.
    type.t->vrml->lightAdjustment = 55.0f;
    VRMLOptions* attached = type.t->vrml;
    ASSERT_EQ(FileSaveOptionsRead(type.t), 0);
    EXPECT_EQ(type.t->vrml, attached);
    EXPECT_EQ(type.t->vrml->lightAdjustment, 55.0f);

    struct {
        FileSaveTypeCode code;
        bool vrml;
        bool html;
    } cases[] = {{SAVETYPE_PROJECT, false, false}, {SAVETYPE_TEMPLATE, false, false}, {SAVETYPE_VRML1, true, false},
                 {SAVETYPE_VRML2, true, false},     {SAVETYPE_HTML, false, true},      {SAVETYPE_JPEG, false, false},
                 {SAVETYPE_BMP, false, false}};
    for (auto c : cases) {
        OwnedSaveType t;
        t.t->code = c.code;
        // Each record starts with both kinds of options, whatever its code, so the clean has
        // something to drop in every case. A VRML code keeps only the VRML options, HTML only its
        // own, and the remaining codes neither.
        t.t->vrml = VRMLOptionsNew();
        t.t->html = HTMLOptionsNew();
        EXPECT_EQ(FileSaveOptionsClean(t.t), 0);
        EXPECT_EQ(t.t->vrml != nullptr, c.vrml) << c.code;
        EXPECT_EQ(t.t->html != nullptr, c.html) << c.code;
    }
    EXPECT_EQ(FileSaveOptionsClean(nullptr), 0);
}

// Stored percentages and sizes are outside input: whatever they hold, the options stay
// finite numbers and sizes stay in range.
TEST_F(SaveOptions, MutatedStoredValuesGiveUsableOptions)
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    const std::string alphabet = "0123456789.+-eE%xXinfaN \t";
    for (int i = 0; i < 100; ++i) {
        std::string text;
        int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        // Every tenth text is a run of 120 to 319 nines. All of these are too large for a float,
        // and from 309 digits on for a double too, so the conversion must cope with overflow.
        if (i % 10 == 0)
            text = std::string(120 + random() % 200, '9');
        IniSet(kVrml, "LightAdjustment", text.c_str());
        IniSet(kHtml, "SaveBMSizeW", text.c_str());
        HTMLOptions* h = HTMLOptionsNew();
        ASSERT_EQ(HTMLOptionsRead(h), 0) << text;
        EXPECT_TRUE(isfinite(h->vrml->lightAdjustment)) << text;
        EXPECT_GE(h->width, 1) << text;
        EXPECT_LE(h->width, kHtmlPreviewMax) << text;
        HTMLOptionsDel(h);
    }
}
