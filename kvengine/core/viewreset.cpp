// Reset View: the view's camera back to the one the view was built with.
#include "scenebuild.h"

extern "C" ResultCode EViewReset(EViewRef* ref)
{
    const RViewRender* r = ref ? static_cast<const RViewRender*>(EInstRender(ref->view, PART_VIEW)) : nullptr;
    EPropView* record = ref ? static_cast<EPropView*>(EInstProps(ref->view)) : nullptr;
    if (!r || !r->camera || !r->view || !record)
        return RC_FAIL;
    // Only the camera part of the record: the rest may have been edited since.
    record->camera = r->view->camera;
    ResultCode rc = ECameraFromView(r->camera, record);
    if (rc == RC_OK)
        rc = ECameraViewSet(r->camera, record, 480, 640);
    if (rc == RC_OK)
        rc = ETrackBackdrop(r->camera);
    return rc;
}
