// Driving modal dialogs from the thread that runs them: a thread timer runs the steps of a
// script while the dialog's own message loop waits, and closes every dialog of the thread
// when the time is up before the test stops the script (once the dialog call returned).
#pragma once
#include <windows.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>

class DialogScript {
public:
    using Step = std::function<bool()>;   // true when done: the next step runs at the next tick

    DialogScript() = default;
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    ~DialogScript() { Stop(); }

    DialogScript& Then(Step step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }

    void Start(DWORD limitMs = 8000)
    {
        current_ = this;
        deadline_ = GetTickCount() + limitMs;
        timer_ = SetTimer(nullptr, 0, 15, Tick);
    }

    void Stop()
    {
        if (timer_)
            KillTimer(nullptr, timer_);
        timer_ = 0;
        if (current_ == this)
            current_ = nullptr;
    }

    // Forgets the steps, for the next run.
    void Reset()
    {
        Stop();
        steps_.clear();
        next_ = 0;
        timedOut_ = false;
    }

    bool Finished() const { return next_ == steps_.size(); }
    bool TimedOut() const { return timedOut_; }
    size_t StepsDone() const { return next_; }

    // Visible dialog windows of this thread, message boxes included.
    static std::vector<HWND> Dialogs()
    {
        std::vector<HWND> found;
        EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    static HWND FindDialog(const std::string& caption)
    {
        for (HWND w : Dialogs())
            if (Text(w) == caption)
                return w;
        return nullptr;
    }

    // A dialog with this caption that no window owns.
    static HWND FindUnowned(const std::string& caption)
    {
        for (HWND w : Dialogs())
            if (!GetWindow(w, GW_OWNER) && Text(w) == caption)
                return w;
        return nullptr;
    }

    // A message box (or other dialog) owned by owner.
    static HWND FindOwned(HWND owner)
    {
        for (HWND w : Dialogs())
            if (GetWindow(w, GW_OWNER) == owner)
                return w;
        return nullptr;
    }

    static std::string Text(HWND w)
    {
        char text[1024] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }

    static std::string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

    // Every text a combo box lists, one per line.
    static std::string ComboTexts(HWND combo)
    {
        std::string all;
        for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            char text[256] = "";
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            all += std::string(text) + "\n";
        }
        return all;
    }

    // The text of a message box.
    static std::string MessageText(HWND box) { return ItemText(box, 0xFFFF); }

    // Closes with OK the message box that owner owns, keeping its text; false when none shows.
    static bool OwnedBoxClose(HWND owner, std::string* text)
    {
        HWND box = FindOwned(owner);
        if (!box)
            return false;
        if (text)
            *text = MessageText(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
    }

    static void Click(HWND dialog, int id)
    {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }

private:
    static BOOL CALLBACK Collect(HWND w, LPARAM found)
    {
        char cls[32] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (strcmp(cls, "#32770") == 0 && IsWindowVisible(w))
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(w);
        return TRUE;
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        DialogScript* s = current_;
        if (!s || s->busy_)
            return;
        s->busy_ = true;
        if (static_cast<LONG>(GetTickCount() - s->deadline_) > 0) {
            // Out of time: end every dialog of the thread until none is left.
            s->timedOut_ = true;
            for (HWND w : Dialogs())
                EndDialog(w, IDCANCEL);
        } else if (s->next_ < s->steps_.size() && s->steps_[s->next_]()) {
            ++s->next_;
        }
        s->busy_ = false;
    }

    static inline DialogScript* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    UINT_PTR timer_ = 0;
    DWORD deadline_ = 0;
    bool busy_ = false;
    bool timedOut_ = false;
};

// Keeps the INI sections a test changes, empties them for the test and puts them back after.
class IniSections {
public:
    explicit IniSections(std::vector<std::string> sections, const char* file = "Domvra3D.ini")
        : file_(file), sections_(std::move(sections))
    {
        for (const auto& s : sections_) {
            std::vector<char> buffer(32768);
            DWORD n = GetPrivateProfileSectionA(s.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), file_);
            saved_.emplace_back(buffer.data(), n);
            WritePrivateProfileStringA(s.c_str(), nullptr, nullptr, file_);
        }
    }
    ~IniSections()
    {
        for (size_t i = 0; i < sections_.size(); ++i) {
            WritePrivateProfileStringA(sections_[i].c_str(), nullptr, nullptr, file_);
            if (!saved_[i].empty()) {
                std::string block = saved_[i] + '\0';
                WritePrivateProfileSectionA(sections_[i].c_str(), block.c_str(), file_);
            }
        }
    }
    IniSections(const IniSections&) = delete;
    IniSections& operator=(const IniSections&) = delete;

private:
    const char* file_;
    std::vector<std::string> sections_;
    std::vector<std::string> saved_;
};

inline std::string IniGet(const char* section, const char* key)
{
    char text[256] = "";
    GetPrivateProfileStringA(section, key, "<none>", text, sizeof text, "Domvra3D.ini");
    return text;
}

inline void IniSet(const char* section, const char* key, const char* value)
{
    WritePrivateProfileStringA(section, key, value, "Domvra3D.ini");
}
