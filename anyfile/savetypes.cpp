// Save types and the VRML and HTML save options, kept in the settings file.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include "fileservices.h"
#include "saveoptions.h"

// The exporter reads the VRML options byte by byte.
static_assert(sizeof(VRMLOptions) == 28, "VRMLOptions is a 28-byte record");

namespace {

// An HTML save takes its picture size and format from the HTML section but its VRML flags and
// percentages from the VRML section, so HTMLOptionsRead and a plain VRML save see the same stored
// values for those.
constexpr const char* kVrmlSection = "VRMLSaveOptions";
constexpr const char* kHtmlSection = "HTMLSaveOptions";

constexpr int32_t kDefaultWidth = 128;
constexpr int32_t kDefaultHeight = 96;
constexpr int32_t kDefaultHtmlFormat = SAVETYPE_VRML2;

// A stored flag counts as on only when it is exactly 1.
int32_t FlagRead(const char* key, int32_t fallback)
{
    // The fallback stands in for a missing key, so a fallback of 1 means on by default. Any other
    // stored number, such as 2 or -1, reads as off.
    return GetPrivateProfileIntA(kVrmlSection, key, fallback, kSaveOptionsIni) == 1 ? 1 : 0;
}

// A stored percentage: a value that does not begin with a number gives 100; an empty value
// leaves the field alone.
void PercentRead(const char* key, float* field)
{
    char text[128] = "";
    GetPrivateProfileStringA(kVrmlSection, key, "100", text, sizeof text, kSaveOptionsIni);
    if (!text[0])
        return;
    // sscanf stops at the first character that cannot belong to the number, so the percent sign
    // that VRMLOptionsWrite appends does no harm: "75.50%" gives 75.5.
    float value = 0.0f;
    // Infinities and NaN would reach the exporter's arithmetic: they count as no number.
    if (sscanf(text, "%f", &value) == 1 && isfinite(value))
        *field = value;
    else
        *field = 100.0f;
}

// Answers 0 on success and 1 on failure, the reverse of the Windows call, so that a caller can
// chain writes with || and stop at the first one that fails.
int32_t IntWrite(const char* section, const char* key, long value)
{
    char text[32];
    snprintf(text, sizeof text, "%ld", value);
    return WritePrivateProfileStringA(section, key, text, kSaveOptionsIni) ? 0 : 1;
}

// A stored preview side outside 1..kHtmlPreviewMax gives the default.
int32_t SizeRead(const char* key, int32_t fallback)
{
    // The call returns an unsigned number; the cast brings a stored negative back below 1, where
    // the range test turns it into the fallback. A stored 2048 is kept, 2049 is not.
    int32_t value = static_cast<int32_t>(GetPrivateProfileIntA(kHtmlSection, key, fallback, kSaveOptionsIni));
    return value >= 1 && value <= kHtmlPreviewMax ? value : fallback;
}

} // namespace

// Fills the four flags and two percentages but leaves format untouched, so a new record still
// holds -1 there until someone else sets it.
ResultCode VRMLOptionsRead(VRMLOptions* options)
{
    if (!options)
        return RC_FAIL;
    options->saveTextures = FlagRead("SaveTexture", 1);
    options->saveMapping = FlagRead("SaveTextureMapping", 1);
    options->saveNormals = FlagRead("SaveVertexNormal", 0);
    options->entireScene = FlagRead("SaveEntireScene", 1);
    PercentRead("LightAdjustment", &options->lightAdjustment);
    PercentRead("MaterialAmbientAdjustment", &options->ambientAdjustment);
    return RC_OK;
}

// Writes what VRMLOptionsRead reads back, except format, which has no key in this section. A flag
// that cannot be written ends the call, and the keys written before it stay in the file.
ResultCode VRMLOptionsWrite(const VRMLOptions* options)
{
    if (!options)
        return RC_FAIL;
    const struct {
        const char* key;
        int32_t value;
    } flags[] = {
        {"SaveTexture", options->saveTextures},
        {"SaveTextureMapping", options->saveMapping},
        {"SaveVertexNormal", options->saveNormals},
        {"SaveEntireScene", options->entireScene},
    };
    // The test for exactly 1 matches FlagRead, so a flag field holding 5 is stored as "0" and
    // reads back as off.
    for (const auto& f : flags)
        if (!WritePrivateProfileStringA(kVrmlSection, f.key, f.value == 1 ? "1" : "0", kSaveOptionsIni))
            return RC_FAIL;
    char text[64];
    snprintf(text, sizeof text, "%.2f%%", static_cast<double>(options->lightAdjustment));
    WritePrivateProfileStringA(kVrmlSection, "LightAdjustment", text, kSaveOptionsIni);
    snprintf(text, sizeof text, "%.2f%%", static_cast<double>(options->ambientAdjustment));
    WritePrivateProfileStringA(kVrmlSection, "MaterialAmbientAdjustment", text, kSaveOptionsIni);
    return RC_OK;
}

// Needs a record whose vrml member already exists, as HTMLOptionsNew makes it. The title, heading
// and text are not stored in the settings file and keep their present values.
ResultCode HTMLOptionsRead(HTMLOptions* options)
{
    if (!options || !options->vrml || VRMLOptionsRead(options->vrml) != RC_OK)
        return RC_FAIL;
    options->width = SizeRead("SaveBMSizeW", kDefaultWidth);
    options->height = SizeRead("SaveBMSizeH", kDefaultHeight);
    // The format goes into the nested VRML record, since HTMLOptions is read here without a format
    // of its own. A missing key gives VRML2.
    options->vrml->format = static_cast<int32_t>(
        GetPrivateProfileIntA(kHtmlSection, "SaveFormatType", kDefaultHtmlFormat, kSaveOptionsIni));
    return RC_OK;
}

// Stores the picture size and the nested record's format. The flags and percentages of that record
// are left to VRMLOptionsWrite.
ResultCode HTMLOptionsWrite(const HTMLOptions* options)
{
    if (!options || !options->vrml)
        return RC_FAIL;
    if (IntWrite(kHtmlSection, "SaveBMSizeW", options->width) || IntWrite(kHtmlSection, "SaveBMSizeH", options->height) ||
        IntWrite(kHtmlSection, "SaveFormatType", options->vrml->format))
        return RC_FAIL;
    return RC_OK;
}

// The fields not set here start at 0 through calloc, so the texture flags are off until
// VRMLOptionsRead replaces them with the stored values or its own fallbacks of 1. The caller frees
// the record with VRMLOptionsDel.
extern "C" VRMLOptions* VRMLOptionsNew(void)
{
    auto* options = static_cast<VRMLOptions*>(calloc(1, sizeof(VRMLOptions)));
    if (!options)
        return nullptr;
    options->format = -1;
    options->entireScene = 1;
    options->lightAdjustment = 100.0f;
    options->ambientAdjustment = 100.0f;
    return options;
}

extern "C" ResultCode VRMLOptionsDel(VRMLOptions* options)
{
    free(options);
    return RC_OK;
}

extern "C" HTMLOptions* HTMLOptionsNew(void)
{
    auto* options = static_cast<HTMLOptions*>(calloc(1, sizeof(HTMLOptions)));
    if (!options)
        return nullptr;
    options->vrml = VRMLOptionsNew();
    options->title = UStrNew('1');
    options->heading = UStrNew('1');
    options->text = UStrNew('1');
    // The four parts are all tried before this one test, and calloc has zeroed the record, so
    // HTMLOptionsDel finds either a made part or null in each member.
    if (!options->vrml || !options->title || !options->heading || !options->text) {
        HTMLOptionsDel(options);
        return nullptr;
    }
    return options;
}

// The record owns its nested VRML options and its three strings, so they go first, while their
// pointers can still be read.
extern "C" ResultCode HTMLOptionsDel(HTMLOptions* options)
{
    if (!options)
        return RC_OK;
    VRMLOptionsDel(options->vrml);
    UStrDel(options->title);
    UStrDel(options->heading);
    UStrDel(options->text);
    free(options);
    return RC_OK;
}

extern "C" FileSaveType* FileSaveTypeNew(void)
{
    return static_cast<FileSaveType*>(calloc(1, sizeof(FileSaveType)));
}

extern "C" ResultCode FileSaveTypeDel(FileSaveType* type)
{
    if (!type)
        return RC_OK;
    // Both: options the user opened for a type he then left would otherwise be lost.
    VRMLOptionsDel(type->vrml);
    // This frees the HTML record's own nested VRML options too; they are separate from type->vrml,
    // so nothing is freed twice.
    HTMLOptionsDel(type->html);
    free(type);
    return RC_OK;
}

namespace {

// Makes the options record of a field when it has none and reads it from the INI file; a
// record the user already edited is kept as it is.
template <typename Options>
ResultCode OptionsAttach(Options** field, Options* (*make)(void), ResultCode (*read)(Options*),
                         ResultCode (*del)(Options*))
{
    if (*field)
        return RC_OK;
    *field = make();
    if (!*field)
        return RC_FAIL;
    ResultCode r = read(*field);
    if (r != RC_OK) {
        // The field must go back to null with the record: a stale pointer would pass the test at
        // the top as an existing record, while null lets a later call try again.
        del(*field);
        *field = nullptr;
    }
    return r;
}

} // namespace

// Meant to be called after the code is set, as the code decides which record is made. Types
// without options, and a null type, succeed with nothing done.
extern "C" ResultCode FileSaveOptionsRead(FileSaveType* type)
{
    if (!type)
        return RC_OK;
    // Both VRML versions share one record, so edits survive a change from one to the other.
    if (type->code == SAVETYPE_VRML1 || type->code == SAVETYPE_VRML2)
        return OptionsAttach(&type->vrml, VRMLOptionsNew, VRMLOptionsRead, VRMLOptionsDel);
    if (type->code == SAVETYPE_HTML)
        return OptionsAttach(&type->html, HTMLOptionsNew, HTMLOptionsRead, HTMLOptionsDel);
    return RC_OK;
}

// Drops the records that do not belong to the chosen code. With SAVETYPE_HTML the plain VRML
// record goes and the HTML one stays; with a type that has no options both go.
extern "C" ResultCode FileSaveOptionsClean(FileSaveType* type)
{
    if (!type)
        return RC_OK;
    bool vrml = type->code == SAVETYPE_VRML1 || type->code == SAVETYPE_VRML2;
    bool html = type->code == SAVETYPE_HTML;
    if (!vrml) {
        VRMLOptionsDel(type->vrml);
        // FileSaveTypeDel frees both fields later and OptionsAttach takes a non-null field as a
        // live record, so a freed pointer must not stay here.
        type->vrml = nullptr;
    }
    if (!html) {
        HTMLOptionsDel(type->html);
        type->html = nullptr;
    }
    return RC_OK;
}
