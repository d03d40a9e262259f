// The scene of a view as an HTML page: title, heading and text, then the view's picture
// ("base.jpg") or the world ("base.wrl") beside the page. The markup is XHTML-compatible and
// UTF-8, with the user's texts and the file names escaped.
#include <string.h>
#include <windows.h>
#include "exporttext.h"
#include "imgcodec.h"

using namespace kvdrv;

namespace {

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += ch; break;
        }
    }
    return out;
}

// A file name as a relative URL: every byte but a letter, a digit and "-._~" percent-encoded,
// so that '#', '?', '%', blanks and non-ASCII (UTF-8) bytes name the file and nothing else.
std::string RelativeUrl(const std::string& utf8)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : utf8) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string TextOf(UStr s)
{
    return s ? Escaped(Utf8(s + 1)) : std::string();
}

int32_t StreamWrite(FileT* file, const void* buffer, int32_t count)
{
    return FileWrite(file, buffer, count) == RC_OK ? count : 0;
}

int32_t StreamRead(FileT*, void*, int32_t)
{
    return 0;
}

int32_t StreamIdle(FileT*)
{
    return 0;
}

ResultCode JpegWrite(FileT* f, void* dib)
{
    EImageStream stream{f, StreamWrite, StreamRead, StreamIdle, 0};
    return JCSaveToStream(&stream, static_cast<HGLOBAL>(dib), 90) >= 0 ? RC_OK : RC_FILE;
}

// The camera's last picture stretched to width x height, as a 24-bit packed DIB; null when
// it cannot be taken.
HGLOBAL PictureTake(RCam* camera, int32_t width, int32_t height)
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    HDC buffer = camera ? RenderCameraBufferGet(camera) : nullptr;
    if (!buffer || !RenderCameraViewportGet(camera, &x, &y, &w, &h) || w <= 0 || h <= 0)
        return nullptr;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(buffer);
    HBITMAP section = memory ? CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                                nullptr, 0)
                             : nullptr;
    HGLOBAL dib = nullptr;
    HGDIOBJ old = section ? SelectObject(memory, section) : nullptr;
    if (old) {
        SetStretchBltMode(memory, HALFTONE);
        if (StretchBlt(memory, 0, 0, width, height, buffer, 0, 0, w, h, SRCCOPY)) {
            GdiFlush();
            size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
            size_t image = stride * static_cast<size_t>(height);
            dib = GlobalAlloc(GMEM_MOVEABLE, sizeof header + image);
            if (uint8_t* p = dib ? static_cast<uint8_t*>(GlobalLock(dib)) : nullptr) {
                header.biSizeImage = static_cast<DWORD>(image);
                memcpy(p, &header, sizeof header);
                memcpy(p + sizeof header, bits, image);
                GlobalUnlock(dib);
            }
        }
        SelectObject(memory, old);
    }
    if (section)
        DeleteObject(section);
    if (memory)
        DeleteDC(memory);
    return dib;
}

// The page is written after the file beside it: a page that another program holds open is
// refused before anything is written, with the answer its replacement would get, so the old
// page and the old file beside it both stay as they were. Any other obstacle is met by the
// write itself.
ResultCode PageReplaceableCheck(const std::string& page)
{
    HANDLE h = CreateFileA(page.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return RC_OK;
    }
    DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? RC_FILE_ACCESS_DENIED : RC_OK;
}

} // namespace

extern "C" ResultCode RHSave(EViewRef* ref, UStr path, HTMLOptions* options, LList* selection)
{
    if (!ref || !ref->view || !path || path[0] != '1' || !options || !options->vrml || options->width <= 0 ||
        options->height <= 0 || options->width > 16384 || options->height > 16384)
        return RC_FAIL;
    int32_t form = options->vrml->format;
    if (form != SAVETYPE_JPEG && form != SAVETYPE_VRML1 && form != SAVETYPE_VRML2)
        return RC_FAIL;
    try {
        std::string page = path + 1;
        std::string folder = FolderOf(page), base = BaseOf(page);
        std::string beside = base + (form == SAVETYPE_JPEG ? ".jpg" : ".wrl");
        ResultCode rc = PageReplaceableCheck(page);
        if (rc != RC_OK)
            return rc;
        if (form == SAVETYPE_JPEG) {
            const RViewRender* render =
                ref->view->kind == PART_VIEW ? static_cast<const RViewRender*>(ref->view->render) : nullptr;
            HGLOBAL dib = PictureTake(render ? render->camera : nullptr, options->width, options->height);
            if (!dib)
                return RC_RENDER;
            rc = FileReplaceSave((folder + beside).c_str(), JpegWrite, dib);
            GlobalFree(dib);
        } else {
            std::string world = "1" + folder + beside;
            rc = RVSave(ref, world.data(), options->vrml, selection);
        }
        if (rc != RC_OK)
            return rc;
        std::string size = "width=\"" + std::to_string(options->width) + "\" height=\"" + std::to_string(options->height) + "\"";
        std::string src = RelativeUrl(Utf8(beside.c_str()));
        std::string title = TextOf(options->title);
        std::string html = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE html>\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
                           "<title>" + title + "</title>\n</head>\n<body>\n"
                           "<h1>" + TextOf(options->heading) + "</h1>\n"
                           "<p>" + TextOf(options->text) + "</p>\n";
        if (form == SAVETYPE_JPEG)
            html += "<img src=\"" + src + "\" " + size + " alt=\"" + title + "\" />\n";
        else
            html += "<embed src=\"" + src + "\" " + size + " type=\"model/vrml\" />\n";
        html += "</body>\n</html>\n";
        return FileWriteWhole(page, html);
    } catch (const std::bad_alloc&) {
        return RC_NOMEM;
    }
}
