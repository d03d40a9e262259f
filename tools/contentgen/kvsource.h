// Sources of native data files (".kvsrc"): one file, the files it imports, and its
// declarations in slot order. Lines:
//   file kind=project|catalog|template id=W0:W1:W2 table=NAME name=TEXT [short= info= author=
//        copyright= url= flags= version= entrykinds=0]
//   import SOURCE                       another .kvsrc whose definitions this file uses
//   node TYPE|int LABEL id= name=       a node definition of a record type (definitions files)
//   def KIND LABEL id= name= [short= info= flags= model=SOURCE]
//   set FIELD VALUE...                  a field of the last node or definition
//   inst LABEL                          an instance of an earlier definition of this file
//   with FIELD VALUE...                 a field of the last instance's own record
//   frame LABEL [from=X,Y,Z]            in a 3D part: an instance of the view LABEL whose camera
//                                       sees the part's model whole from that direction
// KIND is picture, material, light, part, background, scene, document or view; FIELD a
// member of the engine's record of that kind (fields.h). Numbers may be hexadecimal (0x...).
#pragma once

#include <stdint.h>
#include <string>
#include <vector>
#include "kvtypes.h"
#include "source.h"

namespace cg {

struct KvSet {
    Statement where;
    std::string field;
    std::vector<std::string> values;
};

struct KvInst {
    Statement where;
    std::string label;          // of the definition it instantiates
    std::vector<KvSet> sets;
    bool frame = false;         // its camera is made to frame the part that holds it
    std::vector<double> from;   // framing: the direction towards the camera
};

struct KvDecl {
    Statement where;
    bool node = false;          // a node definition of record type nodeType (-1: one integer)
    int32_t nodeType = -1;
    PartKind kind = -1;         // part definitions
    std::string label;
    SummaryID id{};
    std::string name, shortName, info;
    uint32_t flags = 0;
    std::string model;          // 3D parts: the .model source, resolved to a path
    std::vector<KvSet> sets;
    std::vector<KvInst> contents;
};

struct KvFile {
    std::string path;
    FileKind kind = FILEKIND_PROJECT;
    SummaryID id{};
    std::string table;          // file-table entry 0: the file's name with extension
    std::string name, shortName, info, author, copyright, url;
    uint32_t flags = 0;
    uint32_t version = 0;
    bool zeroEntryKinds = false;    // file-table entries store kind 0
    std::vector<std::string> imports;   // paths of the imported sources
    std::vector<KvDecl> decls;
};

KvFile ReadKvSource(const std::string& path);

// The folder part of a path, with its separator ("" for none).
std::string FolderOf(const std::string& path);

} // namespace cg
