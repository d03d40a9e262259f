// Ids of the runtime's string table (resources/kvdr.rc).
#ifndef KVDR_STRINGIDS_H
#define KVDR_STRINGIDS_H

// Progress bar texts, shown with a file's name.
#define IDS_CLOSING                 1
#define IDS_COMPILING               2
#define IDS_LINKING                 3

// The message of a definition that cannot be found, and the names it uses for an unnamed
// instance and an unnamed 3D part. The material message takes the material's, the part's,
// the project's and the catalog's names; the part message the part's, the project's and the
// catalog's.
#define IDS_MATERIAL_NOT_FOUND      10
#define IDS_PART_NOT_FOUND          11
#define IDS_UNNAMED_MATERIAL        12
#define IDS_UNNAMED_PART            13
#define IDS_UNNAMED_PARENT_PART     14

#endif
