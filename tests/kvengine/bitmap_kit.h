// The pixels of a bitmap that the engine rendered (a preview, a drag image), read back.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <vector>

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;      // top-down 0x00RRGGBB
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// Empty for a handle that is not a bitmap.
Pixels Read(HBITMAP bitmap);

// What a window (a dialog's control) shows now, read from its DC; empty when it has no area.
Pixels WindowPixels(HWND window);

// The item's catalog preview (EPreviewNew), read back and deleted; empty when none is made.
struct RPartInst;
Pixels PreviewPixels(RPartInst* item);

// The system's window colour as 0x00RRGGBB: the background of previews.
uint32_t WindowColour();
