/* Bounded copies of 8-bit texts into fixed buffers. A text is copied whole or not at all:
   one that does not fit with its terminator is refused (false) and never cut, so a path or
   an address is never silently shortened into another one. The source may overlap the
   buffer; a null source is the empty text. C++ only, header-only. */
#ifndef TEXTCOPY_H
#define TEXTCOPY_H

#include <stddef.h>
#include <string.h>

/* dest (size bytes) becomes the length characters at src. Refused: dest holds "" (when it
   has room for that). */
inline bool TextCopyLength(char* dest, size_t size, const char* src, size_t length)
{
    if (!dest || size == 0)
        return false;
    if (length >= size) {
        dest[0] = '\0';
        return false;
    }
    if (length)
        memmove(dest, src, length);
    dest[length] = '\0';
    return true;
}

/* dest (size bytes) becomes the first n characters of src (fewer when src ends before). */
inline bool TextCopyPart(char* dest, size_t size, const char* src, size_t n)
{
    return TextCopyLength(dest, size, src, src ? strnlen(src, n) : 0);
}

/* dest (size bytes) becomes src. */
inline bool TextCopy(char* dest, size_t size, const char* src)
{
    return TextCopyLength(dest, size, src, src ? strlen(src) : 0);
}

/* src is added to the end of the text in dest (size bytes). Refused, also when dest holds no
   terminator within size: dest is left as it was. */
inline bool TextAppend(char* dest, size_t size, const char* src)
{
    if (!dest || size == 0)
        return false;
    size_t have = strnlen(dest, size);
    if (have == size)
        return false;
    size_t add = src ? strlen(src) : 0;
    if (add >= size - have)
        return false;
    if (add)
        memmove(dest + have, src, add);
    dest[have + add] = '\0';
    return true;
}

#endif
