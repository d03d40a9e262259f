// Camera paths: key points read from a hand-edited settings file, their straight segments
// precomputed frame by frame, and played on a view one frame per tick.
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "kvengine_private.h"
#include "scenebuild.h"

namespace {

// The keys are numbered with three digits.
constexpr int32_t kMaxPoints = 1000;
// The file is edited by hand: a count beyond this is a typing error, not a day-long flight.
constexpr float kMaxFrames = 100000.0f;
constexpr char kDefaultName[] = "Default Path Name";
constexpr char kDefaultPoint[] = "0.0 0.0 0.0  0.0 0.0 0.0  0.0 0.0 0.0  0.0 0.0";

// Playback position, shared by every path: one plays at a time.
int32_t gPoint = 0;
int32_t gFrame = 0;

void PointsFree(EPathPoint* points, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        free(points[i].frameArray);
    free(points);
}

void PointParse(const char* text, EPathPoint* p)
{
    // Numbers that do not scan stay 0.
    sscanf(text, "%f %f %f  %f %f %f  %f %f %f  %f %f", &p->position[0], &p->position[1], &p->position[2],
           &p->lookAt[0], &p->lookAt[1], &p->lookAt[2], &p->unused[0], &p->unused[1], &p->unused[2], &p->frameCount,
           &p->eleventh);
}

// The frames that lead from the previous key point to this one; none unless its count is
// negative.
bool SegmentMake(const EPathPoint& previous, EPathPoint& key)
{
    if (!(key.frameCount < 0.0f))
        return true;
    float c = -key.frameCount;
    if (c > kMaxFrames)
        c = kMaxFrames;
    key.frameCount = c;
    key.frames = EFloatTruncate(c);
    if (key.frames <= 0)
        return true;
    key.frameArray = static_cast<float*>(malloc(sizeof(float) * 4 * static_cast<size_t>(key.frames)));
    if (!key.frameArray) {
        key.frames = 0;
        return false;
    }
    float step[3];
    for (int a = 0; a < 3; a++)
        step[a] = (key.position[a] - previous.position[a]) / c;
    for (int32_t i = 0; i < key.frames; i++) {
        float* f = key.frameArray + 4 * i;
        for (int a = 0; a < 3; a++)
            f[a] = previous.position[a] + static_cast<float>(i) * step[a];
        f[3] = key.eleventh / c;
    }
    return true;
}

// The first key point with frames from the current one on, around the path; -1 when none has.
int32_t PointWithFrames(const EPath* path, int32_t from)
{
    for (int32_t n = 0; n < path->pointCount; n++) {
        int32_t k = (from + n) % path->pointCount;
        if (path->points[k].frames > 0 && path->points[k].frameArray)
            return k;
    }
    return -1;
}

} // namespace

extern "C" EPath* EPathRead(int32_t number, UStr fileName)
{
    if (!fileName || number < 0 || number > 99)
        return nullptr;
    UStr folder = EProgramFolderGet();
    if (!folder)
        return nullptr;
    std::string file;
    try {
        file = std::string(folder + 1) + (fileName + 1);
    } catch (...) {
        UStrDel(folder);
        return nullptr;
    }
    UStrDel(folder);
    const char* ini = file.c_str();

    EPath* path = static_cast<EPath*>(calloc(1, sizeof(EPath)));
    if (!path)
        return nullptr;
    char section[16];
    snprintf(section, sizeof section, "path%02ld", static_cast<long>(number));
    if (GetPrivateProfileStringA(section, "name", kDefaultName, path->name, sizeof path->name, ini) == 0) {
        free(path);
        return nullptr;
    }
    int32_t count = static_cast<int32_t>(GetPrivateProfileIntA(section, "npoints", 0, ini));
    if (count <= 0) {
        printf("Empty path\n");
        free(path);
        return nullptr;
    }
    if (count > kMaxPoints)
        count = kMaxPoints;
    path->loop = static_cast<int32_t>(GetPrivateProfileIntA(section, "loop", 0, ini));
    path->spline = static_cast<int32_t>(GetPrivateProfileIntA(section, "spline", 0, ini));
    printf("%s\n", path->name);

    bool ok = true;
    for (int32_t i = 0; ok && i < count; i++) {
        char key[16], text[256];
        snprintf(key, sizeof key, "point%03ld", static_cast<long>(i));
        if (GetPrivateProfileStringA(section, key, kDefaultPoint, text, sizeof text, ini) == 0) {
            ok = false;
            break;
        }
        EPathPoint* grown =
            static_cast<EPathPoint*>(realloc(path->points, sizeof(EPathPoint) * static_cast<size_t>(i + 1)));
        if (!grown) {
            ok = false;
            break;
        }
        path->points = grown;
        path->pointCount = i + 1;
        EPathPoint* p = &path->points[i];
        memset(p, 0, sizeof *p);
        PointParse(text, p);
        if (i > 0)
            ok = SegmentMake(path->points[i - 1], *p);
    }
    // The path is closed: the first point's segment comes from the last.
    if (ok)
        ok = SegmentMake(path->points[path->pointCount - 1], path->points[0]);
    if (!ok) {
        EPathDel(path);
        return nullptr;
    }
    return path;
}

extern "C" ResultCode EPathDel(EPath* path)
{
    if (!path)
        return RC_FAIL;
    PointsFree(path->points, path->pointCount);
    free(path);
    return RC_OK;
}

extern "C" ResultCode ESPathRun(EPathPlay* play)
{
    if (!play || !play->path)
        return RC_FAIL;
    EPath* path = play->path;
    if (!path->active)
        return RC_OK;
    if (path->pointCount <= 0 || !path->points)
        return RC_FAIL;
    if (play->restart) {
        gPoint = path->pointCount == 1 ? 0 : 1;
        gFrame = 0;
        play->restart = 0;
    }
    EViewMap* entry = ESViewMapPtr(EngineGet(), play->view);
    if (!entry)
        return RC_FAIL;
    EViewRef ref = {};
    ResultCode rc = EViewMapResolve(entry, &ref);
    if (rc != RC_OK)
        return rc;
    const RSceneRender* sr = static_cast<const RSceneRender*>(EInstRender(ref.scene, PART_SCENE));
    const RViewRender* vr = static_cast<const RViewRender*>(EInstRender(ref.view, PART_VIEW));
    RCam* camera = vr ? vr->camera : nullptr;
    if (!sr || !sr->scene || !camera)
        return RC_FAIL;

    // Key points without frames are passed over; with none at all nothing moves.
    if (gPoint < 0 || gPoint >= path->pointCount)
        gPoint = 0;
    int32_t k = PointWithFrames(path, gPoint);
    if (k < 0)
        return RC_OK;
    if (k != gPoint || gFrame < 0 || gFrame >= path->points[k].frames) {
        gPoint = k;
        gFrame = 0;
    }
    const EPathPoint& key = path->points[gPoint];
    const float* f = key.frameArray + 4 * gFrame;
    const RVec position = {f[0], f[1], f[2]};
    const RVec at = {key.lookAt[0] - f[0], key.lookAt[1] - f[1], key.lookAt[2] - f[2]};
    const RVec up = {0.0f, 1.0f, 0.0f};
    RenderCameraPositionSet(camera, &position);
    RenderCameraAtSet(camera, &at);
    RenderCameraUpSet(camera, &up);
    if ((rc = ETrackBackdrop(camera)) != RC_OK)
        return rc;
    EdViewInvalidate(sr->scene, camera, entry->window);

    if (++gFrame >= key.frames) {
        gFrame = 0;
        if (++gPoint >= path->pointCount)
            gPoint = 0;
    }
    return RC_OK;
}
