// The entry of Domvra3D.exe. Everything else of the program is in the frame's objects, which
// the program's tests link.
#include "app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR argumentText, int show)
{
    return ProgramMain(instance, argumentText, show);
}
