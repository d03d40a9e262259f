// HTTP downloads against a scripted server on 127.0.0.1: bodies in one or many receives,
// headers cut anywhere, missing lengths, early closes, the proxy, the log, refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../anyfile/net/http.h"
#include "../../../anyfile/net/transfer.h"
#include "netserver.h"

namespace {

using nettest::HttpServer;
using nettest::LogMark;
using nettest::ProgressLog;
using nettest::TempPath;

std::string Address(const HttpServer& server, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(server.listener.port) + "/" + path;
}

std::string Bytes(size_t count)
{
    std::string s(count, 0);
    for (size_t i = 0; i < count; i++)
        s[i] = (char)(i * 7 + 3);
    return s;
}

struct Download {
    int32_t result = -1;
    std::string body;
    ProgressLog progress;
};

void Fetch(Download& d, const std::string& address)
{
    TempPath local;
    d.result = FileInternetTransfer(local.name.c_str(), address.c_str(), nettest::ProgressRecorder, nullptr,
                                   &d.progress);
    d.body = local.Read();
}

// Keeps the process's proxy as it was around a test that sets one.
struct ProxyGuard {
    NetProxyStore saved = gNetProxy;
    ~ProxyGuard() { gNetProxy = saved; }
};

struct SplitCase {
    const char* name;
    std::vector<std::string> chunks;
    std::string body;
};

TEST(NetHttp, BodyAndHeaderAcrossReceives)
{
    const std::string kilo = Bytes(1000);
    const SplitCase cases[] = {
        {"one receive", {"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + kilo}, kilo},
        {"many receives",
         {"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n", kilo.substr(0, 300), kilo.substr(300, 300),
          kilo.substr(600)},
         kilo},
        {"line cut", {"HTTP/1.0 200 OK\r\nConte", "nt-Length: 10\r\n\r\n0123456789"}, "0123456789"},
        {"CR | LF in a line", {"HTTP/1.0 200 OK\r", "\nContent-Length: 10\r\n\r\n0123456789"}, "0123456789"},
        {"CR | LF of the empty line", {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r", "\n0123456789"},
         "0123456789"},
        {"empty line in the next receive", {"HTTP/1.0 200 OK\r\nContent-Length:10\r\n", "\r\n0123456789"},
         "0123456789"},
        {"status not examined", {"HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"}, "nope"},
        {"bare LF line ends", {"HTTP/1.0 200 OK\nContent-Length: 3\n\nabc"}, "abc"},
    };
    for (const SplitCase& c : cases) {
        HttpServer server;
        for (const std::string& chunk : c.chunks)
            server.chunks.push_back({chunk, 150});
        server.Start();
        Download d;
        Fetch(d, Address(server, "x.kvp"));
        EXPECT_EQ(d.result, 0) << c.name;
        EXPECT_EQ(d.body, c.body) << c.name;
        ASSERT_FALSE(d.progress.records.empty()) << c.name;
        const TransferProgressRecord& last = d.progress.records.back();
        EXPECT_EQ(last.total, c.body.size()) << c.name;
        EXPECT_EQ(last.done, c.body.size()) << c.name;
        EXPECT_EQ(last.state, HTTP_STATE_CLOSED) << c.name;
        EXPECT_EQ(last.protocol, 2) << c.name;
        server.Join();
        EXPECT_EQ(server.request, "GET /x.kvp HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.listener.port) +
                                      "\r\nAccept: */*\r\n\r\n")
            << c.name;
    }
}

// Without a proxy a server is asked for the path, as every server takes it, with its Host.
TEST(NetHttp, ADirectRequestAsksForThePathWithTheHost)
{
    const struct {
        const char* before;   // the address up to the host
        const char* after;    // what follows host and port
        const char* target;
    } cases[] = {
        {"http://", "/dir/room.kvp", "/dir/room.kvp"},
        {"http://bob:Pa55word@", "/a b.kvp?v=1", "/a%20b.kvp?v=1"},
        {"URL:http://", "", "/"},
    };
    for (const auto& c : cases) {
        HttpServer server;
        server.chunks = {{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", 0}};
        server.Start();
        std::string port = std::to_string(server.listener.port);
        Download d;
        Fetch(d, c.before + std::string("127.0.0.1:") + port + c.after);
        EXPECT_EQ(d.result, 0) << c.target;
        EXPECT_EQ(d.body, "ok") << c.target;
        server.Join();
        EXPECT_EQ(server.request, "GET " + std::string(c.target) + " HTTP/1.0\r\nHost: 127.0.0.1:" + port +
                                      "\r\nAccept: */*\r\n\r\n");
    }
}

TEST(NetHttp, NoContentLengthReportsNoTotal)
{
    HttpServer server;
    server.chunks = {{"HTTP/1.0 200 OK\r\n\r\n", 0}, {"first part ", 500}, {"second part", 500}};
    server.Start();
    Download d;
    Fetch(d, Address(server, "x.kvp"));
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.body, "first part second part");
    ASSERT_GE(d.progress.records.size(), 2u);
    for (const TransferProgressRecord& r : d.progress.records) {
        EXPECT_EQ(r.total, 0u);
        EXPECT_EQ(r.remaining, 0u);
    }
    EXPECT_EQ(d.progress.records.back().done, 22u);
}

TEST(NetHttp, ResponseCutShortIsAFailure)
{
    const std::vector<std::string> cuts[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n", Bytes(40)},   // body short of its length
        {"HTTP/1.0 200 OK\r\nContent-Le"},                                // header never ended
        {},                                                               // nothing at all
    };
    for (const auto& chunks : cuts) {
        HttpServer server;
        for (const std::string& chunk : chunks)
            server.chunks.push_back({chunk, 50});
        server.Start();
        Download d;
        Fetch(d, Address(server, "x.kvp"));
        EXPECT_EQ(d.result, HTTP_ERR_REMOTE_FILE) << chunks.size();
    }
}

TEST(NetHttp, ProxyGetsTheFullAddressWithoutUserInformation)
{
    ProxyGuard guard;
    HttpServer proxy;
    proxy.chunks = {{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nproxy", 0}};
    proxy.Start();
    std::string port = std::to_string(proxy.listener.port);
    ASSERT_EQ(FileInternetProxyStore("127.0.0.1", port.c_str()), 0);

    LogMark log("c:/CorvaneHttp.log");
    Download d;
    // The target host is never looked up: the proxy is asked for it.
    Fetch(d, "http://bob:Pa55word@server.example.invalid/dir/a b.kvp");
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.body, "proxy");
    proxy.Join();
    EXPECT_EQ(proxy.request, "GET http://server.example.invalid/dir/a%20b.kvp HTTP/1.0\r\nAccept: */*\r\n\r\n");

    std::string text = log.Since();
    EXPECT_EQ(text.find("Pa55word"), std::string::npos) << text;
    EXPECT_EQ(text.find("bob"), std::string::npos) << text;
    EXPECT_NE(text.find("-----------------------------------------------------------------------------\n"
                        "** Proxy address: '127.0.0.1'  port: " + port + "\n"
                        "-> GET http://server.example.invalid/dir/a%20b.kvp HTTP/1.0\n"
                        "-> Accept: */*\n"
                        "HTTP/1.0 200 OK\n"
                        "Content-Length: 5\n"
                        "** result: httpErrorNone\n"),
              std::string::npos)
        << text;
}

TEST(NetHttp, ProxyStoreKeepsItsValueForEmptyTexts)
{
    ProxyGuard guard;
    ASSERT_EQ(FileInternetProxyStore("proxy.example", "8080"), 0);
    EXPECT_EQ(FileInternetProxyStore("", "99"), 0);
    EXPECT_EQ(FileInternetProxyStore(nullptr, nullptr), 0);
    EXPECT_STREQ(gNetProxy.address, "proxy.example");
    EXPECT_STREQ(gNetProxy.port, "8080");
    EXPECT_EQ(FileInternetProxyStore("other.example", ""), 0);
    EXPECT_STREQ(gNetProxy.address, "other.example");
    EXPECT_STREQ(gNetProxy.port, "8080");
    // Texts that do not fit the store are refused whole.
    EXPECT_EQ(FileInternetProxyStore(std::string(80, 'a').c_str(), "1"), 1);
    EXPECT_EQ(FileInternetProxyStore("third.example", "12345678"), 1);
    EXPECT_STREQ(gNetProxy.address, "other.example");

    char address[] = "1set.example";
    char port[] = "18080";
    EXPECT_EQ(FileInternetSetProxy(address, port), 0);
    EXPECT_STREQ(gNetProxy.address, "set.example");
    EXPECT_STREQ(gNetProxy.port, "8080");
    EXPECT_EQ(FileInternetSetProxy(nullptr, port), 1);
}

TEST(NetHttp, ConnectionAndLookupFailures)
{
    Download refused;
    Fetch(refused, "http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/x.kvp");
    EXPECT_EQ(refused.result, HTTP_ERR_CONNECT);

    Download unknown;
    Fetch(unknown, "http://" + std::string(70, 'q') + ".test/x.kvp");
    EXPECT_EQ(unknown.result, HTTP_ERR_ABORT);

    // Cancelled at the first progress call, while the host is still being looked up.
    HttpServer server;
    server.acceptMs = 300;
    server.Start();
    Download cancelled;
    cancelled.progress.cancelAtCall = 0;
    Fetch(cancelled, "http://localhost:" + std::to_string(server.listener.port) + "/x.kvp");
    EXPECT_EQ(cancelled.result, HTTP_ERR_ABORT);
}

TEST(NetHttp, NamedHostIsLookedUp)
{
    HttpServer server;
    server.chunks = {{"HTTP/1.0 200 OK\r\n\r\nnamed", 0}};
    server.Start();
    Download d;
    Fetch(d, "http://localhost:" + std::to_string(server.listener.port) + "/x.kvp");
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.body, "named");
}

TEST(NetHttp, RefusedAddressesSendNothing)
{
    HttpServer server;
    server.acceptMs = 300;
    server.Start();
    std::string base = "http://127.0.0.1:" + std::to_string(server.listener.port) + "/";
    TempPath local;
    const std::string refused[] = {
        base + "a%0D%0AX-Injected:%20y.kvp",
        base + "a\r\nX-Injected: y.kvp",
        base + "a%00.kvp",
        base + std::string(260, 'a'),
        "mailto:someone@example.com",
        "C:\\temp\\x.kvp",
    };
    for (const std::string& address : refused)
        EXPECT_EQ(FileInternetTransfer(local.name.c_str(), address.c_str(), nullptr, nullptr, nullptr), 0x5101)
            << address;
    // A local name that is itself an address.
    EXPECT_EQ(FileInternetTransfer("http://127.0.0.1/x", (base + "x.kvp").c_str(), nullptr, nullptr, nullptr), 0x5101);
    server.Join();
    EXPECT_FALSE(server.connected);
}

TEST(NetHttp, LocalFileThatCannotBeMade)
{
    HttpServer server;
    server.acceptMs = 300;
    server.Start();
    TempPath folder;
    std::string local = folder.name + "\\no such folder\\x.kvp";
    EXPECT_EQ(FileInternetTransfer(local.c_str(), Address(server, "x.kvp").c_str(), nullptr, nullptr, nullptr),
              HTTP_ERR_LOCAL_FILE);
}

// Replies cut at random places and random header bytes never crash the header parser, and it
// never claims more bytes than it was given.
TEST(NetHttp, MutatedHeadersAreHandled)
{
    const std::string seed = "HTTP/1.0 200 OK\r\nContent-Length: 1234\r\nX: y\r\n\r\nbody";
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    CHttp http;
    for (int round = 0; round < 500; round++) {
        std::string text = seed;
        for (int e = 0; e < 4; e++)
            text[next() % text.size()] = (char)(next() & 255);
        if (round % 3 == 0)
            text = std::string("Content-Length: ") + std::string(next() % 40, '9') + "\r\n\r\n";
        http.state = HTTP_STATE_HEADER;
        http.headerLine.clear();
        http.pendingCR = false;
        size_t at = 0;
        while (at < text.size() && http.state == HTTP_STATE_HEADER) {
            int32_t piece = (int32_t)std::min<size_t>(1 + next() % 7, text.size() - at);
            int32_t used = CHttpParseHeader(&http, text.data() + at, piece);
            ASSERT_GE(used, 0);
            ASSERT_LE(used, piece);
            at += (size_t)piece;
        }
        http.state = HTTP_STATE_NUL;
    }
}

} // namespace
