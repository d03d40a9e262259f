/*
 * Turns strings and numbers into text for export and writes finished files. Utf8 goes through
 * UTF-16 and falls back to Ascii when Windows refuses to size a conversion. FileWriteWhole hands
 * WriteString to FileReplaceSave as its callback, and BaseOf relies on FolderOf to cut off the
 * folder first.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include "exporttext.h"

namespace kvdrv {

std::string Utf8(const char* ansi)
{
    if (!ansi || !*ansi)
        return std::string();
    int wide = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (wide <= 0)
        return Ascii(ansi);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, w.data(), wide);
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return Ascii(ansi);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
    // The length -1 makes both calls count the terminating zero, so it is dropped here: "abc"
    // gives n = 4 and a string of 3.
    out.resize(static_cast<size_t>(n) - 1);
    return out;
}

std::string Ascii(const char* ansi)
{
    std::string out;
    for (const char* p = ansi; p && *p; ++p)
        out += static_cast<unsigned char>(*p) < 0x80 ? *p : '?';
    return out;
}

std::string Num(float v)
{
    if (!isfinite(v))
        v = 0.0f;
    char text[32];
    snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return text;
}

namespace {

ResultCode WriteString(FileT* f, void* context)
{
    const std::string& bytes = *static_cast<const std::string*>(context);
    // Chunks of 1 MiB keep each count within int32_t; an empty string writes nothing and succeeds.
    constexpr size_t kChunk = 1 << 20;
    ResultCode rc = RC_OK;
    for (size_t at = 0; rc == RC_OK && at < bytes.size(); at += kChunk) {
        size_t n = bytes.size() - at < kChunk ? bytes.size() - at : kChunk;
        rc = FileWrite(f, bytes.data() + at, static_cast<int32_t>(n));
    }
    return rc;
}

} // namespace

ResultCode FileWriteWhole(const std::string& path, const std::string& bytes)
{
    return FileReplaceSave(path.c_str(), WriteString, const_cast<std::string*>(&bytes));
}

std::string FolderOf(const std::string& path)
{
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string BaseOf(const std::string& path)
{
    std::string name = path.substr(FolderOf(path).size());
    size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".a" stays whole, while "a.b.wrl" gives "a.b".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace kvdrv
