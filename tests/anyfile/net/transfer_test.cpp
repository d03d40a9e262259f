// The Internet Transfer dialog, its progress callback, the signature check, and FileOpen of
// http and ftp addresses and of .url shortcuts against scripted servers on 127.0.0.1.
#include <gtest/gtest.h>

#include "netserver.h"

#include <commctrl.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../../../anyfile/net/netres.h"
#include "../../../anyfile/net/transfer.h"
#include "../scratchfolder.h"

namespace {

using nettest::FtpServer;
using nettest::HttpServer;

// A disk FileT for a name or address.
FileT* NamedFileT(const std::string& name)
{
    OwnedUStr text(UStrBuildCpy(nullptr, '1', name.c_str()));
    return FileTNew(text.s, 0);
}

std::string DialogText(HWND dialog, int id)
{
    char text[64] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

int BarPosition(HWND dialog)
{
    return (int)SendDlgItemMessageA(dialog, IDC_TRANSFER_PROGRESS, PBM_GETPOS, 0, 0);
}

bool Shown(HWND dialog, int id)
{
    return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string FileTRead(FileT* f)
{
    std::string bytes;
    char chunk[4096];
    int32_t got = 0;
    while (FileReadBuffer(f, chunk, sizeof chunk, &got) == 0 && got > 0)
        bytes.append(chunk, (size_t)got);
    return bytes;
}

// Downloads go to a temporary folder of the test's own, so that what is left behind shows.
struct TempFolder {
    ScratchFolder folder;
    std::string saved;
    bool had;
    TempFolder()
    {
        char old[MAX_PATH] = "";
        had = GetEnvironmentVariableA("TMP", old, MAX_PATH) != 0;
        saved = old;
        SetEnvironmentVariableA("TMP", (folder.Path() + "\\").c_str());
    }
    ~TempFolder() { SetEnvironmentVariableA("TMP", had ? saved.c_str() : nullptr); }
};

std::string Kvml(size_t count)
{
    std::string s = "#KVML";
    while (s.size() < count)
        s += (char)('a' + s.size() % 26);
    return s.substr(0, count);
}

TEST(NetTransferDialog, ShowsTheFiguresOfARecord)
{
    FileT file = {};
    file.dialog = TransferDialogNew(&file);
    HWND dialog = file.dialog;
    ASSERT_NE(dialog, nullptr);
    char title[64] = "";
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, "Internet Transfer");
    EXPECT_EQ(GetPropA(dialog, "0"), (HANDLE)&file);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT r;
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);

    TransferProgressRecord record = {};
    record.size = sizeof record;
    record.protocol = TRANSFER_HTTP;
    record.data = &file;
    record.state = 4;
    record.total = 22000000;          // over 21 MB: done x 100 no longer fits 32 bits
    record.done = 21999999;
    record.elapsed = 3725000;
    record.remaining = 61000;
    record.rate = 2048;
    DWORD start = GetTickCount();
    EXPECT_EQ(TransferProgress(&record), 0);
    EXPECT_GE(GetTickCount() - start, 100u);   // the dialog is pumped for 100 ms
    EXPECT_EQ(DialogText(dialog, IDC_TRANSFER_ELAPSED), "01:02:05");
    EXPECT_EQ(DialogText(dialog, IDC_TRANSFER_REMAINING), "00:01:01");
    EXPECT_EQ(DialogText(dialog, IDC_TRANSFER_RATE), "     2");
    EXPECT_EQ(DialogText(dialog, IDC_TRANSFER_SIZE), "22000000");
    EXPECT_EQ(DialogText(dialog, IDC_TRANSFER_DONE), "21999999");
    EXPECT_EQ(BarPosition(dialog), 99);
    EXPECT_TRUE(Shown(dialog, IDC_TRANSFER_RECEIVING));
    EXPECT_FALSE(Shown(dialog, IDC_TRANSFER_WAITING));
    EXPECT_FALSE(Shown(dialog, IDC_TRANSFER_LOOKING));

    struct Case {
        int32_t state;
        uint32_t total, done, rate;
        int bar;
        const char* rateText;
        int line;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, "     0", IDC_TRANSFER_LOOKING},
        {2, 4000000000u, 2000000000u, 1536, 50, "   1.5", IDC_TRANSFER_WAITING},
        {11, 1000, 1500, 10485760, 100, "1.024e+04", IDC_TRANSFER_RECEIVING},
    };
    for (const Case& c : cases) {
        record.state = c.state;
        record.total = c.total;
        record.done = c.done;
        record.rate = c.rate;
        record.protocol = TRANSFER_FTP;
        EXPECT_EQ(TransferProgress(&record), 0);
        EXPECT_EQ(BarPosition(dialog), c.bar) << c.state;
        EXPECT_EQ(DialogText(dialog, IDC_TRANSFER_RATE), c.rateText) << c.state;
        for (int id : {IDC_TRANSFER_RECEIVING, IDC_TRANSFER_WAITING, IDC_TRANSFER_LOOKING})
            EXPECT_EQ(Shown(dialog, id), id == c.line) << c.state << " " << id;
    }

    // Cancel marks the file and the next progress call says so; the dialog stays.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_SETFOCUS), 0);
    EXPECT_EQ(file.cancel, 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(TransferProgress(&record), 1);
    EXPECT_EQ(file.cancel, 1);
    EXPECT_TRUE(IsWindow(dialog));
    DestroyWindow(dialog);
}

TEST(NetTransferDialog, SignatureCheck)
{
    const uint8_t good[] = "#KVML binary";
    const uint8_t bad[] = "#KVMX binary";
    EXPECT_EQ(TransferSignatureCheck(nullptr, good, 3), 5);
    EXPECT_EQ(TransferSignatureCheck(nullptr, good, 16), 0);
    EXPECT_EQ(TransferSignatureCheck(nullptr, good, 5), 0);
    EXPECT_EQ(TransferSignatureCheck(nullptr, bad, 16), -1);
}

// A real download over 21 MB through the dialog: the bar only ever moves forward, within 0 to
// 100, and ends full.
struct BarLog {
    FileT* file;
    std::vector<int> positions;
    std::vector<TransferProgressRecord> records;
};
BarLog* gBarLog = nullptr;

int32_t BarRecorder(TransferProgressRecord* record)
{
    int32_t r = TransferProgress(record);
    gBarLog->records.push_back(*record);
    gBarLog->positions.push_back(BarPosition(gBarLog->file->dialog));
    return r;
}

TEST(NetTransferDialog, LargeDownloadShowsASanePercentage)
{
    const size_t size = 22u * 1024 * 1024 + 123;
    std::string body(size, 'k');
    HttpServer server;
    server.chunks = {{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n", 0}};
    for (size_t at = 0; at < size; at += 4 * 1024 * 1024)
        server.chunks.push_back({body.substr(at, 4 * 1024 * 1024), 150});
    server.Start();

    FileT file = {};
    file.dialog = TransferDialogNew(&file);
    ASSERT_NE(file.dialog, nullptr);
    BarLog log{&file, {}, {}};
    gBarLog = &log;
    nettest::TempPath local;
    std::string address = "http://127.0.0.1:" + std::to_string(server.listener.port) + "/big.kvp";
    EXPECT_EQ(FileInternetTransfer(local.name.c_str(), address.c_str(), BarRecorder, nullptr, &file), 0);
    gBarLog = nullptr;
    DestroyWindow(file.dialog);

    ASSERT_GE(log.positions.size(), 3u);
    for (size_t i = 0; i < log.positions.size(); i++) {
        const TransferProgressRecord& r = log.records[i];
        EXPECT_EQ(log.positions[i], r.total ? (int)((uint64_t)r.done * 100 / r.total) : 0) << i;
        if (i > 0) {
            EXPECT_GE(log.positions[i], log.positions[i - 1]) << i;
        }
        // The rate over the last (up to) eight intervals, megabytes moved in each: bytes x 1000
        // is far beyond 32 bits.
        uint64_t ms = 0, bytes = 0;
        for (size_t j = i >= 8 ? i - 7 : 1; j <= i && i > 0; j++) {
            ms += log.records[j].timeSinceLast;
            bytes += log.records[j].bytesSinceLast;
        }
        uint64_t rate = ms && bytes ? bytes * 1000 / ms : 0;
        EXPECT_EQ(r.rate, rate > 0xFFFFFFFFu ? 0xFFFFFFFFu : rate) << i;
    }
    EXPECT_EQ(log.positions.back(), 100);
    EXPECT_EQ(log.records.back().done, size);
    EXPECT_GT(log.records.back().rate, 1000000u);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(local.name.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, size);
}

TEST(NetFileOpen, HttpAddressGivesAReadableFileWhoseCopyCloseDeletes)
{
    TempFolder temp;
    HttpServer server;
    server.chunks = {{"HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nhello world", 0}};
    server.Start();
    std::string port = std::to_string(server.listener.port);
    FileT* f = NamedFileT("http://ann:Secret1@127.0.0.1:" + port + "/dir/x.kvp");
    ASSERT_EQ(FileOpen(f), 0);
    ASSERT_NE(f->tempName, nullptr);
    std::string copy = f->tempName;
    EXPECT_EQ(GetFileAttributesA(copy.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(f->dialog, nullptr);
    EXPECT_EQ(FileTRead(f), "hello world");
    // What is kept of the name carries no user information.
    EXPECT_STREQ(f->name, ("1http://127.0.0.1:" + port + "/dir/x.kvp").c_str());
    EXPECT_EQ(FileClose(f), 0);
    EXPECT_EQ(f->tempName, nullptr);
    EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(temp.folder.Listing(), "");
    FileTDel(f);
    server.Join();
    EXPECT_EQ(server.request.find("Secret1"), std::string::npos);
}

TEST(NetFileOpen, UrlShortcutIsDownloaded)
{
    ScratchFolder dir;   // made before the temporary folder moves
    TempFolder temp;
    HttpServer server;
    server.chunks = {{"HTTP/1.0 200 OK\r\n\r\nfrom a shortcut", 0}};
    server.Start();
    std::string shortcut = dir.MakeFile(
        "site.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:" + std::to_string(server.listener.port) + "/s.kvp\r\n");
    FileT* f = NamedFileT(shortcut);
    ASSERT_EQ(FileOpen(f), 0);
    EXPECT_EQ(FileTRead(f), "from a shortcut");
    EXPECT_STREQ(f->name + 1, shortcut.c_str());
    EXPECT_NE(temp.folder.Listing(), "");
    EXPECT_EQ(FileClose(f), 0);
    EXPECT_EQ(temp.folder.Listing(), "");
    FileTDel(f);

    // A shortcut without an address is refused.
    std::string empty = dir.MakeFile("empty.url", "[InternetShortcut]\r\n");
    FileT* e = NamedFileT(empty);
    EXPECT_EQ(FileOpen(e), 100);
    EXPECT_EQ(temp.folder.Listing(), "");
    FileTDel(e);
}

TEST(NetFileOpen, FtpFilesMustCarryTheSignature)
{
    struct Case {
        const char* name;
        std::string contents;
        int32_t result;
    };
    const Case cases[] = {
        {"signed", Kvml(50000), 0},
        {"unsigned", "PK\x03\x04 not a native file at all, longer than sixteen bytes", 100},
        {"shorter than the prefix", "tiny file", 0},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        FtpServer server;
        server.files["pub/x.kvp"] = c.contents;
        server.folders = {"pub"};
        server.Start();
        FileT* f = NamedFileT("ftp://127.0.0.1:" + std::to_string(server.listener.port) + "/pub/x.kvp");
        EXPECT_EQ(FileOpen(f), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_TRUE(FileTRead(f) == c.contents) << c.name;
        } else {
            EXPECT_EQ(f->tempName, nullptr) << c.name;
            EXPECT_EQ(temp.folder.Listing(), "") << c.name;
        }
        EXPECT_EQ(FileClose(f), 0);
        EXPECT_EQ(temp.folder.Listing(), "") << c.name;
        FileTDel(f);
    }
}

// The Internet Transfer dialog of this process (other test runs may share the desktop).
HWND OurTransferDialog()
{
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char title[64] = "";
            GetWindowTextA(window, title, sizeof title);
            if (process != GetCurrentProcessId() || strcmp(title, "Internet Transfer") != 0)
                return TRUE;
            ((Search*)data)->found = window;
            return FALSE;
        },
        (LPARAM)&search);
    return search.found;
}

TEST(NetFileOpen, CancelInTheDialogStopsTheTransfer)
{
    TempFolder temp;
    HttpServer server;
    server.chunks = {{"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x'), 0}};
    server.holdOpenMs = 10000;   // the rest never comes
    server.Start();

    // The user: waits for the dialog and clicks Cancel.
    std::atomic<bool> clicked{false};
    std::thread user([&clicked] {
        for (int i = 0; i < 500 && !clicked; i++) {
            HWND dialog = OurTransferDialog();
            if (dialog) {
                Sleep(300);
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             (LPARAM)GetDlgItem(dialog, IDCANCEL));
                clicked = true;
            }
            Sleep(10);
        }
    });
    FileT* f = NamedFileT("http://127.0.0.1:" + std::to_string(server.listener.port) + "/slow.kvp");
    DWORD start = GetTickCount();
    EXPECT_EQ(FileOpen(f), 100);
    DWORD spent = GetTickCount() - start;
    user.join();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(f->cancel, 1);
    EXPECT_LT(spent, 5000u);
    EXPECT_EQ(f->tempName, nullptr);
    EXPECT_EQ(f->dialog, nullptr);
    EXPECT_EQ(OurTransferDialog(), nullptr);
    EXPECT_EQ(temp.folder.Listing(), "");
    FileTDel(f);
    // The connection was dropped: the server stops waiting long before its 10 s.
    start = GetTickCount();
    server.Join();
    EXPECT_LT(GetTickCount() - start, 3000u);
}

} // namespace
