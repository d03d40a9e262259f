// The Print Options dialog that follows the print dialog when a view is printed.
#pragma once
#include <windows.h>
#include "baselib.h"

// Shows the options' words after the target (titles, resolution, size, placement) and writes
// them back on OK: 0; Cancel leaves them: 2; a dialog that cannot be made: 1.
int32_t PrintOptionsDlgRun(HWND owner, PrintOptions* options);
