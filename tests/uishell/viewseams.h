// What the test's own build of the shell records of the events it hands the engine, and how a
// test scripts the keys held, the cursor, the pick under a press and the selection.
#pragma once

#include <windows.h>
#include <stdint.h>
#include "kvengine.h"
#include "uishell.h"

struct SeamEvent {
    int32_t kind;           // 0 mouse, 1 key
    int32_t view, x, y, action, detail;
    uint32_t flags, vkey, keyData;
    char character[4];
    int32_t pickGiven;      // 0: no pick record
    ESPickInfo pick;
    POINT anchor;           // pick kind 3: the anchor point
    int32_t scrollControl;  // pick kind 4
    int32_t scrollCode;
    int32_t scrollPos;
};

// Keys held: bits of SeamKey; given 0: the system's own state.
enum SeamKey { SEAM_SHIFT = 1, SEAM_CTRL = 2, SEAM_LBUTTON = 4, SEAM_RBUTTON = 8 };

struct ViewSeamCalls {
    void (*keysSet)(int given, uint32_t keys);
    void (*cursorSet)(int given, int32_t x, int32_t y);
    // pass 1: events go on to the engine; else they answer result, or failure for failAction.
    void (*engineSet)(int pass, ResultCode result, int32_t failAction);
    // given: the pick under every press; selected: that instance and the selection exist.
    void (*pickSet)(int given, const ESPickInfo* pick, int selected);
    int (*eventsTake)(SeamEvent* out, int max);
    // Scene steps of the circle path since the last call, and whether all ran on this thread.
    int (*cyclesTake)(uint32_t thread, int* otherThread);
    // The engine's text for a hover tip; empty: the engine's own.
    void (*hoverTextSet)(const char* text);
    // The circle path of a view started (1) or stopped (0), as its menu command does.
    ResultCode (*circlePath)(SView* view, int start);
    float (*zoomStepNext)(float current, int32_t up, int32_t parallel);
};
