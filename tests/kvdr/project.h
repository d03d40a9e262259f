// Builders and fixtures shared by the tests of compiling, linking, render data and compressing.
#pragma once
#include <vector>
#include "fakes.h"

// An immediate 32-bit integer initialiser on a path; the path array is the runtime's own.
RInstInit* TestIntInit(std::vector<uint16_t> steps, int32_t value = 0);

// A small project as the runtime's later steps see it, declared and compiled:
//   slot 0  record  node definition of two 32-bit integers (8 bytes)
//   slot 1  chair   3D part: record
//   slot 2  lamp    light: record
//   slot 3  scene   scene: record, chair at 8, lamp at 16 (24 bytes)
//   slot 4  doc     document: record, scene at 8 (32 bytes)
struct TestProject {
    RFile* file = nullptr;
    RPartDef* chair = nullptr;
    RPartDef* lamp = nullptr;
    RPartDef* scene = nullptr;
    RPartDef* doc = nullptr;
    RPartInst* chairIn = nullptr;   // in the scene
    RPartInst* lampIn = nullptr;    // in the scene
    RPartInst* sceneIn = nullptr;   // in the document
};

// Made, opened, declared and compiled; definition identifiers are (a, b + 1000, slot).
TestProject TestProjectMake(const char* fileName, SummaryID id, FileKind kind = FILEKIND_PROJECT);

// The last document instance of the file's declaration table (null when none).
RPartInst* TestDocInst(RFile* file);
// The object in a contents slot, as a part instance.
RPartInst* TestChild(void* parent, int32_t slot);
int32_t TestChildCount(void* parent);

// With the renderer open. Tear-down closes every open file; each must close cleanly, give
// back all the runtime made and leave no render object alive.
class RuntimeTree : public RuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Closes every open file; the first failure.
    ResultCode CloseAll();
};
