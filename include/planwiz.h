/* planwiz.dll: the floor plan wizard. */
#ifndef PLANWIZ_H
#define PLANWIZ_H

#include <stdint.h>
#include "kvengine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the wizard on the view: the parts it builds go into the view's scene. */
int32_t WizardRun(EViewRef* view);

#ifdef __cplusplus
}
#endif

#endif
