// The recently used files at the end of the File menu, kept in "Domvra3D.ini" between runs.
#include "shell.h"

#include <stdio.h>
#include <string>
#include "urlpassword.h"

namespace {

// With no path in the name, the profile functions look for the file in the Windows directory.
const char kIni[] = "Domvra3D.ini";
const char kSection[] = "FileHistory";
const int kEntries = 5;
const UINT kFirstCommand = 111;
// A name that fills the buffer is skipped rather than used cut.
const DWORD kNameBuffer = 261;

// The newest file comes first. Each item's data is a UStr owned by the list, so whoever takes an
// item out must release it with UStrDel. Before initialisation and after termination this is null,
// and the other public functions then do nothing and return RC_OK.
LList* gHistory = nullptr;
// The File popup filled last and how many items went into it.
HMENU gFilledPopup = nullptr;
// The items carry commands 111 to 115, and this count tells the next fill which of them to remove.
int gFilledCount = 0;

// Keys count from 1, so the five entries are File1 to File5.
void KeyName(char* key, size_t size, int n)
{
    snprintf(key, size, "%s%d", "File", n);
}

// 0 for the entry whose name is the key's, in any letter case.
int32_t SameName(void* data, va_list key)
{
    UStr name = va_arg(key, UStr);
    return UStrCmpI(static_cast<UStr>(data), name);
}

LListItem* ItemFind(UStr name)
{
    return LListItemFind(gHistory, nullptr, SameName, name);
}

} // namespace

ResultCode SFileHistoryListRead(void)
{
    if (!gHistory)
        return RC_OK;
    char key[16];
    char value[kNameBuffer];
    for (int n = 1; n <= kEntries; ++n) {
        KeyName(key, sizeof key, n);
        DWORD got = GetPrivateProfileStringA(kSection, key, "", value, kNameBuffer, kIni);
        // A value that was cut reports 260, one less than the buffer of 261. Empty and overlong
        // values are passed over without ending the loop, so a gap does not hide later entries.
        if (got == 0 || got >= kNameBuffer - 1)
            continue;
        UStr name = UStrBuildCpy(nullptr, '1', value);
        if (!name)
            return RC_NOMEM;
        // The list owns the string only if the add succeeds.
        if (!LListItemAdd(gHistory, nullptr, name)) {
            UStrDel(name);
            return RC_FAIL;
        }
    }
    return RC_OK;
}

ResultCode SFileHistoryListInit(void)
{
    gHistory = LListNew();
    if (!gHistory)
        return RC_NOMEM;
    // The result is dropped on purpose of the flow here: a history read only in part still leaves
    // a usable list.
    SFileHistoryListRead();
    return RC_OK;
}

// All five keys are written every time. With two items, File3 to File5 become empty, which clears
// entries left by a longer list and which the reader skips.
ResultCode SFileHistoryListWrite(void)
{
    if (!gHistory)
        return RC_OK;
    char key[16];
    LListItem* item = LListHead(gHistory);
    for (int n = 1; n <= kEntries; ++n) {
        KeyName(key, sizeof key, n);
        UStr name = item ? static_cast<UStr>(item->data) : nullptr;
        // The leading character is not stored; the reader puts a '1' back in front.
        WritePrivateProfileStringA(kSection, key, name ? name + 1 : "", kIni);
        if (item)
            item = LListItemNext(item);
    }
    return RC_OK;
}

ResultCode SFileHistoryListTerm(void)
{
    if (!gHistory)
        return RC_OK;
    // Saving must come before the loop below, which empties the list.
    SFileHistoryListWrite();
    while (LListItem* item = LListHead(gHistory))
        UStrDel(static_cast<UStr>(LListItemSub(gHistory, item)));
    LListDel(gHistory);
    gHistory = nullptr;
    gFilledPopup = nullptr;
    gFilledCount = 0;
    return RC_OK;
}

// Puts a name at the head and keeps at most five. With A B C D E in the list, adding C gives C A B
// D E, and adding F then gives F C A B D.
extern "C" ResultCode SFileHistoryListAdd(UStr name)
{
    if (!gHistory || !name)
        return RC_OK;
    // A password in an address is never kept: not in the list, the menu or the settings.
    UStr copy = nullptr;
    // Building the string can throw, and an exception must not leave an extern "C" function.
    try {
        copy = UStrBuildCpy(nullptr, '1', UrlWithoutPassword(name + 1).c_str());
    } catch (...) {
        return RC_STRING;
    }
    if (!copy)
        return RC_NOMEM;
    // The copy has to exist before this, because the name passed in may be the very string deleted
    // here, as when SFileHistoryListActivate reopens an entry.
    if (LListItem* same = ItemFind(copy))
        UStrDel(static_cast<UStr>(LListItemSub(gHistory, same)));
    if (!LListItemAdd(gHistory, LListHead(gHistory), copy)) {
        UStrDel(copy);
        return RC_FAIL;
    }
    if (gHistory->count > kEntries)
        UStrDel(static_cast<UStr>(LListItemSub(gHistory, LListTail(gHistory))));
    return RC_OK;
}

extern "C" ResultCode SFileHistoryListRemove(UStr name)
{
    if (!gHistory || !name)
        return RC_OK;
    if (LListItem* same = ItemFind(name))
        UStrDel(static_cast<UStr>(LListItemSub(gHistory, same)));
    return RC_OK;
}

// Takes the items of the last fill out of the popup they went into, which may belong to another
// bar, and then appends the current list to the first popup of this one.
extern "C" ResultCode SFileHistoryListMenuFill(HMENU menuBar)
{
    if (!gHistory)
        return RC_OK;
    HMENU popup = menuBar ? GetSubMenu(menuBar, 0) : nullptr;
    // The popup may have been destroyed since the last fill, hence IsMenu.
    if (gFilledPopup && IsMenu(gFilledPopup))
        for (int i = 0; i < gFilledCount; ++i)
            RemoveMenu(gFilledPopup, kFirstCommand + i, MF_BYCOMMAND);
    gFilledPopup = popup;
    gFilledCount = 0;
    if (!popup)
        return RC_OK;
    int i = 0;
    for (LListItem* item = LListHead(gHistory); item && i < kEntries; item = LListItemNext(item), ++i) {
        UStr name = static_cast<UStr>(item->data);
        if (!name)
            break;
        char text[300];
        // The ampersand makes the digit the item's access key.
        snprintf(text, sizeof text, "&%d %s", i + 1, name + 1);
        AppendMenuA(popup, MF_STRING, kFirstCommand + i, text);
        ++gFilledCount;
    }
    return RC_OK;
}

// Positions count from 0 at the head, and one past the end does nothing.
extern "C" ResultCode SFileHistoryListActivate(int32_t position)
{
    if (!gHistory || position < 0)
        return RC_OK;
    LListItem* item = LListHead(gHistory);
    for (int32_t i = 0; item && i < position; ++i)
        item = LListItemNext(item);
    UStr name = item ? static_cast<UStr>(item->data) : nullptr;
    if (!name)
        return RC_OK;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ResultCode result = ESFileOpen(name);
    if (result == RC_OK) {
        SFileHistoryListAdd(name);
    } else {
        // The box must come first, since the removal frees the string that name points to.
        SErrorMessageShow(result, name);
        SFileHistoryListRemove(name);
    }
    SetCursor(previous);
    return result;
}
