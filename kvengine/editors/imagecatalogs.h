// The image catalogs listed in the settings' Images section, for the editors that walk them.
#pragma once
#include <functional>
#include "kvengine_private.h"

// Calls visit with each non-empty listed name as a new type '1' string (the callee's to keep
// or free); the first failure of visit ends the walk. 3 when no string can be made.
ResultCode EdImageCatalogNamesWalk(const std::function<ResultCode(UStr name)>& visit);
