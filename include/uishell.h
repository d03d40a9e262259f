/* uishell.dll: the user-interface shell and the services it offers the engine. */
#ifndef UISHELL_H
#define UISHELL_H

#include <stdint.h>
#include "kvtypes.h"
#include "baselib.h"
#include "kvdr.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Progress bar in the status bar. */
ResultCode SEProgressBarDisplay(void);
ResultCode SEProgressBarHide(void);
ResultCode SEProgressBarTextSet(const char* text1, const char* text2);
ResultCode SEProgressBarValueSet(uint16_t value);
ResultCode SEProgressBarValueIncr(uint16_t step);
int32_t    SEProgressBarValueGet(void);
ResultCode SEProgressBarValueReset(void);

/* Error box: the message of the code, the file name when given, the code. */
ResultCode SEReportError(ResultCode code, UStr fileName);

/* Toolbar buttons of the mask (SToolbarButtonBit) enabled (1) or disabled (0). */
ResultCode SEToolbarEnable(uint32_t mask, int32_t enable);

/* The Undo item of the active view's Edit menu names the operation (EUndoOp; 0 none). */
ResultCode SEEditUndo(int32_t op);

/* Object viewer windows: the table of open viewers (word 0 their number), or null. */
HTable*    SObjViewTableGet(void);
ResultCode SObjViewTableCloseViews(HTable* table, RFile* file);

#ifdef __cplusplus
}
#endif

#endif
