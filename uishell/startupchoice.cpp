// The Getting Started choice turned into its command.
#include "shell.h"

namespace {

// Turns the number of a start-up choice into action. Some choices are posted to the frame as menu
// commands, while the blank and floor plan choices build a project at once through FromTemplate,
// which looks the template up by its id in the engine's list. A floor plan that was made also
// starts the floor plan tool on the active view.
enum {
    CHOICE_CANCEL = 2,
    CHOICE_TEMPLATE = 1001,
    CHOICE_BLANK = 1002,
    CHOICE_FLOORPLAN = 1003,
    CHOICE_OPEN = 1004,
    CHOICE_TOUR = 1005,
    CHOICE_HELP = 1006
};

const SummaryID kNormal = {0, 0x025A5350, 0};
const SummaryID kFloorPlan = {0, 0x031436D0, 0};

// All three words must agree.
bool SameId(const SummaryID& a, const SummaryID& b)
{
    return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2];
}

// A new project from the built-in template; 0 when the engine made it. A missing template and
// the engine's failure are each shown once.
ResultCode FromTemplate(HWND frame, const SummaryID& id, const char* label, UINT missing)
{
    // The list ends with a null pointer, and it has to go back through ESHTblTemplateDel on both
    // paths below.
    EFileSummary** templates = ESHTblTemplateNew();
    if (!templates)
        return RC_FAIL;
    // The position in this list is what ESFileNew takes, and -1 marks no match.
    int32_t index = -1;
    for (int32_t i = 0; templates[i]; ++i)
        if (SameId(templates[i]->id, id)) {
            index = i;
            break;
        }
    ResultCode result = RC_FAIL;
    if (index >= 0) {
        UStr name = UStrBuildCpy(nullptr, '1', label);
        // A name that could not be built is reported as RC_NOMEM through the same call as an
        // engine failure.
        result = ResultReported(name ? ESFileNew(index, name) : RC_NOMEM);
        UStrDel(name);
    } else {
        char caption[260];
        char text[260];
        ShellStringGet(IDS_STARTUP_CAPTION, caption, sizeof caption);
        ShellStringGet(missing, text, sizeof text);
        MessageBoxA(frame, text, caption, MB_OK | MB_ICONINFORMATION);
    }
    ESHTblTemplateDel(templates);
    return result;
}

} // namespace

// The result tells whether the choice was known, not whether a project was made: a failed template
// still gives RC_OK.
extern "C" ResultCode SStartupProcess(HWND frame, int32_t choice)
{
    switch (choice) {
    case CHOICE_TEMPLATE:
        // Posted, not sent, so this function returns before the frame handles the command.
        PostMessageA(frame, WM_COMMAND, 100, 0);
        return RC_OK;
    case CHOICE_BLANK:
        FromTemplate(frame, kNormal, "Normal", IDS_NO_NORMAL);
        return RC_OK;
    case CHOICE_FLOORPLAN:
        if (FromTemplate(frame, kFloorPlan, "Floorplan", IDS_NO_FLOORPLAN) == RC_OK) {
            int32_t view = -1;
            HWND window = nullptr;
            // The new view is looked up only after the project was made. RC_OK alone is not
            // enough; a window must have come back too.
            if (SEWindowActiveViewGet(&view, &window) == RC_OK && window)
                SMenuToolsFloorplan(window, 907, nullptr, 0);
        }
        return RC_OK;
    case CHOICE_OPEN:
        PostMessageA(frame, WM_COMMAND, 101, 0);
        return RC_OK;
    case CHOICE_TOUR:
        PostMessageA(frame, WM_COMMAND, 40039, 0);
        return RC_OK;
    case CHOICE_HELP:
        PostMessageA(frame, WM_COMMAND, 601, 0);
        return RC_OK;
    case CHOICE_CANCEL:
        return RC_OK;
    default:
        return RC_FAIL;
    }
}
