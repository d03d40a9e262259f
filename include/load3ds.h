/* load3ds.dll: reads 3D Studio mesh streams into renderer clumps.

   The reader takes the editor data of the main chunk: every named object's triangle mesh
   (vertex list, face list, mapping coordinates); other chunks are skipped by their length.
   All meshes go into one clump without children. Axes: a 3D Studio point (x, y, z) becomes
   the clump point (x, z, -y), so the 3D Studio z axis is the clump's up axis and winding is
   kept; a mapping coordinate (u, v) becomes (u, 1 - v). Every polygon gets one default
   material, which the caller may replace. */
#ifndef LOAD3DS_H
#define LOAD3DS_H

#include <stdint.h>
#include "render.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FileT FileT;

/* Results of Convert_3DS_RW. */
enum {
    L3DS_OK = 0,
    L3DS_BAD_ARGUMENT = 1,   /* not initialised, a null argument, a mode other than 2 */
    L3DS_READ = 2,           /* the stream did not deliver size bytes */
    L3DS_NOT_3DS = 3,        /* no main chunk, or a chunk, count or index that does not fit */
    L3DS_NO_TRIANGLES = 4,
    L3DS_RENDER = 5          /* the renderer refused a clump, vertex, polygon or material */
};

/* Polygons seen from both sides. Accepted; the renderer draws both sides anyway. */
#define L3DS_DOUBLE_SIDED 0x10000u

/* Starts the converter's use; word must point at the record size 4. Nonzero when ready.
   Each start is ended by one Imp3DS_Uninitialize. */
int32_t Imp3DS_Initialize(int32_t* word);

/* Reads size bytes from the file's position and stores the root of a new clump in *out: in
   no scene and the caller's. 0 only when *out holds that clump; otherwise *out is left as
   it was. */
int32_t Convert_3DS_RW(FileT* src, RClump** out, uint32_t flags, int32_t mode, uint32_t size);

int32_t Imp3DS_Uninitialize(void);

#ifdef __cplusplus
}
#endif

#endif
