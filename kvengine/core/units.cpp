// Display units: names, abbreviations, conversion between any two length units, and the
// formatting of a number for display.
#include <math.h>
#include <stdio.h>
#include "kvengine_private.h"

namespace {

struct UnitInfo {
    EUnit       code;
    UINT        nameId;     // engine string table
    const char* abbrev;
    float       metres;     // per unit; used when the target unit is metric
    float       feet;       // per unit; used when the target unit is English
};

// The two factor columns are not exact inverses of each other (an inch is 0.02540035 m,
// a metre 3.2808332 ft); each serves its own target family, and stored sizes depend on it.
const UnitInfo kUnits[] = {
    {UNIT_MILLIMETERS, 116, "mm", 0.001f, 0.0032808334f},
    {UNIT_CENTIMETERS, 117, "cm", 0.01f, 0.032808334f},
    {UNIT_DECIMETERS, 118, "dm", 0.1f, 0.32808334f},
    {UNIT_METERS, 119, "m", 1.0f, 3.2808332f},
    {UNIT_KILOMETERS, 120, "km", 1000.0f, 3280.8333f},
    {UNIT_INCHES, 121, "in", 0.02540035f, 0.083333336f},
    {UNIT_HALF_INCHES, 122, "1/2 in", 0.012700175f, 0.041666668f},
    {UNIT_QUARTER_INCHES, 123, "1/4 in", 0.0063500875f, 0.020833334f},
    {UNIT_EIGHTH_INCHES, 124, "1/8 in", 0.003175044f, 0.010416667f},
    {UNIT_SIXTEENTH_INCHES, 125, "1/16 in", 0.001587522f, 0.0052083335f},
    {UNIT_TENTH_INCHES, 126, "1/10 in", 0.002540035f, 0.008333334f},
    {UNIT_FEET, 127, "ft", 0.3048f, 1.0f},
    {UNIT_TENTH_FEET, 128, "1/10 ft", 0.03048f, 0.1f},
    {UNIT_YARDS, 129, "yd", 0.9144f, 3.0f},
    {UNIT_MILES, 130, "mi", 1609.344f, 5280.0f},
    {UNIT_LIGHT_YEARS, 131, "ly", 0.0f, 0.0f},   // named, never converted
};

const UnitInfo* UnitFind(EUnit code)
{
    for (const UnitInfo& u : kUnits)
        if (u.code == code)
            return &u;
    return nullptr;
}

// A new work string holding the text, or null.
UStr WorkString(const char* text)
{
    UStr s = UStrNew('*');
    if (!s)
        return nullptr;
    UStr built = UStrBuildCat(s, '1', text);
    if (!built) {
        UStrDel(s);
        return nullptr;
    }
    return built;
}

} // namespace

extern "C" int32_t EUnitIsValid(EUnit code)
{
    return UnitFind(code) != nullptr;
}

extern "C" int32_t EUnitIsMetric(EUnit code)
{
    return code >= UNIT_MILLIMETERS && code <= UNIT_KILOMETERS;
}

extern "C" int32_t EUnitIsEnglish(EUnit code)
{
    return code >= UNIT_INCHES && code <= UNIT_MILES;
}

extern "C" UStr EUnitNameGet(EUnit code)
{
    const UnitInfo* u = UnitFind(code);
    if (!u)
        return nullptr;
    char name[80];
    if (LoadStringA(EngineModule(), u->nameId, name, sizeof name) <= 0)
        return nullptr;
    return WorkString(name);
}

extern "C" UStr EUnitAbbrevNameGet(EUnit code)
{
    const UnitInfo* u = UnitFind(code);
    return u ? WorkString(u->abbrev) : nullptr;
}

extern "C" ResultCode EUnitsConvert(EUnit from, EUnit to, const float* value, float* result)
{
    if (!value || !result || !EUnitIsValid(from) || !EUnitIsValid(to) || from == UNIT_LIGHT_YEARS ||
        to == UNIT_LIGHT_YEARS)
        return RC_FAIL;
    if (from == to) {
        *result = *value;
        return RC_OK;
    }
    const UnitInfo* f = UnitFind(from);
    const UnitInfo* t = UnitFind(to);
    double v = *value;
    if (EUnitIsMetric(to))
        *result = static_cast<float>(v * f->metres / t->metres);
    else
        *result = static_cast<float>(v * f->feet / t->feet);
    return RC_OK;
}

extern "C" ResultCode EFormatedFloat(char* buffer, size_t size, float value)
{
    if (!buffer || size == 0)
        return RC_FAIL;
    // More decimals for smaller numbers; snprintf cuts what does not fit (a float can need
    // 40 characters before the point).
    double v = value;
    double magnitude = fabs(v);
    const char* format = magnitude >= 1000.0 ? "%6.0f"
                       : magnitude >= 100.0  ? "%6.1f"
                       : magnitude >= 10.0   ? "%6.2f"
                                             : "%6.3f";
    snprintf(buffer, size, format, v);
    return RC_OK;
}
