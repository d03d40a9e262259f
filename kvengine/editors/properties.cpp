// The Properties dialog of a file, a template or an item, and the file's own name that the
// runtime's messages and the parts report show.
#include "kvengine_private.h"

// The name string of the file's own summary, borrowed from its first string table; null for
// no file, no summary or a name index outside the table.
extern "C" UStr EdFileSummaryNameGet(RFile* file)
{
    if (!file || !file->prop.summary)
        return nullptr;
    return EFileStringGet(file, file->prop.summary->nameIndex);
}
