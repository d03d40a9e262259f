/* baselib.dll: typed strings, lists, slot tables, trees, identifiers, time and edit boxes. */
#ifndef BASELIB_H
#define BASELIB_H

#include <windows.h>
#include <stdarg.h>
#include <stdint.h>
#include "kvtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Typed strings ------------------------------------------------------------------
   [type character][text][terminator]: '1' 8-bit text (1-byte terminator), '2' UTF-16
   text, unaligned (2-byte terminator), '*' an empty work string that takes the type of the
   first text built into it. Builders return the possibly moved string, or 0 when it cannot
   be built; the old string then stays the caller's, unchanged. */
typedef char* UStr;

UStr    UStrNew(int32_t type);
int32_t UStrDel(UStr s);
int32_t UStrSize(UStr s);                      /* type character + text + terminator */
UStr    UStrBuild(UStr s, UStr src);           /* s becomes a copy of src; s may be 0 */
UStr    UStrBuildCpy(UStr s, int32_t type, const void* text);
UStr    UStrBuildCat(UStr s, int32_t type, const void* text);
UStr    UStrMake(void* buf, int32_t size, int32_t type, const void* text);
int32_t UStrCmp(UStr a, UStr b);               /* 0 when type and text are equal */
int32_t UStrCmpI(UStr a, UStr b);              /* 0 when the texts are equal ignoring case */
char*   TrimChar(char* text, int32_t c);       /* c removed at both ends, in place */

/* ---- Doubly linked lists --------------------------------------------------------------- */
typedef struct LListItem {
    struct LListItem* next;
    struct LListItem* prev;
    void* data;
} LListItem;

typedef struct LList {
    LListItem* head;
    int32_t count;
    LListItem* tail;
} LList;

typedef int32_t (*LListCompare)(void* data, va_list key);

LList*     LListNew(void);
int32_t    LListDel(LList* list);                         /* frees the items, not their data */
LListItem* LListItemAdd(LList* list, LListItem* before, void* data); /* before 0: at the tail */
void*      LListItemSub(LList* list, LListItem* item);    /* unlinks and frees; the data */
LListItem* LListItemFind(LList* list, LListItem* start, LListCompare cmp, ...);
LListItem* LListHead(LList* list);
LListItem* LListTail(LList* list);
LListItem* LListItemNext(LListItem* item);
LListItem* LListItemPrev(LListItem* item);

/* ---- Slot table kept in a list order ---------------------------------------------------
   The slot index is the public handle; removing an entry keeps every other slot's number. */
typedef struct LHTableSlot {
    void* data;
    int32_t state;      /* -1 empty, 0 used */
    int32_t prev;
    int32_t next;
} LHTableSlot;

typedef struct LHTable {
    LHTableSlot* slots;
    int32_t slotCount;
    int32_t itemCount;
    int32_t newArg1;    /* the initial slot count given to LHTableNew */
    int32_t head;
    int32_t tail;
    int32_t newArg2;    /* the growth given to LHTableNew (0 = doubling) */
} LHTable;

enum { LHT_ANY = -5, LHT_DELETED = -3 };

typedef int32_t (*LHTableFindCallback)(LHTable* table, int32_t slot, void* keyAddr);

LHTable* LHTableNew(int32_t slots, int32_t growth);
int32_t  LHTableDel(LHTable* table);                      /* frees the table, not the data */
/* Takes the lowest free slot (as LHTableNextFreeSlot says), growing the table when full.
   where -5 links the entry at the list tail; where >= 0 links it right after that slot.
   The slot, -1 when where names an unused slot, -2 for a bad table or no memory. */
int32_t  LHTableAdd(LHTable* table, int32_t where, void* data);
int32_t  LHTableNextFreeSlot(LHTable* table, int32_t* slot);
void*    LHTableSub(LHTable* table, int32_t slot);        /* (void*)-3 free slot; 0 bad index */
void*    LHTableSubPtr(LHTable* table, void* data);       /* 0 when absent */
void*    LHTableItemGet(LHTable* table, int32_t slot);    /* 0 for a free or bad slot */
int32_t  LHTableHead(LHTable* table);
int32_t  LHTableTail(LHTable* table);
int32_t  LHTableItemNext(LHTable* table, int32_t slot);
int32_t  LHTableItemPrev(LHTable* table, int32_t slot);
int32_t  LHTableNumItems(LHTable* table);
int32_t  LHTableOrderInList(LHTable* table, int32_t slot, int32_t* position);
int32_t  LHTableFindDataStartFromHead(LHTable* table, LHTableFindCallback cb, void* keyAddr);

/* ---- Plain slot table -------------------------------------------------------------------
   Word 0 holds the number of used slots. Free slots have state -1; an added slot starts at
   state 0 and its owner may count references in it. */
typedef struct HTableSlot {
    int32_t state;
    void* data;
} HTableSlot;

typedef struct HTable {
    int32_t usedCount;
    int32_t slotCount;
    int32_t spare[2];
    HTableSlot* slots;
} HTable;

HTable* HTableNew(int32_t slots);
int32_t HTableDel(HTable* table);                 /* frees the table, not the data */
int32_t HTableAdd(HTable* table, void* data);     /* lowest free slot, or -2 */
void*   HTableSub(HTable* table, int32_t slot);   /* the data; the slot becomes free */
void*   HTableItemGet(HTable* table, int32_t slot); /* 0 for a free slot or out of range */

/* ---- Trees of world nodes ------------------------------------------------------------- */
WorldTreeNode* TreeNodeNew(void);                 /* zeroed, with an empty child list */
int32_t        TreeNodeDel(WorldTreeNode* node);  /* detaches, frees with its subtree; 1 on failure */
int32_t        TreeChildAdd(WorldTreeNode* parent, WorldTreeNode* child); /* last child; 0 or 1 */
WorldTreeNode* TreeParentGet(WorldTreeNode* node);
WorldTreeNode* TreeChildFirstGet(WorldTreeNode* node);
WorldTreeNode* TreeSiblingNextGet(WorldTreeNode* node);
int32_t        TreeSetFlag(WorldTreeNode* node, uint32_t bits, int32_t on);
WorldTreeNode* TreeFindChildWithName(WorldTreeNode* node, UStr name);
WorldTreeNode* TreeFindWithName(WorldTreeNode* node, UStr name);

/* ---- Identifiers and time --------------------------------------------------------------- */
int32_t  IDNew(SummaryID* id, uint32_t user);
int32_t  IDCompare(const SummaryID* a, const SummaryID* b);  /* 1 when equal */
uint32_t IDUserGet(void);
int32_t  TimeGet(uint32_t* stamp);                /* seconds since 1970 UTC */
int32_t  GetDateTimeString(char* buf, int32_t size);

/* ---- Edit boxes of dialogs --------------------------------------------------------------
   Numbers are plain decimals, blanks around them and one trailing '%' allowed.
   EditBoxLimitValidate: 0 a number within [lo, hi] (written to out); 4 a blank box while
   blankOk is set (out untouched); 1 refused, after telling the user and putting the focus
   back in the box. EditBoxFloatValueGet: 0 with the value, 4 blank (unchanged), 1 not a
   number. EditBoxUStringGet: 0 with *inout rebuilt from the text (its type kept; 0 or '*'
   gives type '1'), 1 on failure with the old string kept. */
int32_t EditBoxLimitValidate(HWND dialog, int32_t id, double lo, double hi, float* out, int32_t blankOk);
int32_t EditBoxBlankValidate(HWND dialog, int32_t id, const char* message); /* nonzero: blank, told */
int32_t EditBoxFloatValueGet(HWND dialog, int32_t id, float* out);
int32_t EditBoxFloatValueShow(HWND dialog, int32_t id, float value);       /* written "%.5g" */
int32_t EditBoxUStringGet(HWND dialog, int32_t id, UStr* inout);

/* ---- Printing: font, page setup and print options --------------------------------------
   Kept in "Domvra3D.ini" in the Windows folder: section ReportFont (PointSize, FaceName) and
   PageSetup (Left, Top, Right, Bottom, whole inches). */
typedef struct FontInfo {
    int32_t pointSize;
    char    faceName[32];
} FontInfo;

typedef struct PageSetupInfo {
    int32_t left, top, right, bottom;
} PageSetupInfo;

typedef struct PrintOptions {
    int32_t target;                 /* 0 a view, 1 the parts report */
    int32_t titles;                 /* 1: scene and view names above the picture */
    int32_t resolution;             /* 1: a camera of its own at 1280 x 960 */
    int32_t sizePercent;            /* of the printable width or height */
    int32_t hPlace;                 /* 0 centred, 4 right, else left */
    int32_t vPlace;                 /* 0 centred, 2 bottom, else top */
} PrintOptions;

int32_t       FontInfoRead(FontInfo* info);         /* 10 pt "Arial" when none is stored */
HFONT         FontCreate(HDC dc, const FontInfo* info);   /* sized for the DC; 0 on failure */
int32_t       PageSetupInfoRead(PageSetupInfo* info);     /* 1 inch each when none is stored */
PrintOptions* PrintOptionsNew(void);                /* {0, 1, 0, 100, 0, 0}, or 0 */
int32_t       PrintOptionsDel(PrintOptions* options);
int32_t       FontInfoWrite(const FontInfo* info);
int32_t       PageSetupInfoWrite(const PageSetupInfo* info);

/* The common dialogs on the stored settings: 0 chosen, 2 cancelled, 1 failure. The font
   dialog writes the chosen face into font and the size into pointSize; the page setup edits
   margins in thousandths of an inch; the print dialog returns the printer's device context in
   print (freed with DCDelete). For a view (target 0) the library's Print Options dialog follows
   and sets the other words of options; cancelled there, no context is returned. */
int32_t TFontDlgEdit(HWND owner, LOGFONTA* font, int32_t* pointSize);
int32_t PageSetUpDlgEdit(HWND owner, PageSetupInfo* info);
int32_t PrintDlgEdit(HWND owner, PRINTDLGA* print, PrintOptions* options);
int32_t DCDelete(HDC dc);
/* A window centred over its owner, or over the work area without a visible owner. */
int32_t CenterWindow(HWND window, HWND owner);
/* The system's colour dialog, fully open, on *colour: 1 chosen (written), 0 cancelled or failed
   (untouched). Custom colours are kept for the process. */
int32_t ColorDlgEdit(HWND owner, COLORREF* colour);
/* The system's open dialog for a BMP or JPEG file, starting on *path: 0 chosen (*path rebuilt
   as type '1'), 2 cancelled, 1 failure (*path untouched on 2 and 1). */
int32_t ImageBrowser(HWND owner, UStr* path);

#ifdef __cplusplus
}
#endif

#endif
