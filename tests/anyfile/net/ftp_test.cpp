// FTP downloads against a scripted server on 127.0.0.1: passive and active data connections,
// login and path failures, listings, sizes, the prefix check and the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../anyfile/net/ftp.h"
#include "../../../anyfile/net/transfer.h"
#include "netserver.h"

namespace {

using nettest::FtpServer;
using nettest::LogMark;
using nettest::ProgressLog;
using nettest::TempPath;

std::string Bytes(size_t count)
{
    std::string s = "#KVML";
    for (size_t i = s.size(); i < count; i++)
        s += (char)(i * 13 + 5);
    return s.substr(0, count);
}

std::string Address(const FtpServer& server, const std::string& path, const std::string& login = "")
{
    return "ftp://" + login + "127.0.0.1:" + std::to_string(server.listener.port) + "/" + path;
}

// What the prefix callback was shown, and what it answers.
struct PrefixProbe {
    ProgressLog progress;     // first: the driver hands the same data to both callbacks
    std::vector<std::string> shown;
    int32_t answer = 0;
};

int32_t Probe(void* data, const uint8_t* bytes, int32_t count)
{
    PrefixProbe* p = (PrefixProbe*)data;
    p->shown.push_back(std::string((const char*)bytes, (size_t)count));
    return p->answer;
}

struct Download {
    int32_t result = -1;
    std::string body;
    bool localLeft = false;
    PrefixProbe probe;
};

void Fetch(Download& d, const std::string& address, bool withPrefix = false)
{
    TempPath local;
    d.result = FileInternetTransfer(local.name.c_str(), address.c_str(), nettest::ProgressRecorder,
                                   withPrefix ? Probe : nullptr, &d.probe);
    d.body = local.Read();
}

size_t CountOf(const std::vector<std::string>& commands, const std::string& word)
{
    size_t n = 0;
    for (const std::string& c : commands)
        n += c.compare(0, word.size(), word) == 0;
    return n;
}

TEST(NetFtp, PassiveDownloadEqualsTheServedBytes)
{
    FtpServer server;
    server.folders = {"pub"};
    server.files["pub/x.kvp"] = Bytes(200000);
    server.Start();
    LogMark log("c:/CorvaneFtp.log");
    Download d;
    Fetch(d, Address(server, "pub/x.kvp", "bob:s3cret@"));
    server.Join();
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(d.body == server.files["pub/x.kvp"]);
    EXPECT_EQ(server.user, "bob");
    EXPECT_EQ(server.password, "s3cret");
    const std::vector<std::string> expected = {"USER bob", "PASS s3cret", "SYST", "SYST", "TYPE I",
                                               "CWD pub",  "PASV",        "SIZE x.kvp", "RETR x.kvp"};
    EXPECT_EQ(server.commands, expected);
    ASSERT_FALSE(d.probe.progress.records.empty());
    const TransferProgressRecord& last = d.probe.progress.records.back();
    EXPECT_EQ(last.protocol, 1);
    EXPECT_EQ(last.total, 200000u);
    EXPECT_EQ(last.done, 200000u);
    EXPECT_GT(last.elapsed, 0u);

    // The log shows the exchange but neither the password nor the user name.
    std::string text = log.Since();
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("bob"), std::string::npos) << text;
    EXPECT_NE(text.find("-> USER\n"), std::string::npos) << text;
    EXPECT_NE(text.find("-> PASS\n"), std::string::npos) << text;
    EXPECT_NE(text.find("331 Password required for *\n"), std::string::npos) << text;
    EXPECT_NE(text.find("-> RETR x.kvp\n"), std::string::npos) << text;
    EXPECT_NE(text.find("** result: ftpErrorNone\n"), std::string::npos) << text;
}

TEST(NetFtp, AnonymousLoginByDefault)
{
    FtpServer server;
    server.files["x.kvp"] = Bytes(40);
    server.Start();
    Download d;
    Fetch(d, Address(server, "x.kvp"));
    server.Join();
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(server.user, "anonymous");
    EXPECT_EQ(server.password, "");
}

TEST(NetFtp, ActiveMode)
{
    struct Case {
        const char* name;
        bool windows;
        bool refusePasv;
        bool stranger;
    };
    const Case cases[] = {
        {"Windows_NT server", true, false, false},
        {"passive refused", false, true, false},
        {"connection from another address first", true, false, true},
    };
    for (const Case& c : cases) {
        FtpServer server;
        if (c.windows)
            server.systReply = "215 Windows_NT version 5.0\r\n";
        server.refusePasv = c.refusePasv;
        server.strangerFirst = c.stranger;
        server.files["x.kvp"] = Bytes(70000);
        server.Start();
        Download d;
        Fetch(d, Address(server, "x.kvp"));
        server.Join();
        EXPECT_EQ(d.result, 0) << c.name;
        EXPECT_TRUE(d.body == server.files["x.kvp"]) << c.name;
        EXPECT_EQ(CountOf(server.commands, "PORT 127,0,0,1,"), 1u) << c.name;
        EXPECT_EQ(CountOf(server.commands, "PASV"), c.refusePasv ? 1u : 0u) << c.name;
        EXPECT_EQ(CountOf(server.commands, "SIZE"), c.windows ? 0u : 1u) << c.name;
        if (c.stranger && !server.strangerConnected)
            printf("note: no connection from 127.0.0.2 could be made; only the normal path ran\n");
    }
}

TEST(NetFtp, ActiveModeWaitsForTheServerWithinALimit)
{
    uint32_t saved = gFtpAcceptLimitMs;
    gFtpAcceptLimitMs = 700;
    FtpServer server;
    server.refusePasv = true;
    server.neverConnect = true;
    server.files["x.kvp"] = Bytes(100);
    server.Start();
    Download d;
    DWORD start = GetTickCount();
    Fetch(d, Address(server, "x.kvp"));
    EXPECT_EQ(d.result, FTP_ERR_STATE);
    EXPECT_LT(GetTickCount() - start, 4000u);
    // The wait goes on pumping progress, so Cancel works during it.
    EXPECT_GE(d.probe.progress.records.size(), 2u);
    gFtpAcceptLimitMs = saved;
}

TEST(NetFtp, RefusalsGiveTheirCodes)
{
    struct Case {
        const char* name;
        std::string path;
        bool refuseLogin;
        int32_t expected;
    };
    const Case cases[] = {
        {"530 login", "x.kvp", true, FTP_ERR_USER},
        {"550 file", "missing.kvp", false, FTP_ERR_REMOTE_FILE},
        {"550 folder", "nodir/x.kvp", false, FTP_ERR_REMOTE_PATH},
    };
    for (const Case& c : cases) {
        FtpServer server;
        server.refuseLogin = c.refuseLogin;
        server.files["x.kvp"] = Bytes(10);
        server.Start();
        LogMark log("c:/CorvaneFtp.log");
        Download d;
        Fetch(d, Address(server, c.path));
        server.Join();
        EXPECT_EQ(d.result, c.expected) << c.name;
        if (c.refuseLogin) {
            EXPECT_EQ(server.commands.size(), 2u) << c.name;   // nothing after USER and PASS
        }
        const char* names[] = {"User", "RemoteFile", "RemotePath"};
        std::string line = std::string("** result: ftpError") + names[&c - cases] + "\n";
        EXPECT_NE(log.Since().find(line), std::string::npos) << c.name;
    }
}

TEST(NetFtp, ServerGoneBeforeTheFileIsAFailure)
{
    FtpServer closing;
    closing.greeting = "221 Service closing control connection.\r\n";
    closing.Start();
    Download d;
    Fetch(d, Address(closing, "x.kvp"));
    EXPECT_EQ(d.result, FTP_ERR_CONNECT);

    FtpServer hangUp;
    hangUp.hangUpAfterGreeting = true;
    hangUp.Start();
    Download h;
    Fetch(h, Address(hangUp, "x.kvp"));
    EXPECT_EQ(h.result, FTP_ERR_CONNECT);

    Download refused;
    Fetch(refused, "ftp://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/x.kvp");
    EXPECT_EQ(refused.result, FTP_ERR_CONNECT);
}

TEST(NetFtp, Listings)
{
    struct Case {
        const char* name;
        bool windows;
        std::string listing;
        std::string expected;
    };
    const Case cases[] = {
        {"UNIX",
         false,
         "total 8\r\n"
         "drwxr-xr-x   2 ftp      ftp          4096 Jan 01 10:00 sub\r\n"
         "-rw-r--r--   1 ftp      ftp          1234 Jan 01 10:01 x.kvp\r\n"
         "-rw-r--r--   1 ftp      ftp            77 Jan 01 10:02 two words.kvp\r\n"
         "lrwxrwxrwx   1 ftp\r\n",
         "sub/d/4096\nx.kvp/f/1234\ntwo/f/77\n"},
        {"Windows",
         true,
         "01-02-20  10:00AM       <DIR>          sub\r\n"
         "01-02-20  10:01AM                 1234 x.kvp\r\n",
         "sub/d/0\nx.kvp/f/1234\n"},
    };
    for (const Case& c : cases) {
        FtpServer server;
        server.folders = {"pub"};
        if (c.windows)
            server.systReply = "215 Windows_NT\r\n";
        server.listing = c.listing;
        server.dataChunk = 50;   // lines cut across receives
        server.Start();
        Download d;
        Fetch(d, Address(server, "pub/"));
        server.Join();
        EXPECT_EQ(d.result, 0) << c.name;
        EXPECT_EQ(d.body, c.expected) << c.name;
        EXPECT_EQ(CountOf(server.commands, "LIST"), 1u) << c.name;
        EXPECT_EQ(CountOf(server.commands, "SIZE"), 0u) << c.name;
    }
}

TEST(NetFtp, ExpectedSizeMustBeReached)
{
    struct Case {
        const char* name;
        bool announceSize;
        size_t limit;
        int32_t expected;
    };
    const Case cases[] = {
        {"SIZE, all sent", true, SIZE_MAX, 0},
        {"SIZE, cut short", true, 3000, FTP_ERR_REMOTE_FILE},
        {"size in the 150 reply, all sent", false, SIZE_MAX, 0},
        {"size in the 150 reply, cut short", false, 3000, FTP_ERR_REMOTE_FILE},
    };
    for (const Case& c : cases) {
        FtpServer server;
        server.announceSize = c.announceSize;
        server.sendLimit = c.limit;
        server.files["x.kvp"] = Bytes(9000);
        server.Start();
        Download d;
        Fetch(d, Address(server, "x.kvp"));
        EXPECT_EQ(d.result, c.expected) << c.name;
        ASSERT_FALSE(d.probe.progress.records.empty()) << c.name;
        EXPECT_EQ(d.probe.progress.records.back().total, 9000u) << c.name;
    }
}

TEST(NetFtp, PrefixIsShownOnceAndCanRefuse)
{
    for (int32_t answer : {0, -1}) {
        FtpServer server;
        server.files["x.kvp"] = Bytes(100000);
        server.Start();
        Download d;
        d.probe.answer = answer;
        Fetch(d, Address(server, "x.kvp"), true);
        ASSERT_EQ(d.probe.shown.size(), 1u);
        EXPECT_EQ(d.probe.shown[0], Bytes(16));
        EXPECT_EQ(d.result, answer == 0 ? 0 : FTP_ERR_ABORT_PREFIX);
        if (answer == 0) {
            EXPECT_EQ(d.body.size(), 100000u);
        } else {
            EXPECT_TRUE(d.body.empty()) << "refused bytes were written";
        }
    }
    // A file shorter than the prefix is never shown.
    FtpServer small;
    small.files["x.kvp"] = "tiny";
    small.Start();
    Download d;
    d.probe.answer = -1;
    Fetch(d, Address(small, "x.kvp"), true);
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(d.probe.shown.empty());
    EXPECT_EQ(d.body, "tiny");
}

TEST(NetFtp, PassiveReplyAddressIsNeverContacted)
{
    // The reply names another address; the data connection still goes to the server we logged
    // in to (nothing listens on 127.0.0.2 for it).
    FtpServer other;
    other.pasvAddress = "127,0,0,2";
    other.files["x.kvp"] = Bytes(5000);
    other.Start();
    LogMark log("c:/CorvaneFtp.log");
    Download d;
    Fetch(d, Address(other, "x.kvp"));
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(d.body == other.files["x.kvp"]);
    EXPECT_NE(log.Since().find("* passive reply 127.0.0.2:"), std::string::npos);

    FtpServer malformed;
    malformed.pasvReplyOverride = "227 Entering Passive Mode (127,0,0,1,300,2).\r\n";
    malformed.Start();
    Download m;
    Fetch(m, Address(malformed, "x.kvp"));
    EXPECT_EQ(m.result, FTP_ERR_STATE);

    // Without parentheses there is no data connection: the download waits for Cancel.
    FtpServer bare;
    bare.pasvReplyOverride = "227 Entering Passive Mode 127,0,0,1,4,5\r\n";
    bare.files["x.kvp"] = Bytes(10);
    bare.Start();
    Download b;
    b.probe.progress.cancelAtCall = 4;
    Fetch(b, Address(bare, "x.kvp"));
    EXPECT_EQ(b.result, FTP_ERR_ABORT);
}

TEST(NetFtp, ServerThatDropsGroupedCommands)
{
    FtpServer server;
    server.answerSystOnce = true;
    server.folders = {"a", "a/b"};
    server.files["a/b/x.kvp"] = Bytes(3000);
    server.Start();
    Download d;
    Fetch(d, Address(server, "a/b/x.kvp"));
    server.Join();
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(d.body == server.files["a/b/x.kvp"]);
    EXPECT_EQ(CountOf(server.commands, "CWD"), 2u);
}

TEST(NetFtp, PasvReplyParsing)
{
    CFtp ftp;
    const char ok[] = "227 Entering Passive Mode (192,168,1,2,19,137).";
    EXPECT_EQ(CFtpPasvParse(&ftp, ok, sizeof ok - 1), 0);
    EXPECT_EQ(ftp.passiveAddress, 0xC0A80102u);
    EXPECT_EQ(ftp.passivePort, 19 * 256 + 137);
    const char* const bad[] = {"227 (1,2,3,4,5)", "227 (1,2,3,256,5,6)", "227 (1,2,3,4,5,6", "227 (,2,3,4,5,6)"};
    for (const char* text : bad)
        EXPECT_EQ(CFtpPasvParse(&ftp, text, strlen(text)), FTP_ERR_STATE) << text;
    const char none[] = "227 Entering Passive Mode 1,2,3,4,5,6";
    EXPECT_EQ(CFtpPasvParse(&ftp, none, sizeof none - 1), 1);
    EXPECT_EQ(ftp.passiveAddress, 0u);
    EXPECT_EQ(ftp.passivePort, 0);
}

// Random replies in every state never crash the reply handling, and random listing bytes never
// crash the listing writer.
TEST(NetFtp, MutatedRepliesAreHandled)
{
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const char* const replies[] = {"150 (12", "213 99999999999999999999", "215 UNIX", "215 Windows_NT",
                                   "227 (1,2,3,4,5,6)", "250 ok", "550 no", "226 done", "125 go", "331 pw"};
    TempPath local;
    CSocket* keepWinsock = CSocketNew();
    for (int round = 0; round < 300; round++) {
        CFtp ftp;
        ftp.state = 3 + (int32_t)(next() % 11);
        ftp.path = strdup("d/x.kvp");
        ftp.user = strdup("u");
        ftp.password = strdup("p");
        std::string text;
        for (int i = 0; i < 3; i++) {
            std::string line = replies[next() % 10];
            if (next() % 2)
                line[next() % line.size()] = (char)(next() & 255);
            text += line + (next() % 2 ? "\r\n" : "\n");
        }
        CFtpReply(&ftp, text.c_str(), (int32_t)text.size());

        CFtp lister;
        lister.listMode = true;
        lister.systemKind = (int32_t)(next() % 3);
        lister.file = NetLocalFileOpen(local.name.c_str());
        std::string data;
        for (int i = 0; i < 40; i++)
            data += (char)(next() % 4 == 0 ? '\n' : next() % 3 == 0 ? ' ' : 'a' + next() % 26);
        memcpy(lister.dataBuffer, data.data(), data.size());
        EXPECT_TRUE(CFtpWriteData(&lister, lister.dataBuffer, (int32_t)data.size()));
        EXPECT_LE(lister.kept, (int32_t)data.size());
    }
    CSocketDel(keepWinsock);
}

} // namespace
