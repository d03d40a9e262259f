/*
 * Drives a GUI program from outside its process: it looks up windows, sends mouse and keyboard
 * input and judges the result by comparing screen captures. StartIdle comes first and yields the
 * frame that the view, tree and toolbar lookups take; CloseProgram ends the run. Waits poll a
 * condition, and a step without a usable result leaves through Fail, which throws, while plain
 * queries answer false, null or -1. The picture functions keep no state: they compare a picture
 * with a background or an earlier picture of the same area, so captures must come from an unmoved
 * window.
 */
#include "program.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <map>

int64_t EpochMs()
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    int64_t t = static_cast<int64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    // FILETIME counts 100 ns units from 1601. The subtraction moves zero to 1970 and the division
    // leaves milliseconds: 116444736010000000 becomes 1000.
    return (t - 116444736000000000LL) / 10000;
}

std::string IniPath()
{
    char dir[MAX_PATH] = "";
    GetWindowsDirectoryA(dir, sizeof dir);
    return std::string(dir) + "\\Domvra3D.ini";
}

bool Exists(const std::string& path)
{
    // Folders have attributes too, so a folder's path also counts as existing.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HWND MessageBoxOf(DWORD process)
{
    for (HWND w : TopWindows(process))
        if (ClassOf(w) == "#32770" && GetDlgItem(w, 0x440) && GetDlgItem(w, 0xFFFF) && TextOf(w) != kStartupCaption &&
            !ChildFind(w, "Edit") && !ChildFind(w, "msctls_progress32"))
            return w;
    return nullptr;
}

std::vector<HWND> Views(HWND frame)
{
    std::vector<HWND> views;
    // The callback captures nothing, as a plain function pointer is needed, so the vector travels
    // through the LPARAM. Returning TRUE keeps the walk going past the first view.
    EnumChildWindows(
        frame,
        [](HWND w, LPARAM data) -> BOOL {
            if (ClassOf(w) == kViewClass && IsWindowVisible(w))
                reinterpret_cast<std::vector<HWND>*>(data)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&views));
    return views;
}

HWND ActiveViewOf(HWND frame)
{
    std::vector<HWND> views = Views(frame);
    // Views lists visible windows only, so a frame whose views are all hidden fails here as well.
    if (views.empty())
        Fail("no view window");
    return views.front();
}

bool ToolbarButtonIs(HWND frame, UINT message, int button)
{
    HWND bar = ChildFind(frame, "ToolbarWindow32");
    DWORD_PTR on = 0;
    // False can mean three things: no toolbar, no answer within 2 s, or a state of zero. A caller
    // that needs to tell them apart must look for the toolbar itself.
    return bar && SendMessageTimeoutA(bar, message, button, 0, SMTO_ABORTIFHUNG, 2000, &on) && on;
}

RECT Viewport(HWND view)
{
    return ClientScreenRect(view);
}

bool Answers(HWND w, DWORD ms)
{
    DWORD_PTR result = 0;
    // WM_NULL asks for no work, so a reply shows just that the thread is processing messages
    // again. A timeout makes the call return zero.
    return SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, ms, &result) != 0;
}

// Each capture is compared with the last one that differed, not with the first picture. With since
// 1000, quiet 300 and one change seen at 1200, the wait can end from 1500 on and returns 1200. If
// nothing changes at all, it returns since.
int64_t SettledAt(HWND w, const RECT& screen, Picture before, int64_t since, DWORD quiet, DWORD ms)
{
    int64_t last = since;
    DWORD begin = GetTickCount();
    // The unsigned difference stays right when the tick count wraps round to zero.
    while (GetTickCount() - begin < ms) {
        Picture now = Capture(screen);
        int64_t at = EpochMs();
        if (DifferentPixels(before, now, 0) > 0) {
            before = std::move(now);
            last = at;
        } else if (at - last >= quiet && Answers(w, ms)) {
            // Waiting for the thread's answer may have let it paint once more, so a fresh capture
            // must still match. If it does not, the loop goes on and picks up the change.
            if (DifferentPixels(before, Capture(screen), 0) == 0)
                return last;
        }
        Sleep(25);
    }
    return -1;
}

// ---- The world window ----------------------------------------------------------------------

int TreeRowHeight(HWND tree)
{
    HDC dc = GetDC(tree);
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch, 8 points give MulDiv(8, 96, 72) = 11, so -11 is passed.
    HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS,
                             "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(tree, dc);
    // A text height of 12 without external leading gives 14, which is raised to 16; a height of 17
    // gives 19.
    return std::max<int>(tm.tmHeight + tm.tmExternalLeading + 2, 16);
}

// The row height is measured once here and kept in the Tree, whose Box and Text turn rows into
// screen points. With a height of 16, Text(3, 3) is 67 pixels right and 56 down in the tree's
// client area.
Tree TreeOf(HWND frame)
{
    HWND world = ChildFind(frame, kWorldClass);
    Tree t;
    t.window = world ? GetDlgItem(world, kTreeId) : nullptr;
    if (!t.window)
        Fail("no world window with its tree");
    t.rowHeight = TreeRowHeight(t.window);
    return t;
}

int64_t CatalogSceneShow(Program& program, HWND frame)
{
    Tree tree = TreeOf(frame);
    HWND page = GetDlgItem(GetParent(tree.window), kTabPageId);
    Foreground(frame);
    // Opening runs from the top down, since the deeper rows have their places only once their
    // parent is open. Box(1, 1) lies at x = 21 - 10 = 11.
    POINT p = tree.Box(1, 1);
    Click(p.x, p.y);
    Idle(program.pi.hProcess);
    p = tree.Box(2, 2);
    Click(p.x, p.y);
    Idle(program.pi.hProcess);
    // Taken after the rows are open and before the scene is clicked, so that a later difference
    // comes from that click.
    Picture before = Capture(ClientScreenRect(page));
    p = tree.Text(3, 3);
    // The clock starts before the click, so the pauses inside Click, at least 90 ms together, are
    // part of the result.
    int64_t start = EpochMs();
    Click(p.x, p.y);
    Idle(program.pi.hProcess, 20000);
    // Without this wait, a page that is slow to start painting could pass for settled in
    // SettledAt, and the time would come out as 0.
    if (!WaitFor([&] { return DifferentPixels(before, Capture(ClientScreenRect(page)), 0) > 0; }, 10000))
        Fail("the tab page shows nothing after the scene was clicked");
    // Previews may come one after the other: the page is done when it stops changing.
    int64_t done = SettledAt(frame, ClientScreenRect(page), before, start, 300, 20000);
    if (done < 0)
        Fail("the tab page keeps changing");
    return done - start;
}

// Compares the three low bytes one by one and ignores the top byte. The tolerance is inclusive:
// 100 and 103 are near at 3, 100 and 104 are not.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int s = 0; s <= 16; s += 8)
        if (abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) > tolerance)
            return false;
    return true;
}

// Works in three passes: choose a colour unless one is given, average the positions of the
// matching pixels, then look for a solid spot near that centre. Without any match, count stays 0
// and on stays (-1, -1), so callers must check count first.
Blob PartOf(const Picture& p, const Picture& background, const uint32_t* colour)
{
    Blob b;
    if (p.width != background.width || p.height != background.height)
        Fail("pictures of %dx%d and %dx%d compared", p.width, p.height, background.width, background.height);
    if (colour) {
        b.colour = *colour;
    } else {
        std::map<uint32_t, std::pair<int, uint64_t[3]>> buckets;
        for (size_t i = 0; i < p.px.size(); ++i)
            if (!Near(p.px[i], background.px[i], 3)) {
                // The shift drops three bits per channel and the mask removes those that slid in
                // from the channel above. Values 8 to 15 of a channel thus share step 1.
                auto& k = buckets[(p.px[i] >> 3) & 0x1F1F1F];
                ++k.first;
                for (int c = 0; c < 3; ++c)
                    k.second[c] += (p.px[i] >> (8 * c)) & 255;
            }
        int best = 0;
        for (const auto& [key, k] : buckets)
            if (k.first > best) {
                best = k.first;
                b.colour = 0;
                // The colour is the mean of the bucket's real pixels, not the bucket's corner,
                // which keeps the tolerance of 8 centred on the part.
                for (int c = 0; c < 3; ++c)
                    b.colour |= static_cast<uint32_t>(k.second[c] / k.first) << (8 * c);
            }
        if (!best)
            return b;
    }
    auto part = [&](int x, int y) {
        // A pixel must also differ from the background, else parts of the room in a similar colour
        // would count.
        return x >= 0 && y >= 0 && x < p.width && y < p.height && Near(p.At(x, y), b.colour, 8) &&
               !Near(p.At(x, y), background.At(x, y), 3);
    };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (part(x, y)) {
                ++b.count;
                b.x += x;
                b.y += y;
            }
    if (!b.count)
        return b;
    b.x /= b.count;
    b.y /= b.count;
    // Nearest to the centre with the part all around it.
    double best = 1e18;
    // The margin of 3 keeps the 7 x 7 square tested below inside the picture.
    for (int y = 3; y < p.height - 3; ++y)
        for (int x = 3; x < p.width - 3; ++x) {
            double d = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y);
            if (d >= best || !part(x, y))
                continue;
            // The centre of a bent or hollow part can lie off the part, hence the search for a
            // solid square. A part too thin for one leaves on at (-1, -1) although count is above
            // 0.
            bool inside = true;
            for (int dy = -3; inside && dy <= 3; ++dy)
                for (int dx = -3; inside && dx <= 3; ++dx)
                    inside = part(x + dx, y + dy);
            if (inside) {
                best = d;
                b.on = {x, y};
            }
        }
    return b;
}

// Tries 61 x 161 shifts on the sampled pixels and keeps the one with the most hits. The background
// must cover both pictures, as it is read at the coordinates of each.
Shift ChangedShift(const Picture& from, const Picture& to, const Picture& background)
{
    std::vector<POINT> sample;
    for (int y = 0; y < from.height; y += 3)
        for (int x = 0; x < from.width; x += 3)
            if (!Near(from.At(x, y), background.At(x, y), 3))
                sample.push_back({x, y});
    Shift best;
    // Starting below zero lets the first shift be taken even with no hits. An empty sample
    // therefore gives (-160, -60) with overlap 0, so the overlap has to be looked at before the
    // shift is used.
    int most = -1;
    for (int dy = -60; dy <= 60; dy += 2)
        for (int dx = -160; dx <= 160; dx += 2) {
            int n = 0;
            for (const POINT& q : sample) {
                int x = q.x + dx, y = q.y + dy;
                // A hit must land inside the picture, on a changed pixel, and on nearly the same
                // colour it came from. With 90 hits among 120 samples the overlap is 0.75.
                n += x >= 0 && y >= 0 && x < to.width && y < to.height &&
                     !Near(to.At(x, y), background.At(x, y), 3) && Near(to.At(x, y), from.At(q.x, q.y), 8);
            }
            if (n > most) {
                most = n;
                best = {dx, dy, sample.empty() ? 0.0 : static_cast<double>(n) / sample.size()};
            }
        }
    return best;
}

Picture PartOnly(const Picture& p, const Picture& background, uint32_t colour)
{
    // Starting from the background makes handles and box vanish, as pixels of other colours are
    // not copied over.
    Picture only = background;
    for (size_t i = 0; i < p.px.size() && i < only.px.size(); ++i)
        if (Near(p.px[i], colour, 8))
            only.px[i] = p.px[i];
    return only;
}

POINT ScreenOf(HWND view, POINT inView)
{
    RECT v = Viewport(view);
    return {v.left + inView.x, v.top + inView.y};
}

POINT FirstItem(HWND page)
{
    // Half the cell of 72 gives 36 across; the band's start at 8 plus half of 64 gives 40 down.
    POINT p = {36, 40};
    ClientToScreen(page, &p);
    return p;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // Case is ignored here too. The size test comes first, so the pointer cannot start before the
    // text; an empty end matches any text.
    return text.size() >= end.size() && _stricmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

bool Contains(const std::string& text, const std::string& part)
{
    std::string a = text, b = part;
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    return a.find(b) != std::string::npos;
}

// Scans row by row and floods outwards from each changed pixel without a label, so regions come in
// the order of their first pixel. Both pictures must have the same size.
std::vector<Region> ChangedRegions(const Picture& a, const Picture& b)
{
    std::vector<int> label(a.px.size(), -1);
    std::vector<Region> regions;
    auto changed = [&](int x, int y) { return !Near(a.At(x, y), b.At(x, y), 3); };
    for (int y0 = 0; y0 < a.height; ++y0)
        for (int x0 = 0; x0 < a.width; ++x0) {
            if (label[static_cast<size_t>(y0) * a.width + x0] >= 0 || !changed(x0, y0))
                continue;
            Region g;
            // An explicit stack instead of recursion, so a region as large as the screen does not
            // exhaust the call stack.
            std::vector<POINT> todo = {{x0, y0}}, all;
            label[static_cast<size_t>(y0) * a.width + x0] = static_cast<int>(regions.size());
            while (!todo.empty()) {
                POINT q = todo.back();
                todo.pop_back();
                all.push_back(q);
                const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& s : d) {
                    int x = q.x + s[0], y = q.y + s[1];
                    if (x < 0 || y < 0 || x >= a.width || y >= a.height)
                        continue;
                    int& l = label[static_cast<size_t>(y) * a.width + x];
                    if (l < 0 && changed(x, y)) {
                        // Labelled when pushed, not when popped; otherwise several neighbours
                        // could push the same pixel and count it more than once.
                        l = static_cast<int>(regions.size());
                        todo.push_back({x, y});
                    }
                }
            }
            for (const POINT& q : all) {
                g.x += q.x;
                g.y += q.y;
            }
            g.count = static_cast<int>(all.size());
            g.x /= g.count;
            g.y /= g.count;
            double best = 1e18;
            // The mean can fall on an unchanged pixel, in the middle of a ring for instance, so
            // the nearest pixel of the region itself is kept.
            for (const POINT& q : all) {
                double dd = (q.x - g.x) * (q.x - g.x) + (q.y - g.y) * (q.y - g.y);
                if (dd < best) {
                    best = dd;
                    g.at = q;
                }
            }
            regions.push_back(g);
        }
    return regions;
}

// Clicks at the screen position without raising the dialog, so it must already be uncovered;
// ClickItem brings it to the front first.
void ButtonClick(HWND dialog, int id)
{
    HWND b = GetDlgItem(dialog, id);
    if (!b)
        Fail("the dialog \"%s\" has no button %d", TextOf(dialog).c_str(), id);
    RECT br = ScreenRect(b);
    Click((br.left + br.right) / 2, (br.top + br.bottom) / 2);
}

void ClickItem(HWND dialog, int id)
{
    HWND b = GetDlgItem(dialog, id);
    if (!b)
        Fail("\"%s\" has no item %d", TextOf(dialog).c_str(), id);
    Foreground(dialog);
    RECT br = ScreenRect(b);
    Click((br.left + br.right) / 2, (br.top + br.bottom) / 2);
}

HWND StartIdle(Program& program, const std::string& bin, const std::string& arguments, DWORD ms)
{
    if (!program.Start(bin + "\\Domvra3D.exe", arguments, bin))
        Fail("cannot start the program (error %lu)", GetLastError());
    HWND frame = nullptr;
    // TopFind goes by class across all processes, so no other instance may have its frame open.
    // The condition stores the frame as it tests it.
    if (!WaitFor([&] { return (frame = TopFind(kFrameClass)) != nullptr; }, ms))
        Fail("no frame");
    Idle(program.pi.hProcess, ms);
    return frame;
}

void CloseProgram(Program& program, HWND frame)
{
    // Posted rather than sent, so this call does not block while the program handles the close.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    if (program.Wait(20000) < 0) {
        // Ended before Fail throws, so that the process does not outlive the failed step.
        TerminateProcess(program.pi.hProcess, 99);
        Fail("the program did not end within 20 s");
    }
}

std::vector<HWND> ViewsPainted(HANDLE process, HWND frame, size_t at_least, DWORD ms)
{
    std::vector<HWND> views;
    bool ok = WaitFor(
        [&] {
            // The list is read anew on each try, because views may open or close while waiting.
            views = Views(frame);
            if (views.size() < at_least)
                return false;
            Idle(process, 1000);
            for (HWND v : views) {
                Picture p = Capture(Viewport(v));
                // A view off the screen gives a picture without pixels, which fails here like one
                // still too small.
                if (p.width < 16 || p.height < 16 || p.SingleColour())
                    return false;
            }
            return true;
        },
        ms);
    if (!ok)
        Fail("the views are not painted (%zu of at least %zu)", views.size(), at_least);
    return views;
}

void SplashGone(Program& program, HWND frame)
{
    // One visible top window left is taken to be the frame. Running out of time does not throw:
    // the call goes on after 8 s.
    WaitFor([&] { return TopWindows(program.pi.dwProcessId).size() == 1; }, 8000);
    Answers(frame, 20000);
}

HWND DialogAfter(Program& program, const std::function<void()>& action, const char* what, DWORD ms)
{
    // Remembered before the action, so a dialog that was already open is not taken for the new
    // one. The action itself must return while the dialog is open.
    std::vector<HWND> before = TopWindows(program.pi.dwProcessId);
    action();
    HWND dialog = nullptr;
    auto opened = [&] {
        for (HWND w : TopWindows(program.pi.dwProcessId))
            if (ClassOf(w) == "#32770" && std::find(before.begin(), before.end(), w) == before.end())
                return (dialog = w) != nullptr;
        return false;
    };
    if (!WaitFor(opened, ms))
        Fail("no %s dialog within %lu s", what, ms / 1000);
    Foreground(dialog);
    Idle(program.pi.hProcess);
    return dialog;
}

void FileDialogAnswer(Program& program, HWND dialog, const std::string& name, DWORD ms)
{
    // Home, then End with Shift held, selects the whole offered name, so the typed text replaces
    // it. The keys go to whatever has the focus, so the dialog must be in front with its name
    // field active.
    Keys({VK_HOME});
    KeyDown(VK_SHIFT);
    Keys({VK_END});
    KeyUp(VK_SHIFT);
    TypeText(name);
    Keys({VK_RETURN});
    if (!WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, ms))
        Fail("the file dialog is still there after %lu s", ms / 1000);
    Idle(program.pi.hProcess);
}
