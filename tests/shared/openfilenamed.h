// The engine's open file whose name (or address) ends with a text, for the tests that open
// files through the engine; null when none is open.
#pragma once
#include <string.h>
#include <string>
#include "kvengine.h"

inline RFile* OpenFileNamed(const std::string& name)
{
    Engine* engine = EngineGet();
    LHTable* open = engine ? engine->openFiles : nullptr;
    for (int32_t s = LHTableHead(open); s >= 0; s = LHTableItemNext(open, s)) {
        RFile* f = static_cast<RFile*>(LHTableItemGet(open, s));
        const char* text = f && f->file && f->file->name ? f->file->name + 1 : "";
        size_t n = strlen(text);
        if (n >= name.size() && _stricmp(text + n - name.size(), name.c_str()) == 0)
            return f;
    }
    return nullptr;
}
