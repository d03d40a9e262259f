// A folder tree of the test's own under the Windows temporary folder, removed afterwards.
#pragma once
#include <windows.h>
#include <string.h>
#include <string>
#include "baselib.h"

// The folder exists from construction to destruction. Copying is forbidden because the first copy
// to go would remove the tree under the other.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        for (;;) {
            // The temporary path already ends in a backslash. The process ID keeps test programs
            // that run at the same time apart, and the counter separates the folders of one
            // process.
            path_ = std::string(temp) + "anyfile-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(++counter);
            // Creation fails when the name is already taken, for instance by a folder left from an
            // earlier process with the same ID; the next number is tried then.
            if (CreateDirectoryA(path_.c_str(), nullptr))
                break;
        }
    }
    ~ScratchFolder() { RemoveTree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, without a trailing backslash.
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

    // Makes one level only, so the parent must exist. For a folder that is already there it just
    // returns the path.
    std::string MakeFolder(const std::string& relative) const
    {
        std::string p = *this / relative;
        CreateDirectoryA(p.c_str(), nullptr);
        return p;
    }

    // An existing file is emptied first. The handle is closed before the return, so a test can
    // open the file with any sharing it needs.
    std::string MakeFile(const std::string& relative, const std::string& bytes = "x") const
    {
        std::string p = *this / relative;
        HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD put = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        CloseHandle(h);
        return p;
    }

    // Names of the entries directly in a folder of the tree ("" = the top).
    std::string Listing(const std::string& relative = "") const
    {
        // Names are joined by single spaces, so one entry gives its bare name. An empty folder and
        // a missing one both give "".
        std::string pattern = (relative.empty() ? path_ : *this / relative) + "\\*";
        std::string names;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(pattern.c_str(), &d);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (strcmp(d.cFileName, ".") && strcmp(d.cFileName, ".."))
                names += std::string(names.empty() ? "" : " ") + d.cFileName;
        } while (FindNextFileA(h, &d));
        FindClose(h);
        return names;
    }

private:
    // Works from the leaves up, because Windows removes only empty folders.
    static void RemoveTree(const std::string& dir)
    {
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &d);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!strcmp(d.cFileName, ".") || !strcmp(d.cFileName, ".."))
                    continue;
                std::string p = dir + "\\" + d.cFileName;
                // A read-only file cannot be deleted, so the attribute is cleared first.
                SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(p);
                else
                    DeleteFileA(p.c_str());
            } while (FindNextFileA(h, &d));
            // The search must be closed before the folder is removed, since an open search keeps
            // it in use.
            FindClose(h);
        }
        RemoveDirectoryA(dir.c_str());
    }

    std::string path_;
};

// A process-heap text, freed at the end of the scope.
struct HeapText {
    // Must come from the process heap, or be null.
    char* p;
    explicit HeapText(char* text) : p(text) {}
    ~HeapText() { if (p) HeapFree(GetProcessHeap(), 0, p); }
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;
};

// A typed string, freed at the end of the scope.
struct OwnedUStr {
    char* s;
    explicit OwnedUStr(char* str) : s(str) {}
    ~OwnedUStr() { UStrDel(s); }
    OwnedUStr(const OwnedUStr&) = delete;
    OwnedUStr& operator=(const OwnedUStr&) = delete;
};
