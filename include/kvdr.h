/* kvdr.dll: the runtime data model. A project, catalog or template is held in memory as an
   RFile: its declarations (definitions, instances, property initialisers, import markers),
   summaries, string tables and the file table through which it uses definitions of other
   files. The outside native reader and writer build and walk these records only through
   the exports below; the records themselves are read directly by the engine and the
   editors, so their field order is fixed (pointer-sized fields at natural width). */
#ifndef KVDR_H
#define KVDR_H

#include <stddef.h>
#include <stdint.h>
#include "kvtypes.h"
#include "baselib.h"
#include "anyfile.h"
#include "render.h"

#ifdef __cplusplus
extern "C" {
#endif

struct Engine;
struct EPropView;
typedef struct RFile RFile;
typedef struct RPartDef RPartDef;
typedef struct RNodeDef RNodeDef;

/* ---- Summaries and string tables ------------------------------------------------------- */

/* A definition's or a file's name record. The first 72 bytes are stored in native files as
   they are; the block pointer behind them is not. */
typedef struct RSummary {
    uint32_t  version;          /* the two 16-bit words: bits 8-15 major, 4-7 minor, 16-23 build */
    SummaryID id;
    uint32_t  time;             /* creation time stamp */
    char      shortName[16];    /* display copy of the name's beginning, zero-terminated */
    uint32_t  flags;            /* RSummaryFlag */
    uint32_t  spare;            /* 0 */
    int32_t   nameIndex;        /* string indices in the file's first string table; -1 none */
    int32_t   infoIndex;
    int32_t   authorIndex;
    int32_t   copyrightIndex;
    int32_t   unusedIndex;
    int32_t   urlIndex;
    int32_t   ownsBlock;        /* nonzero: block is freed with the summary */
    void*     block;            /* the reader's own data, C runtime heap */
} RSummary;

#define RSUMMARY_DISK_SIZE 72

typedef uint32_t RSummaryFlag;
enum {
    RSUMMARY_LISTED = 0x01,     /* shown in the world tree */
    RSUMMARY_DELETABLE = 0x04,  /* catalog items may be deleted; pictures keep their bytes */
    RSUMMARY_KEEPLOCAL = 0x08   /* a downloaded file is kept as a local copy */
};

/* An instance's name record. */
typedef struct RSummaryBasic {
    char    shortName[16];
    int32_t nameIndex;
    int32_t infoIndex;
} RSummaryBasic;

/* Name and info for a new summary, each a typed string or null; owned by the record. */
typedef struct RawSummary {
    UStr name;
    UStr info;
} RawSummary;

/* One string table; string index i is strings[i]. */
typedef struct RStringTable {
    int32_t first;              /* not used by the runtime */
    int32_t count;
    UStr*   strings;
} RStringTable;

/* ---- Runtime objects ------------------------------------------------------------------
   Every object starts with its DeclTypeCode, then the common header: subtype (part kind,
   event or action subtype, node kind; -1 until set), summary, contents table (LHTable of
   contained objects), owning file, state (RPartState). */

struct RNodeDef {
    DeclTypeCode code;          /* 0x60 */
    int32_t      subtype;
    RSummary*    summary;
    LHTable*     contents;
    RFile*       file;
    RPartState   state;
    int32_t      dataSize;      /* of the flat data block; 0 until compiled */
    uint8_t*     data;          /* flat data block, owned */
};

typedef struct RNodeInst {
    DeclTypeCode   code;        /* 0x62 */
    int32_t        kind;
    RSummaryBasic* summary;
    LHTable*       contents;
    RFile*         file;
    RPartState     state;
    int32_t        dataLoc;     /* offset in the enclosing definition's block; -1 until compiled */
    int32_t        defIndex;    /* declaration slot, import slot or BuiltinPrimitive; -1 unresolved */
    int32_t        fileTabIndex;/* 0 own file, n > 0 file-table entry n; -1 unresolved */
    RNodeDef*      def;         /* cached definition */
    void*          parent;      /* the object whose contents hold it */
    int32_t        spare;
} RNodeInst;

/* Event and action definitions share one layout; the render word is never set. */
typedef struct REventDef {
    DeclTypeCode code;          /* 0x70 (0x80 for RActionDef) */
    int32_t      subtype;
    RSummary*    summary;
    LHTable*     contents;
    RFile*       file;
    RPartState   state;
    int32_t      dataSize;
    uint8_t*     data;
    void*        render;
    int32_t      propOffset;    /* -1 until compiled */
} REventDef;
typedef REventDef RActionDef;

typedef struct REventInst {
    DeclTypeCode   code;        /* 0x72 (0x82 for RActionInst) */
    int32_t        subtype;
    RSummaryBasic* summary;
    LHTable*       contents;
    RFile*         file;
    RPartState     state;
    int32_t        dataLoc;
    int32_t        defIndex;
} REventInst;
typedef REventInst RActionInst;

struct RPartDef {
    DeclTypeCode code;          /* 0x90 */
    PartKind     kind;
    RSummary*    summary;
    LHTable*     contents;
    RFile*       file;
    RPartState   state;
    int32_t      dataSize;
    uint8_t*     data;
    void*        render;        /* render data of the part kind */
    int32_t      propOffset;    /* where the property record starts in data; -1 until compiled */
};

typedef struct RPartInst {
    DeclTypeCode      code;     /* 0x92 */
    PartKind          kind;
    RSummaryBasic*    summary;
    LHTable*          contents;
    RFile*            file;
    RPartState        state;
    intptr_t          dataLoc;  /* offset in a definition's block; in a document instance its own
                                   block; in the instance tree a pointer into the document's
                                   block; -1 at creation */
    int32_t           defIndex;
    int32_t           fileTabIndex;
    RPartDef*         def;      /* cached definition */
    void*             parent;
    LList*            undo;     /* EUndoList of a scene twin */
    struct RPartInst* twin;     /* definition-side instance and its instance-tree twin */
    void*             render;
    intptr_t          propLoc;  /* offset of its property record (-1 none), or in the instance
                                   tree a pointer to it (0 none) */
} RPartInst;

/* ---- Property initialisers ------------------------------------------------------------- */

typedef struct RInstPath {
    int32_t   share;            /* how many initialisers share steps */
    int32_t   length;           /* number of steps, -1 for none */
    uint16_t* steps;            /* bit 15: a slot of an instance's own contents */
} RInstPath;

#define RINSTPATH_MAX 32
#define RINSTPATH_OWN 0x8000

typedef int32_t RInstSourceKind;
enum { RINSTSRC_NONE = -1, RINSTSRC_VALUE = 0, RINSTSRC_COPY = 1 };

typedef int32_t RInstValueKind;
enum { RINSTVAL_WORD = 0, RINSTVAL_FLOAT = 3, RINSTVAL_INT = 4, RINSTVAL_OTHER = 5 };

typedef struct RInstInit {
    DeclTypeCode    code;       /* 0x100 */
    int32_t         targetOffset;  /* from the start of the data of the path's first declaration */
    int32_t         targetSize;
    RInstPath       target;
    int32_t         unused;
    int32_t         sourceOffset;
    int32_t         sourceSize;
    RInstSourceKind sourceKind;
    union {
        struct {
            RInstValueKind kind;
            uint8_t        bytes[12];
        } value;                /* sourceKind 0 */
        struct {
            RInstPath path;
            int32_t   spare;
        } copy;                 /* sourceKind 1: a second place in the same data */
    } source;
    RPartState      state;
} RInstInit;

/* ---- Render data ------------------------------------------------------------------------
   The rendering objects of a part definition or instance, one record by part kind (none for
   documents and kinds 5, 8 and 13). The engine fills the handles of instance-tree parts when
   it builds them; the reader fills those of definitions. A record made as a copy of another
   (an instance-tree twin of its definition) borrows some of that record's handles: the
   lent... fields remember them, and they stay the lender's to free. Everything else in a
   record, whoever put it there, is freed with the record. */

enum { RIMAGE_NONE = -1, RIMAGE_JPEG = 512, RIMAGE_BMP = 1024 };
#define RGDI_UNSET ((HGDIOBJ)(intptr_t)-1)
enum { RTEXTURE_KEEP_BYTES = 0x04 };    /* RCreateTexture: keep the picture's bytes */

typedef struct RPictureRender {         /* kind 1 */
    int32_t  format;                    /* RIMAGE_... */
    UStr     name;                      /* image file name */
    int32_t  size;                      /* of the kept picture bytes */
    uint8_t* bytes;                     /* the picture as stored, for the writer (C heap) */
    RTex*    texture;
    HGDIOBJ  gdi;                       /* RGDI_UNSET at creation, 0 none */
    UStr     lentName;
    uint8_t* lentBytes;
    RTex*    lentTexture;
    HGDIOBJ  lentGdi;
} RPictureRender;

typedef struct RMaterialRender {        /* kind 2 */
    RMat* material;
    RMat* lentMaterial;
} RMaterialRender;

typedef struct RLightRender {           /* kind 3; a twin's are always its own duplicates */
    RLight* light;
    RClump* marker;
} RLightRender;

typedef struct RPart3dRender {          /* kind 4 */
    LList*  list;                       /* filled by the engine */
    UStr    name;                       /* stored model's name */
    RClump* clump;
    int32_t size;                       /* of the stored model's bytes */
    void*   block;                      /* the stored model's bytes (C heap) */
    LList*  lentList;
    UStr    lentName;
    RClump* lentClump;
    void*   lentBlock;
} RPart3dRender;

typedef struct RBackgroundRender {      /* kind 6 */
    UStr  name;                         /* image file name in the "Images" folder */
    RRas* raster;
    UStr  lentName;
    RRas* lentRaster;
} RBackgroundRender;

typedef struct RSceneRender {           /* kind 14; a scene owns what is in it */
    RScene* scene;
    RClump* grid;
} RSceneRender;

typedef struct RViewRender {            /* kind 16 */
    RCam*              camera;
    struct EPropView*  view;            /* the engine's copy of the view record (C heap) */
} RViewRender;

/* ---- Descriptors of instances and definitions to make ----------------------------------- */

/* What to instantiate: a definition, by file and identifier, with the property record the
   new part is to have and, nested, what to put on it (a material on a 3D part, a picture on
   a material). */
typedef struct InstSrc {
    PartKind        kind;
    UStr            fileName;           /* or null */
    SummaryID       fileID;
    SummaryID       defID;
    uint8_t*        props;              /* property record of the kind */
    struct InstSrc* nested;             /* owned */
    RawSummary*     summary;            /* name and info of the new instance */
} InstSrc;

/* Where an instance goes: a definition of a file (kind -1: the file itself). */
typedef struct InstDst {
    PartKind  kind;
    UStr      fileName;
    SummaryID fileID;
    SummaryID defID;
} InstDst;

/* A new definition to make. The caller fills prefix with the path from the file's
   declaration table to the new definition's base node (its declaration slot, then 0). */
typedef struct DefSrc {
    PartKind    kind;
    UStr        fileName;
    SummaryID   fileID;
    uint8_t*    props;
    InstSrc*    nested;
    RawSummary* summary;
    uint16_t*   prefix;                 /* RINSTPATH_MAX steps */
    int32_t     prefixLength;
} DefSrc;

/* InstCrack flags. */
enum {
    INSTCRACK_FROM_TWIN = 0x1,          /* the record (and flag 8's search) from the twin */
    INSTCRACK_OWN = 0x2,                /* flag 4 searches the instance's own contents */
    INSTCRACK_NESTED = 0x4,             /* crack the carried material or picture too */
    INSTCRACK_NESTED_SIDE = 0x8         /* the same, searching by flag 1 */
};

/* ---- Runtime file, file table and imports ---------------------------------------------- */

typedef struct RFileProp {
    FileKind  kind;
    int32_t   word1;
    uint16_t  short1;
    uint16_t  short2;
    int32_t   word2;
    RSummary* summary;          /* its SummaryID is the file's identity */
    int32_t   word3;
    int32_t   word4;
} RFileProp;

struct RFile {
    int32_t           openFileIndex;  /* slot in the engine's open-file table; -1 until added */
    RFileModifiedMark modified;
    int32_t           importRefCount; /* entry 0 once, plus each referring entry of open files */
    FileT*            file;
    UStr              name;
    RFileProp         prop;
    LHTable*          fileTable;      /* RFileTabItem*, entry 0 the file itself */
    LList*            strings;        /* RStringTable*, in file order */
    LHTable*          decls;          /* top-level runtime objects */
};

typedef struct RFileTabItem {
    FileKind  kind;
    int32_t   fileWord;         /* first word of the referenced file's FileT */
    SummaryID id;
    UStr      name;             /* URL of a downloaded file, else its name with extension */
    int32_t   openFileIndex;    /* negative while not open */
    HTable*   imports;          /* RImportItem*; a slot's state counts the instances using it */
} RFileTabItem;

typedef struct RImportItem {
    int32_t   declIndex;        /* slot in the referenced file's declaration table */
    SummaryID id;               /* of the definition */
} RImportItem;

typedef struct RImport {
    DeclTypeCode code;          /* 0x50 */
    int32_t      fileTabIndex;
    int32_t      flag;          /* 1 when made by RFileImport */
} RImport;

/* Handed to RInitialize by the engine. */
typedef struct RInitBlock {
    int32_t version;
} RInitBlock;
#define RINTERFACE_VERSION 4

/* ---- Runtime objects: make, free, add, take out --------------------------------------- */

RNodeDef*  RNodeDefNew(void);
ResultCode RNodeDefDel(RNodeDef* def);
int32_t    RNodeDefAddToFile(RFile* file, RNodeDef* def);
RNodeDef*  RNodeDefSubFromFile(RFile* file, int32_t index);
RNodeDef*  RNodeDefSubPtrFromFile(RFile* file, RNodeDef* def);

RNodeInst* RNodeInstNew(void);
ResultCode RNodeInstDel(RNodeInst* inst);
int32_t    RNodeInstAddToFile(RFile* file, RNodeInst* inst);
RNodeInst* RNodeInstSubFromFile(RFile* file, int32_t index);
RNodeInst* RNodeInstSubPtrFromFile(RFile* file, RNodeInst* inst);
int32_t    RNodeInstAddToDecl(void* decl, RNodeInst* inst);
RNodeInst* RNodeInstSubFromDecl(void* decl, int32_t index);
RNodeInst* RNodeInstSubPtrFromDecl(void* decl, RNodeInst* inst);

REventDef*  REventDefNew(void);
ResultCode  REventDefDel(REventDef* def);
int32_t     REventDefAddToFile(RFile* file, REventDef* def);
REventDef*  REventDefSubFromFile(RFile* file, int32_t index);
REventDef*  REventDefSubPtrFromFile(RFile* file, REventDef* def);
REventInst* REventInstNew(int32_t subtype, int32_t defIndex, int32_t dataLoc);
ResultCode  REventInstDel(REventInst* inst);
REventInst* REventInstSubFromFile(RFile* file, int32_t index);
REventInst* REventInstSubPtrFromFile(RFile* file, REventInst* inst);

RActionDef*  RActionDefNew(void);
ResultCode   RActionDefDel(RActionDef* def);
int32_t      RActionDefAddToFile(RFile* file, RActionDef* def);
RActionDef*  RActionDefSubFromFile(RFile* file, int32_t index);
RActionDef*  RActionDefSubPtrFromFile(RFile* file, RActionDef* def);
RActionInst* RActionInstNew(int32_t subtype, int32_t defIndex, int32_t dataLoc);
ResultCode   RActionInstDel(RActionInst* inst);
RActionInst* RActionInstSubFromFile(RFile* file, int32_t index);
RActionInst* RActionInstSubPtrFromFile(RFile* file, RActionInst* inst);

RPartDef*  RPartDefNew(void);
ResultCode RPartDefDel(RPartDef* def);
ResultCode RPartDefRenderDel(RPartDef* def);  /* render data only, contents first */
ResultCode RPartDefDataDel(RPartDef* def);    /* everything but render data */
int32_t    RPartDefAddToFile(RFile* file, RPartDef* def);
RPartDef*  RPartDefSubFromFile(RFile* file, int32_t index);
RPartDef*  RPartDefSubPtrFromFile(RFile* file, RPartDef* def);

RPartInst* RPartInstNew(void);
ResultCode RPartInstDel(RPartInst* inst);
ResultCode RPartInstRenderDel(RPartInst* inst);
ResultCode RPartInstDataDel(RPartInst* inst);
int32_t    RPartInstAddToFile(RFile* file, RPartInst* inst);   /* document instances only */
RPartInst* RPartInstSubFromFile(RFile* file, int32_t index);
RPartInst* RPartInstSubPtrFromFile(RFile* file, RPartInst* inst);
int32_t    RPartInstAddToDecl(void* decl, RPartInst* inst);
RPartInst* RPartInstSubFromDecl(void* decl, int32_t index);
RPartInst* RPartInstSubPtrFromDecl(void* decl, RPartInst* inst);

/* Render data of one part definition or instance, by its kind. */
ResultCode RPartRenderDel(void* part);

/* Declaration and contents tables: delete everything (and the table), or only render data,
   or everything but render data. progress: move the shell's progress bar towards 100. */
ResultCode RDeclTableDel(LHTable* table, int32_t progress);
ResultCode RDeclTableRenderDel(LHTable* table, int32_t progress);
ResultCode RDeclTableDataDel(LHTable* table, int32_t progress);

/* ---- Runtime file ----------------------------------------------------------------------- */

ResultCode RInitialize(const RInitBlock* block);
ResultCode RTerminate(void);

RFile*     RFileNew(void);
ResultCode RFileDel(RFile* file);
int32_t    RFileAdd(struct Engine* engine, RFile* file);
RFile*     RFileSub(struct Engine* engine, int32_t index);
RFile*     RFileSubPtr(struct Engine* engine, RFile* file);
ResultCode RFileFromFileName(UStr name, RFile** file);
ResultCode RFileFromID(UStr name, const SummaryID* fileID, RFile** file);
RFile*     RFileFromInst(RFile* file, void* inst);
RFile*     RFileFromHFile(RFile* file, int32_t fileTabIndex);
int32_t    RFileImport(RFile* file, const SummaryID* fileID);

RFileProp* RFilePropNew(void);
ResultCode RFilePropDel(RFileProp* prop);
RFileProp* RFilePropCpy(RFileProp* dst, const RFileProp* src);

LHTable*      RFileTableNew(RFile* file);
ResultCode    RFileTableDel(RFile* file);
RFileTabItem* RFileTabItemNew(void);
ResultCode    RFileTabItemDel(RFileTabItem* entry);
int32_t       RFileTabItemAdd(RFile* file, RFileTabItem* entry);
RFileTabItem* RFileTabItemSubFromFile(RFile* file, int32_t index);

RImportItem* RImportItemNew(void);
ResultCode   RImportItemDel(RImportItem* item);
RImport*     RImportNew(void);
ResultCode   RImportDel(RImport* imp);
int32_t      RImportAddToFile(RFile* file, RImport* imp);

/* ---- Summaries and string tables ---------------------------------------------------------- */

RSummary*      RSummaryNew(void);
ResultCode     RSummaryDel(RSummary* summary);
RSummary*      RSummaryMake(RFile* file, const RawSummary* raw);
ResultCode     RSummaryCpy(RSummary* dst, const RSummary* src);
ResultCode     RSummaryAddToFile(RFile* file, RSummary* summary);
RSummary*      RSummarySubFromFile(RFile* file);
ResultCode     RSummaryAddToDecl(void* def, RSummary* summary);
RSummary*      RSummarySubFromDecl(void* def);

RSummaryBasic* RSummaryBasicNew(void);
ResultCode     RSummaryBasicDel(RSummaryBasic* summary);
RSummaryBasic* RSummaryBasicMake(RFile* file, const RawSummary* raw);
ResultCode     RSummaryBasicRSummaryCpy(RSummaryBasic* basic, const RSummary* summary);
ResultCode     RSummaryBasicAddToDecl(void* inst, RSummaryBasic* summary);
RSummaryBasic* RSummaryBasicSubFromDecl(void* inst);

RawSummary*    RawSummaryNew(void);
ResultCode     RawSummaryDel(RawSummary* raw);

LList*         RStringsNew(RFile* file);
ResultCode     RStringsDel(RFile* file);
RStringTable*  RStringTableNew(void);
ResultCode     RStringTableStringNew(RStringTable* table);
ResultCode     RStringTableAdd(RFile* file, RStringTable* table);
ResultCode     RStringTableDel(RStringTable* table);
ResultCode     RStringTableAddString(UStr string, RStringTable* table);

/* ---- Declarations and definition lookup ------------------------------------------------- */

int32_t    RDeclFind(LHTable* table, void* decl, const SummaryID* id);
ResultCode RDeclFromID(RFile* file, const SummaryID* id, void** decl);
ResultCode RDeclDefFromID(UStr fileName, const SummaryID* fileID, const SummaryID* defID, void** def);
int32_t    RFindLastPartDef(LHTable* table, PartKind kind);
void*      RDeclSubFromLHTable(LHTable* table, int32_t index);
ResultCode RDeclInstRefDef(const SummaryID* fileID, const SummaryID* defID, RFile* file, void* inst);
ResultCode RDefFromInst(RFile* file, void* inst, RFile** defFile, void** def);
ResultCode RDefNotFoundErrorReport(RFile* file, RFile* defFile, void* inst, void* wrongDef);

/* ---- Property initialisers ----------------------------------------------------------- */

RInstInit* RInstInitNew(void);
ResultCode RInstInitEmpty(RInstInit* init);
ResultCode RInstInitDel(RInstInit* init);
int32_t    RInstInitAddToDecl(void* decl, RInstInit* init);
RInstInit* RInstInitSubFromDecl(void* decl, int32_t index);
RInstInit* RInstInitSubPtrFromDecl(void* decl, RInstInit* init);
ResultCode RInstInitCompile(RFile* file, RInstInit* init);
/* Applies the value to block, which holds blockSize bytes; refused (1) when the target or the
   copy source does not lie inside it. */
ResultCode RInstInitLink(uint8_t* block, int32_t blockSize, RInstInit* init);
ResultCode RInstInitCompress(RFile* file, RInstInit* init);
ResultCode RDeclInstInitCompress(RFile* file, void* decl);

/* ---- Part definitions, part instances and render data -------------------------------------- */

ResultCode RPartInstInit(RFile* file, RPartInst* inst);
ResultCode RPartRenderInit(void* part);
ResultCode RPartRenderCopy(RPartInst* inst, void* source);
/* A picture of format RIMAGE_JPEG or RIMAGE_BMP, size bytes at the file's position, made
   into the picture definition's texture; the file is left at the picture's end. */
ResultCode RCreateTexture(FileT* file, int32_t size, RPartDef* def, int32_t format, int32_t flags);

/* ---- Declaring and compiling ------------------------------------------------------------ */

ResultCode RFileDeclsInit(RFile* file);
ResultCode RDeclContentsInit(RFile* file, void* decl);
ResultCode RFileCompile(RFile* file);
/* owner: the definition whose flat block is laid out; container: whose contents are walked. */
ResultCode RDeclContentsCompile(RFile* file, void* owner, void* container);
ResultCode RDeclContentsRecompile(RFile* file, void* owner, void* container);
ResultCode RNodeInstCompile(RFile* file, void* owner, RNodeInst* node);
ResultCode RNodeInstConstructors(void* owner, void* node);
ResultCode RPartInstCompile(RFile* file, void* owner, RPartInst* part);

/* ---- Instance making and descriptors ------------------------------------------------------- */

InstSrc*   InstSrcNew(PartKind kind);
ResultCode InstSrcInit(InstSrc* src, UStr fileName, const SummaryID* fileID, const SummaryID* defID,
                       InstSrc* nested, const RawSummary* raw);
ResultCode InstSrcDel(InstSrc* src);
ResultCode InstSrcAdd(InstSrc* src, InstSrc* nested);
ResultCode InstSrcSub(InstSrc* src);
InstDst*   InstDstNew(PartKind kind);
ResultCode InstDstInit(InstDst* dst, UStr fileName, const SummaryID* fileID, const SummaryID* defID);
ResultCode InstDstDel(InstDst* dst);
DefSrc*    DefSrcNew(PartKind kind);
ResultCode DefSrcDel(DefSrc* src);
ResultCode DefMake(DefSrc* src, RPartDef** def);
ResultCode InstMake(InstDst* dst, InstSrc* src, RPartInst** inst);
/* path holds RINSTPATH_MAX steps; depth is where the new child's step goes. */
ResultCode InstMakeNested(RFile* file, RPartInst* parent, InstSrc* src, uint16_t* path, int32_t depth,
                          RPartInst** inst);
ResultCode InstInitsCreateFromProps(const void* block, const void* base, void* obj, const uint16_t* prefix,
                                    int32_t n);
ResultCode InstCrack(RFile* file, RPartInst* inst, InstDst* dst, InstSrc* src, int32_t flags);
ResultCode InstCopy(RFile* file, RPartInst* inst);
ResultCode InstPatch(InstDst* dst, RPartInst* inst, RPartInst** out);
ResultCode InstAdd(InstDst* dst, RPartInst* inst);
ResultCode InstSub(InstDst* dst, RPartInst* inst);
ResultCode InstMove(InstDst* dst, int32_t flag);
ResultCode InstCut(InstDst* dst, int32_t flag);
ResultCode InstPaste(InstDst* dst);
ResultCode InstDup(RPartInst* copy, const RPartInst* src);

/* ---- Documents and instance-tree propagation -------------------------------------------------
   Found objects are appended to a heap array (C runtime heap) that grows by one entry per
   find; the caller sets the count to 0 first and frees the array. */

ResultCode RFileDocDefsGet(RFile* file, RPartDef*** list, int32_t* count);
ResultCode RFileSceneInstsGet(RFile* file, RPartInst*** list, int32_t* count);
ResultCode RFileDocDefsWithSceneFind(RFile* file, RPartDef* scene, RPartDef*** list, int32_t* count);
ResultCode RPartDocDefsWithSceneFind(RPartDef* scene, RPartDef*** list, int32_t* count);
ResultCode RPartDocInstsOfDefsFind(RPartDef** docs, int32_t n, RPartInst*** list, int32_t* count);
ResultCode RPartSceneInstInDocInstFind(RPartDef* scene, RPartInst** docs, int32_t n, RPartInst*** list,
                                       int32_t* count);
ResultCode RPartInstCreateAdd(RPartInst* parent, RPartInst* part, RPartInst** twin);
/* The twin of a part just added to a scene definition, made under parent (and handed out)
   and under the matching parent of every other instance tree that shows the scene, where it
   is built at once. */
ResultCode RPartInstsLTCreateAdd(RPartDef* scene, RPartInst* parent, RPartInst* part, RPartInst** twin);
ResultCode RPartLTInstFindLastLTInst(RPartInst* twin, PartKind kind, RPartInst** found, int32_t* fromDef);
ResultCode RPartDefDocDataRealloc(RFile* file, RPartInst* inst, RPartDef* def);
ResultCode RFileDocDefsRelink(RFile* file, RPartDef** scenes, int32_t n);
ResultCode RPartDefDocRelinkRebuild(RFile* file, RPartDef* doc, RPartDef** scenes, int32_t n);
ResultCode RFileDocDefsRebuild(RFile* file, RPartDef* scene, RPartInst* part, int32_t flag, RPartInst* parent);
ResultCode RPartDefDocRebuild(RFile* file, RPartDef* doc, RPartDef* scene, RPartInst* part, int32_t flag,
                              RPartInst* parent);

/* ---- Linking and relinking instance trees -------------------------------------------------- */

ResultCode RFileLink(RFile* file);
ResultCode RDeclContentsLink(RFile* file, RFile* defFile, void* container, RPartInst* parent, RPartInst* owner);
ResultCode RPartInstLink(RFile* file, RFile* defFile, RPartInst* inst, RFile* file2, RPartDef* def,
                         RPartInst* parent, RPartInst* owner, RPartInst* twin);
ResultCode RDeclContentsRelink(RFile* file, void* container, RPartInst* parent, RPartInst* owner);
ResultCode RPartInstRelink(RFile* file, RPartInst* inst, RFile* file2, RPartDef* def, RPartInst* parent,
                           RPartInst* owner, RPartInst* twin);
ResultCode RPartInstTwinInit(RPartInst* inst, RPartDef* def, RPartInst* parent, RPartInst* twin);
ResultCode RPartInstDocInit(RFile* file, RPartInst* inst, RPartDef* def, int32_t slot);

/* ---- Compressing before saving ---------------------------------------------------------------- */

ResultCode RFileCompress(RFile* file);
ResultCode RDeclCompress(void* obj);

#ifdef __cplusplus
}
#endif

#endif
