// 3D Studio conversion: what the engine's tests reach besides the export.
#pragma once

// Forgets the DoubleSided option read at the first conversion, as if the engine had just
// been loaded; the next conversion reads it again.
void EConvertOptionsForget(void);
