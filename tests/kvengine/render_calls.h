// Renderer calls of the scene builders that the renderer offers no getter for, recorded on
// their way to the real renderer (see render.wrap) while a RenderCalls object lives.
#pragma once
#include <string>
#include <vector>
#include "render.h"

struct RenderCall {
    std::string name;
    const void* object;             // the material, light or camera; null for global settings
    std::vector<float> values;      // the arguments after the object, as floats
};

class RenderCalls {
public:
    RenderCalls();
    ~RenderCalls();
    RenderCalls(const RenderCalls&) = delete;
    RenderCalls& operator=(const RenderCalls&) = delete;

    // Every recorded call of that name (on that object when one is given), oldest first.
    std::vector<RenderCall> Of(const std::string& name, const void* object = nullptr) const;
    // The values of the last such call; empty when there was none.
    std::vector<float> Last(const std::string& name, const void* object = nullptr) const;
    void Clear();
};
