/* imgcodec.dll: JPEG pictures read into and written from packed DIBs through a stream of
   callbacks over an open file. */
#ifndef IMGCODEC_H
#define IMGCODEC_H

#include <stdint.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FileT FileT;

typedef int32_t (*EImageStreamWrite)(FileT* file, const void* buffer, int32_t count); /* count or 0 */
typedef int32_t (*EImageStreamRead)(FileT* file, void* buffer, int32_t count);        /* bytes read, 0 at the end */
typedef int32_t (*EImageStreamIdle)(FileT* file);

typedef struct EImageStream {
    FileT* file;
    EImageStreamWrite write;
    EImageStreamRead read;
    EImageStreamIdle idle;
    int32_t reserved;   /* 0 */
} EImageStream;

/* Results: >= 0 success; these on failure. */
enum {
    JC_BAD_ARGUMENT = -1,
    JC_BAD_DATA = -2,       /* unsupported or corrupt picture */
    JC_STREAM = -4,         /* the stream failed */
    JC_NO_MEMORY = -5
};

/* Reads a JPEG picture into a new packed DIB (movable, zero-initialised global block: 40-byte
   header, 24-bit BGR rows bottom-up, padded to 4 bytes). May read past the picture's end. */
int32_t JCLoadFromStream(EImageStream* stream, HGLOBAL* outDib);

/* Writes a packed DIB (1, 4, 8, 16, 24 or 32 bits) as a baseline JFIF picture. */
int32_t JCSaveToStream(EImageStream* stream, HGLOBAL dib, int32_t quality);

#ifdef __cplusplus
}
#endif

#endif
