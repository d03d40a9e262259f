// Plans for the wizard's tests: a run's state and level in the wizard's run record, walls and
// openings made through the model's own operations.
#pragma once
#include <gtest/gtest.h>
#include <vector>
#include "floorplan.h"

// A run's plan in gRun: a state of the units with one level at the plan type's defaults.
struct PlanKit {
    void PlanMake(int32_t units, int32_t planType = 1)
    {
        PlanFree();
        gRun.state = FloorPlanStateNew();
        gRun.level = FloorPlanLevelNew();
        ASSERT_TRUE(gRun.state && gRun.level);
        ASSERT_EQ(FloorPlanLevelAddToState(gRun.state, gRun.level), RC_OK);
        gRun.state->units = units;
        gRun.state->planType = planType;
        FloorPlanLevelDefaults(gRun.level, planType, units);
        gRun.level->wallMaterial = SummaryID{{0, planwiz::kCatalogWord, 0x50}};
        gRun.level->floorMaterial = SummaryID{{0, planwiz::kCatalogWord, 0x10}};
        gRun.level->ceilingMaterial = SummaryID{{0, planwiz::kCatalogWord, 0x50}};
    }

    void PlanFree()
    {
        if (gRun.state)
            FloorPlanStateDel(gRun.state);
        gRun.state = nullptr;
        gRun.level = nullptr;
        gRun.name[0] = '\0';
    }

    // A wall of the level's thickness and material along the line.
    FloorPlanWall* Wall(float x0, float y0, float x1, float y1)
    {
        FloorPlanWall* w = FloorPlanWallNew();
        w->thickness = gRun.level->wallThickness;
        w->material = gRun.level->wallMaterial;
        FloorPlanLineSet(&w->line, x0, y0, x1, y1);
        FloorPlanLineUpdate(&w->line);
        FloorPlanWallAddToLevel(gRun.level, w);
        return w;
    }

    // A door (kind 0) or window (1) from offset a to b along the wall, with the editor's heights.
    FloorPlanOpening* Opening(FloorPlanWall* w, int32_t kind, float a, float b)
    {
        FloorPlanOpening* o = FloorPlanOpeningNew();
        o->kind = kind;
        const FloorPlanLine& l = w->line;
        FloorPlanLineSet(&o->line, l.x0 + l.cos * a, l.y0 + l.sin * a, l.x0 + l.cos * b, l.y0 + l.sin * b);
        o->height = kind == OPENING_DOOR ? 20.0f / 3.0f : 4.5f;
        o->sillHeight = kind == OPENING_DOOR ? 0 : 20.0f / 3.0f - 4.5f;
        FloorPlanOpeningAddToWall(w, o);
        FloorPlanOpeningMeasure(w, o);
        FloorPlanOpeningPlace(w, o, PLACE_FROM_START);
        return o;
    }

    // The level's rectangle of the kept shape table's first variant, width by depth.
    void Rectangle(float width, float depth)
    {
        FloorPlanLayOut(gRun.level, planwiz::kShapes[0].variant[0], width, depth);
    }

    std::vector<FloorPlanWall*> Walls() const
    {
        std::vector<FloorPlanWall*> out;
        FloorPlanEach<FloorPlanWall>(gRun.level->walls, [&](FloorPlanWall* w) { out.push_back(w); });
        return out;
    }

    static std::vector<FloorPlanOpening*> Openings(FloorPlanWall* w)
    {
        std::vector<FloorPlanOpening*> out;
        FloorPlanEach<FloorPlanOpening>(w->openings, [&](FloorPlanOpening* o) { out.push_back(o); });
        return out;
    }
};

class PlanTest : public ::testing::Test, public PlanKit {
protected:
    void SetUp() override { PlanMake(0); }
    void TearDown() override { PlanFree(); }
};
