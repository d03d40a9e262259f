// Printing a view: the scene rendered without the editing aids, through the view's camera or
// a larger one of its own, stretched onto one page inside the page setup's margins, under the
// scene's and the view's names when asked.
#include <windows.h>
#include <stdio.h>
#include "kvengine_private.h"
#include "scenebuild.h"
#include "anyfile.h"

namespace {

// The size of the camera that EPrintCameraMake creates. Its render has this many pixels however
// small the view's window is, which leaves EPrintPicture more detail to stretch over the page.
constexpr int32_t kPrintWidth = 1280;
constexpr int32_t kPrintHeight = 960;

// The spooler's description of the job; one print runs at a time.
char gDocName[FILE_NAME_BUFFER + 32];
// Holds a pointer into gDocName, so that buffer has to outlive the StartDocA call in PagePrint.
// Both are static for this reason.
DOCINFOA gDocInfo;

// The stored name counts only when its first byte is '1'; the text proper starts one byte later. A
// missing file or name leaves the part after the dash empty, and the job still prints.
void DocInfoFill(RFile* file)
{
    char name[FILE_NAME_BUFFER] = "";
    if (file && file->file && file->file->name && file->file->name[0] == '1')
        FileNameExtGet(file->file->name + 1, name);
    snprintf(gDocName, sizeof gDocName, "Domvira3D - %s", name);
    gDocInfo = {};
    gDocInfo.cbSize = sizeof gDocInfo;
    gDocInfo.lpszDocName = gDocName;
    gDocInfo.lpszOutput = nullptr;
}

// Measures the font selected into the DC at the time of the call. EPrintLayout and EPrintTitles
// both rely on it, so the same font must stay selected across the two, or the names would not fit
// the strip reserved for them.
int32_t LineHeight(HDC dc)
{
    TEXTMETRICA tm = {};
    if (!GetTextMetricsA(dc, &tm))
        return 0;
    return tm.tmHeight + tm.tmExternalLeading;
}

// The editing aids come out of the scene while it is printed, and back after.
void AidsRemove()
{
    EdSelListBoxesRemove();
    EdSelListHandlesRemove();
    EdPartListBoxesRemove();
}

void AidsRestore()
{
    EdSelListBoxesAdd();
    EdSelListHandlesAdd();
    EdPartListBoxesAdd();
}

RScene* SceneOf(const EViewRef& ref)
{
    const RSceneRender* r = static_cast<const RSceneRender*>(EInstRender(ref.scene, PART_SCENE));
    return r ? r->scene : nullptr;
}

RCam* CameraOf(const EViewRef& ref)
{
    const RViewRender* r = static_cast<const RViewRender*>(EInstRender(ref.view, PART_VIEW));
    return r ? r->camera : nullptr;
}

// Starts the job and its page, prints the titles and the picture, and ends what was started.
ResultCode PagePrint(HDC dc, const PrintOptions* options, EViewRef& ref, RCam* camera, const PageSetupInfo& margins)
{
    int32_t vx, vy, vw, vh;
    // Without a viewport there is nothing to put on paper.
    if (!RenderCameraViewportGet(camera, &vx, &vy, &vw, &vh))
        return RC_OK;
    EPrintRect page = {};
    // The layout comes before StartDocA, so margins that leave no room on the paper fail without
    // opening a job.
    ResultCode rc = EPrintLayout(dc, options, vw, vh, &margins, &page);
    if (rc != RC_OK)
        return rc;
    if (StartDocA(dc, &gDocInfo) <= 0)
        return RC_FAIL;
    if (StartPage(dc) <= 0) {
        EndDoc(dc);
        return RC_FAIL;
    }
    if (options->titles == 1)
        rc = EPrintTitles(dc, &ref, &margins, &page);
    // Failed titles skip the picture, but the page and the job are still ended below, because both
    // were started.
    if (rc == RC_OK)
        rc = EPrintPicture(camera, dc, vx, vy, vw, vh, &page);
    EndPage(dc);
    EndDoc(dc);
    return rc;
}

} // namespace

// Builds a separate camera from the view's record, with the backdrop and background colour of the
// view's live camera, and renders the scene once into it. The caller owns the result and destroys
// it with RenderCameraDestroy. Null means that the view could not be read or that a step failed.
extern "C" RCam* EPrintCameraMake(EViewRef* ref)
{
    RCam* viewCamera = ref ? CameraOf(*ref) : nullptr;
    const EPropView* record = ref ? static_cast<const EPropView*>(EInstProps(ref->view)) : nullptr;
    if (!viewCamera || !record)
        return nullptr;
    RCam* camera = RenderCameraCreate(kPrintWidth, kPrintHeight);
    if (!camera)
        return nullptr;
    ResultCode rc = ECameraFromView(camera, record);
    if (rc == RC_OK)
        rc = ECameraLensSet(camera, record->camera.lens, kPrintHeight, kPrintWidth);
    if (rc == RC_OK)
        if (RRas* backdrop = RenderCameraBackdropGet(viewCamera))
            rc = RenderCameraBackdropSet(camera, backdrop) ? ETrackBackdrop(camera) : RC_RENDER;
    float r, g, b;
    if (rc == RC_OK && RenderCameraBackColorGet(viewCamera, &r, &g, &b))
        RenderCameraBackColorSet(camera, r, g, b);
    // A half-prepared camera is not handed out; it is destroyed here, since the caller sees only
    // null.
    if (rc != RC_OK) {
        RenderCameraDestroy(camera);
        return nullptr;
    }
    ECameraRender(camera, SceneOf(*ref), nullptr, nullptr);
    return camera;
}

// Computes the picture's rectangle in device pixels. The margins, and two text lines if titles are
// on, are taken off the page, then the viewport is fitted into the rest with its proportions kept.
extern "C" ResultCode EPrintLayout(HDC dc, const PrintOptions* options, int32_t vw, int32_t vh,
                                   const PageSetupInfo* margins, EPrintRect* page)
{
    if (!dc || !options || !margins || !page)
        return RC_FAIL;
    // Two lines are reserved even if a name is missing, matching EPrintTitles, which moves down a
    // line for each part regardless.
    int32_t titles = options->titles == 1 ? 2 * LineHeight(dc) : 0;
    int32_t hppi = GetDeviceCaps(dc, LOGPIXELSX);
    int32_t vppi = GetDeviceCaps(dc, LOGPIXELSY);
    // The top margin goes by the horizontal resolution, as the stored settings always have.
    int32_t left = margins->left * hppi;
    int32_t top = margins->top * hppi + titles;
    int32_t W = GetDeviceCaps(dc, HORZRES) - (margins->left + margins->right) * hppi;
    int32_t H = GetDeviceCaps(dc, VERTRES) - (margins->top + margins->bottom) * vppi - titles;
    if (vw <= 0 || vh <= 0 || W <= 0 || H <= 0)
        return RC_FAIL;
    float size = static_cast<float>(options->sizePercent);
    float rw = static_cast<float>(vw) / static_cast<float>(W);
    float rh = static_cast<float>(vh) / static_cast<float>(H);
    float width, height;
    // The side that fills up first sets the scale. A 1280 by 960 viewport in a 2400 by 3000 area
    // gives rw 0.53 and rh 0.32, so width leads: at 100 percent the picture is 2400 by 1800, at 50
    // percent 1200 by 900.
    if (rh < rw) {
        width = size * static_cast<float>(W) / 100.0f;
        height = width / static_cast<float>(vw) * static_cast<float>(vh);
    } else {
        height = size * static_cast<float>(H) / 100.0f;
        width = height / static_cast<float>(vh) * static_cast<float>(vw);
    }
    page->width = EFloatTruncate(width);
    page->height = EFloatTruncate(height);
    // Zero centres, 4 aligns right, and other values align left. With left 300, W 2400 and a width
    // of 1200, x becomes 900, 1500 or 300.
    page->x = options->hPlace == 0 ? left + (W - page->width) / 2 : options->hPlace == 4 ? left + W - page->width : left;
    page->y = options->vPlace == 0 ? top + (H - page->height) / 2 : options->vPlace == 2 ? top + H - page->height : top;
    return RC_OK;
}

// Writes the scene's name on the first line below the top margin and the view's name on the
// second, in the strip that EPrintLayout kept free.
extern "C" ResultCode EPrintTitles(HDC dc, EViewRef* ref, const PageSetupInfo* margins, const EPrintRect* page)
{
    if (!dc || !ref || !margins || !page)
        return RC_FAIL;
    int32_t hppi = GetDeviceCaps(dc, LOGPIXELSX);
    int32_t left = margins->left * hppi;
    int32_t y = margins->top * hppi;
    int32_t W = GetDeviceCaps(dc, HORZRES) - (margins->left + margins->right) * hppi;
    int32_t line = LineHeight(dc);
    RPartInst* named[2] = {ref->scene, ref->view};
    for (RPartInst* part : named) {
        UStr name = ESummaryNameGet(ref->file, part);
        if (name && name[0] == '1') {
            const char* text = name + 1;
            int length = static_cast<int>(strlen(text));
            SIZE extent = {};
            GetTextExtentPoint32A(dc, text, length, &extent);
            // A name wider than the picture is centred over the whole printable width.
            int32_t x = extent.cx <= page->width ? page->x + (page->width - extent.cx) / 2 : left + (W - extent.cx) / 2;
            TextOutA(dc, x, y, text, length);
        }
        // Advances for an unnamed part too, so the view's name keeps the second line.
        y += line;
    }
    return RC_OK;
}

extern "C" ResultCode EPrintPicture(RCam* camera, HDC dc, int32_t, int32_t, int32_t width, int32_t height,
                                    const EPrintRect* page)
{
    if (!camera || !dc || !page)
        return RC_FAIL;
    HBITMAP bitmap = ECameraBitmapGet(camera, width, height);
    if (bitmap == reinterpret_cast<HBITMAP>(KV_BAD_HANDLE) || !bitmap)
        return RC_FAIL;
    HGLOBAL dib = nullptr;
    ResultCode rc = EDIBCreateFromBitmap(&dib, bitmap, "bmp");
    // Deleted before the result is checked, so a failed conversion does not leak the bitmap.
    DeleteObject(bitmap);
    if (rc != RC_OK)
        return rc;
    // The capture holds the viewport's picture from its own top-left corner.
    rc = EDIBDraw(dib, nullptr, dc, 0, 0, width, height, page->x, page->y, page->x + page->width,
                  page->y + page->height, 0, 0, 0);
    EDIBDestroy(dib);
    return rc;
}

// Resolves the view, takes the aids out, picks a camera, selects the font, reads the margins and
// hands over to PagePrint. Everything changed on the way is undone at the end, whatever the
// result.
extern "C" ResultCode ESViewPrint(int32_t view, HDC dc, PrintOptions* options)
{
    if (!options || !dc || view == -1)
        return RC_FAIL;
    EViewRef ref = {};
    ResultCode rc = EViewWindowedGet(view, &ref, nullptr);
    if (rc != RC_OK)
        return rc;
    DocInfoFill(ref.file);
    RScene* scene = SceneOf(ref);
    if (!scene)
        return RC_FAIL;

    // From here on failures are carried in rc instead of returning early, since the aids, the font
    // and the camera must all be put back below.
    AidsRemove();
    // Resolution 1 asks for the larger print camera; other values reuse the view's camera, which
    // is rendered again so that its picture loses the aids.
    bool own = options->resolution != 1;
    RCam* camera = own ? CameraOf(ref) : EPrintCameraMake(&ref);
    if (camera && own)
        ECameraRender(camera, scene, nullptr, nullptr);
    rc = camera ? RC_OK : RC_FAIL;

    FontInfo fontInfo = {};
    HFONT font = nullptr;
    HGDIOBJ previous = nullptr;
    // The font must be in the DC before PagePrint, because the title height is measured from it.
    if (rc == RC_OK && FontInfoRead(&fontInfo) == 0 && (font = FontCreate(dc, &fontInfo)) != nullptr)
        previous = SelectObject(dc, font);
    else if (rc == RC_OK)
        rc = RC_FAIL;
    PageSetupInfo margins = {};
    if (rc == RC_OK && PageSetupInfoRead(&margins) != 0)
        rc = RC_FAIL;
    if (rc == RC_OK)
        rc = PagePrint(dc, options, ref, camera, margins);

    if (camera && !own)
        RenderCameraDestroy(camera);
    // The old font goes back first: a GDI font must not be deleted while it is selected into a DC.
    if (font) {
        SelectObject(dc, previous);
        DeleteObject(font);
    }
    AidsRestore();
    // The view's own picture shows the aids again.
    if (camera && own)
        ECameraRender(camera, scene, nullptr, nullptr);
    return rc;
}
