// Process-heap texts, typed-string access and the module instance.
#include <string.h>
#include "fileservices.h"
#include "textcopy.h"
#include "thismodule.h"

// Allocates, copies and frees texts on the process heap and gives access to the text inside typed
// strings. New blocks are zeroed and at least one byte long, so a fresh one already reads as an
// empty text.
char* FileHeapTextNew(size_t size)
{
    return static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size ? size : 1));
}

char* FileHeapTextDup(const char* text, size_t minSize)
{
    size_t n = strlen(text) + 1;
    char* r = FileHeapTextNew(n > minSize ? n : minSize);
    if (r)
        memcpy(r, text, n);
    return r;
}

void FileHeapTextDel(char* text)
{
    if (text)
        HeapFree(GetProcessHeap(), 0, text);
}

const char* FileUStrText(UStr s)
{
    if (!s || (s[0] != '1' && s[0] != '*'))
        return nullptr;
    // Points into s past its type character, so it is valid only as long as s.
    return s + 1;
}

HINSTANCE FileModuleInstance()
{
    return ThisModule();
}

int32_t FileTextOut(const char* text, size_t length, char* out)
{
    return TextCopyPart(out, FILE_NAME_BUFFER, text, length) ? static_cast<int32_t>(strlen(out)) : 0;
}
