// What the runtime's source files share: typed access to the common fields of the objects,
// whatever their kind, and small helpers.
#pragma once
#include <stdint.h>
#include "kvdr.h"

enum { TOOLBAR_SAVE = 0x4 };    // SToolbarButtonBit of the Save button

inline DeclTypeCode RDeclCode(const void* obj)
{
    return obj ? *static_cast<const DeclTypeCode*>(obj) : 0;
}

// The first failure of a sequence of steps that all run.
inline ResultCode RFirst(ResultCode sofar, ResultCode r)
{
    return sofar ? sofar : r;
}

// What a slot-table take-out gave: an object, not nothing or the freed-slot marker.
inline bool RIsObject(const void* obj)
{
    return obj && obj != reinterpret_cast<const void*>(static_cast<intptr_t>(LHT_DELETED));
}

inline bool RIsDefCode(DeclTypeCode c)
{
    return c == DECL_NODE_DEF || c == DECL_EVENT_DEF || c == DECL_ACTION_DEF || c == DECL_PART_DEF;
}

inline bool RIsInstCode(DeclTypeCode c)
{
    return c == DECL_NODE_INST || c == DECL_EVENT_INST || c == DECL_ACTION_INST || c == DECL_PART_INST;
}

// Where an object keeps its contents table, owning file and state; null for objects
// without them (import markers, initialisers, unknown codes).
LHTable**   RDeclContentsRef(void* obj);
RFile**     RDeclFileRef(void* obj);
RPartState* RDeclStateRef(void* obj);

// The identifier of a definition's summary; null for instances and objects without one.
const SummaryID* RDeclID(const void* obj);

// The data location of a contained node, event, action or part instance; false for others.
bool RDeclDataLoc(const void* obj, int64_t* loc);

// The contents slot of an object (null for a free slot or an object without contents).
void* RDeclContentsItem(void* obj, int32_t slot);

// Takes an object out of decl's contents by slot or by pointer; null when it is not there.
void* RDeclContentsSub(void* decl, int32_t index);
void* RDeclContentsSubPtr(void* decl, void* obj);

// Adds obj at the tail of decl's contents (made with (8, 0) when missing): the slot, or -2.
int32_t RDeclContentsAdd(void* decl, void* obj);

// Summary words: of definitions (RSummary) and of instances (RSummaryBasic); null for
// objects of the other group.
RSummary**      RDefSummaryRef(void* obj);
RSummaryBasic** RInstSummaryRef(void* obj);

// The reference of a node or part instance (false for other objects), its cached
// definition and its parent.
bool  RInstRefRead(const void* inst, int32_t* defIndex, int32_t* fileTabIndex);
bool  RInstRefWrite(void* inst, int32_t defIndex, int32_t fileTabIndex);
void* RInstDefCached(const void* inst);
void  RInstDefCache(void* inst, void* def);
void* RInstParent(const void* inst);

// The typed string at index of the file's first string table; null for no string (an index
// outside the table counts as none).
UStr RFileStringGet(RFile* file, int32_t index);
RStringTable* RFileFirstStringTable(RFile* file);

// The open file in slot index of the engine's open-file table, or null.
RFile* ROpenFileGet(int32_t index);

// Stores an open-file index in a referring file-table entry; every such store counts one
// reference of the referenced file.
void RFileTabItemOpenSet(RFileTabItem* entry, RFile* referenced, int32_t index);

// The 8-bit text of a typed string into buf (cut to size), "" for none.
void RTextOf(UStr s, char* buf, size_t size);

// A text of the runtime's string table into buf (cut to size), "" when there is none.
void RModuleText(UINT id, char* buf, int size);

// Shows the shell's progress bar with a text of the string table and a file's name.
void RProgressBarShow(UINT textId, UStr fileName);

// A part definition or instance that counts: neither deleted nor gone.
inline bool RPartStateLive(RPartState s)
{
    return s != PARTSTATE_DELETED && s != PARTSTATE_GONE;
}

// The data size and flat block words of a node, event, action or part definition; false for
// other objects.
bool RDefBlockRef(void* def, int32_t** size, uint8_t*** data);

// The part definition of a part instance as file resolves it: 0 (also when it was found only
// by searching), 1 when what it names is no part definition, else the lookup's failure.
ResultCode RPartDefResolve(RFile* file, void* inst, RFile** defFile, RPartDef** def);

// Appends def's flat block to owner's.
ResultCode RDeclDataAppend(void* owner, void* def);

// A document instance's own copy of its definition's block. The runtime remembers the size of
// each block it made, so that values written into the instance tree stay inside it.
uint8_t*   RDocBlockMake(const uint8_t* bytes, int32_t size);   // null when memory runs out
ResultCode RDocBlockResize(uint8_t** block, int32_t size);      // 3 leaves the old block
void       RDocBlockFree(void* block);
int32_t    RDocBlockSize(const void* block);                    // -1 for a block not made here

// The document instance above an instance-tree part (or the part itself); null for none.
RPartInst* RDocumentOf(RPartInst* p);

// Applies an initialiser to the data of an instance-tree part (a twin or a document
// instance), inside its document's block.
ResultCode RTreeDataApply(RPartInst* holder, RInstInit* init);

// The property record of an instance-tree part, size bytes inside its document's block;
// null when it has none or it does not fit.
const uint8_t* RTreeRecord(RPartInst* p, int32_t size);

// Deletes a twin that is not in any table, with the twins below it; the definition-side
// instances that point at them point at nothing afterwards.
void RTwinTreeDel(RPartInst* twin);
