/* Shared records and codes of every Domvra3D library. */
#ifndef KVTYPES_H
#define KVTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes shared by all libraries; 0 is success. */
typedef int32_t ResultCode;
enum {
    RC_OK = 0,
    RC_FAIL = 1,              /* bad argument, failure or not found */
    RC_CANCELLED = 2,         /* cancelled by the user; never reported */
    RC_NOMEM = 3,
    RC_RENDER = 6,            /* making a rendering object failed */
    RC_STRING = 7,            /* building a string failed */
    RC_FOUND_BY_ID = 8,       /* found only by searching for the identifier; callers go on */
    RC_NOT_IMPLEMENTED = 10,  /* the behaviour is not built yet */
    RC_FILE = 100,            /* any other file failure */
    RC_FILE_NOT_FOUND = 101,
    RC_FILE_BAD_PATH = 102,
    RC_FILE_TOO_MANY_OPEN = 103,
    RC_FILE_ACCESS_DENIED = 104,
    RC_FILE_INVALID = 105,
    RC_FILE_REMOVE_DIR = 106,
    RC_FILE_HARDWARE = 107,
    RC_FILE_SEEK = 108,
    RC_FILE_SHARING = 109,
    RC_FILE_LOCK = 110,
    RC_FILE_EOF = 111,
    RC_FILE_DISK_FULL = 112,
    RC_FILE_SERVER_FULL = 113
};

/* Table lookups answer a slot, or one of these. */
enum { SLOT_NONE = -1, SLOT_BAD_TABLE = -2 };

/* Functions returning a Windows bitmap or icon handle answer this when they fail. */
#define KV_BAD_HANDLE ((intptr_t)-2)

/* Kinds of native files (bit values). */
typedef int32_t FileKind;
enum { FILEKIND_PROJECT = 1, FILEKIND_CATALOG = 2, FILEKIND_TEMPLATE = 4 };

/* Save As targets (bit values); the native kinds keep their FileKind values. */
typedef int32_t FileSaveTypeCode;
enum {
    SAVETYPE_PROJECT = 1,
    SAVETYPE_CATALOG = 2,
    SAVETYPE_TEMPLATE = 4,
    SAVETYPE_VRML1 = 64,
    SAVETYPE_VRML2 = 128,
    SAVETYPE_HTML = 256,
    SAVETYPE_JPEG = 512,
    SAVETYPE_BMP = 1024
};

/* First word of every runtime object; an instance's code is its definition's plus 2. */
typedef int32_t DeclTypeCode;
enum {
    DECL_IMPORT = 0x50,
    DECL_NODE_DEF = 0x60,
    DECL_NODE_INST = 0x62,
    DECL_EVENT_DEF = 0x70,
    DECL_EVENT_INST = 0x72,
    DECL_ACTION_DEF = 0x80,
    DECL_ACTION_INST = 0x82,
    DECL_PART_DEF = 0x90,
    DECL_PART_INST = 0x92,
    DECL_INST_INIT = 0x100
};

/* Second word of part definitions and instances. */
typedef int32_t PartKind;
enum {
    PART_PICTURE = 1,
    PART_MATERIAL = 2,
    PART_LIGHT = 3,
    PART_3D = 4,
    PART_2D = 5,
    PART_BACKGROUND = 6,
    PART_SOUND = 8,
    PART_CONTAINER = 13,
    PART_SCENE = 14,
    PART_DOCUMENT = 15,
    PART_VIEW = 16
};

/* State word of part definitions and instances. */
typedef int32_t RPartState;
enum {
    PARTSTATE_LIVE = 0,
    PARTSTATE_DELETED = 1,      /* kept for undo, purged at save */
    PARTSTATE_DEF_MISSING = 2,
    PARTSTATE_GONE = 3
};

/* Second word of every RFile: 0 clean, -1 modified, -100 new from a template and never
   saved; any negative value counts as modified. */
typedef int32_t RFileModifiedMark;
enum { FILEMARK_CLEAN = 0, FILEMARK_MODIFIED = -1, FILEMARK_NEW_FROM_TEMPLATE = -100 };

/* Built-in data of a node instance that names no definition. */
typedef int32_t BuiltinPrimitive;
enum {
    PRIM_INT32 = -101,
    PRIM_WORD32 = -102,
    PRIM_BYTE = -103,
    PRIM_FLOAT = -105,
    PRIM_NONE = -106
};

/* Three-word identifier of a file, definition or instance. */
typedef struct SummaryID {
    uint32_t w[3];
} SummaryID;

/* Display units. */
typedef int32_t EUnit;
enum {
    UNIT_MILLIMETERS = 0,
    UNIT_CENTIMETERS = 1,
    UNIT_DECIMETERS = 2,
    UNIT_METERS = 3,
    UNIT_KILOMETERS = 4,
    UNIT_INCHES = 5,
    UNIT_HALF_INCHES = 6,
    UNIT_QUARTER_INCHES = 7,
    UNIT_EIGHTH_INCHES = 8,
    UNIT_SIXTEENTH_INCHES = 9,
    UNIT_TENTH_INCHES = 10,
    UNIT_FEET = 11,
    UNIT_TENTH_FEET = 12,
    UNIT_YARDS = 13,
    UNIT_MILES = 14,
    UNIT_LIGHT_YEARS = 99      /* never converted */
};

/* Editing modes (initially 0x24). */
typedef uint32_t EditModeFlags;
enum {
    EDITMODE_ROTATE_HANDLES = 0x2,
    EDITMODE_SIZE_HANDLES = 0x4,
    EDITMODE_ALIGN_GRID = 0x8,
    EDITMODE_ALIGN_PART = 0x10,
    EDITMODE_SMART_ALIGN = 0x20,
    EDITMODE_GOTO = 0x40,
    EDITMODE_ALL_LOCKED = 0x80,
    EDITMODE_LOCK_MIXED = 0x100,
    EDITMODE_INITIAL = 0x24
};

/* Lock word of a 3D part. */
typedef uint32_t EPartLockFlags;
enum {
    LOCK_POS_X = 0x40,
    LOCK_POS_Y = 0x80,
    LOCK_POS_Z = 0x100,
    LOCK_ROT_X = 0x200,
    LOCK_ROT_Y = 0x400,
    LOCK_ROT_Z = 0x800,
    LOCK_SIZE_X = 0x1000,
    LOCK_SIZE_Y = 0x2000,
    LOCK_SIZE_Z = 0x4000,
    LOCK_POSITION = 0x1C0,
    LOCK_ORIENTATION = 0xE00,
    LOCK_SIZE = 0x7000,
    LOCK_ALL = 0x7FC0
};

/* One bit per popup of the view menu; menu events and SEMenuEnable use it with ESMenuItem. */
typedef uint32_t SMenuGroup;
enum {
    MENUGROUP_FILE = 1,
    MENUGROUP_EDIT = 2,
    MENUGROUP_VIEW = 4,
    MENUGROUP_INSERT = 8,
    MENUGROUP_TOOLS = 16,
    MENUGROUP_WINDOW = 32,
    MENUGROUP_HELP = 64
};

/* Private window messages between the program, the shell and the world window.
   SWM_COMMANDLINE is the identifier of the copy-data message carrying a command line.
   SWM_CAMERASTATELOAD and SWM_CAMERASTATESAVE go to the Camera Control dialog and share
   their numbers with SWM_GETACTIVEVIEW and SWM_CREATEVIEW, which go to the view client. */
#define KV_WM_USER 0x0400
enum {
    SWM_VIEWTIMER = KV_WM_USER + 100,
    SWM_GETACTIVEVIEW = KV_WM_USER + 101,
    SWM_CREATEVIEW = KV_WM_USER + 102,
    SWM_DESTROYVIEW = KV_WM_USER + 103,
    SWM_SETMENU = KV_WM_USER + 104,
    SWM_ACTIVATEVIEW = KV_WM_USER + 105,
    SWM_CREATEOBJVIEWER = KV_WM_USER + 106,
    SWM_COMMANDLINE = KV_WM_USER + 107,
    SWM_DOCKWORLD = KV_WM_USER + 108,
    SWM_PATHLISTTIMER = KV_WM_USER + 109,
    SWM_STARTUP = KV_WM_USER + 110,
    SWM_CAMERASTATELOAD = KV_WM_USER + 101,
    SWM_CAMERASTATESAVE = KV_WM_USER + 102,
    WWM_NOTEBOOKSHOWNODE = KV_WM_USER + 120,
    WWM_TABBARSETNODE = KV_WM_USER + 140,
    WWM_TABPAGESETNODE = KV_WM_USER + 160
};

/* A node of the world tree (a node of the utility library's tree). The parent and sibling
   links live in the library's hidden header in front of the record. */
struct LList;
struct RPartInst;
typedef struct WorldTreeNode {
    int32_t kind;               /* WorldNodeKind: -1 root, -2 catalog file, -3 category, 1..16 PartKind */
    char name[256];             /* typed string */
    uint32_t owner;             /* open-file index of the node's catalog */
    struct RPartInst* instance;
    struct LList* children;     /* never null */
    uint32_t keep;
    void* image;                /* icon or preview bitmap; -1 or -2 none */
    int32_t depth;
    int32_t rect[4];
    uint32_t flags;             /* WorldNodeFlag */
} WorldTreeNode;

typedef int32_t WorldNodeKind;
enum { WNODE_ROOT = -1, WNODE_FILE = -2, WNODE_CATEGORY = -3 };

typedef uint32_t WorldNodeFlag;
enum {
    WNODE_SELECTED = 1,
    WNODE_HIGHLIGHTED = 2,
    WNODE_EXPANDED = 4,
    WNODE_HAS_PREVIEW = 8,
    WNODE_DRAWN = 32,
    WNODE_LISTED = 64,
    WNODE_PREVIEW_MADE = 128
};

#ifdef __cplusplus
}
#endif

#endif
