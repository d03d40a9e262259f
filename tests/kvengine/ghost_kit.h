// Drag ghosts of the parts and lights of an opened fixture project, made as a drag makes them
// (duplicated clump and light, turned box, snap faces, handles, a working copy of the record),
// in a drag list of the test's own that the drag transforms walk.
#pragma once
#include <array>
#include "fixturefiles.h"

using Matrix16 = std::array<float, 16>;

Matrix16 World(RClump* clump);
void     ExpectNear(const Matrix16& a, const Matrix16& b, float tolerance);

class GhostDrag : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A ghost of the instance appended at the tail, which makes it the lead.
    EdDragItem* Add(RPartInst* inst);
    // Every ghost destroyed and the list gone.
    void Clear();
    // The n-th live child of the kind in the project's scene.
    RPartInst* Child(PartKind kind, int n) const;

    static EPropPart* Part(EdDragItem* g) { return static_cast<EPropPart*>(g->record); }
    // The world matrix that the engine's builder gives the ghost's part from its working record.
    static Matrix16 Rebuilt(EdDragItem* g);

    RFile* file = nullptr;
    EViewRef ref{};
    LList* list = nullptr;
};
