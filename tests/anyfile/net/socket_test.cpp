// Sockets and host lookup: WinSock start and stop, binding, asynchronous connect and lookup
// events through the notify windows, receive errors, socket sets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../../anyfile/net/socket.h"
#include "netserver.h"

namespace {

using nettest::Listener;

// Dispatches the thread's messages until done() holds; false after the time limit.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 3000)
{
    DWORD start = GetTickCount();
    // The condition is tested before the clock, so one that already holds succeeds without
    // dispatching anything.
    while (!done()) {
        // Unsigned subtraction gives the elapsed time even if the tick count wraps in between.
        if (GetTickCount() - start > limitMs)
            return false;
        MSG msg;
        // Socket and lookup events arrive as window messages, so the callbacks run on this thread
        // inside DispatchMessageA. Without this loop no callback would come.
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(2);
    }
    return true;
}

// Events in order of arrival. errorAtConnect stays -1 until a connect event comes, which tells "no
// event" from "no error".
struct EventLog {
    std::vector<int32_t> events;
    int32_t errorAtConnect = -1;
};

void RecordEvent(CSocket* socket, int32_t event, void* data)
{
    EventLog* log = (EventLog*)data;
    log->events.push_back(event);
    // Read inside the callback, so that the value is the one the socket holds while this event is
    // delivered.
    if (event == FD_CONNECT)
        log->errorAtConnect = socket->lastError;
}

TEST(NetSocket, WinsockStartsWithTheFirstSocketAndStopsAfterTheLast)
{
    // Both orders of destruction are tried, since the count must not depend on which socket
    // started WinSock.
    for (bool firstDiesFirst : {true, false}) {
        // Holds only if no socket is alive from before, so tests in this process must delete the
        // ones they create.
        ASSERT_EQ(CSocketWinsockStarted(), 0);
        CSocket* a = CSocketNew();
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a->handle, (SOCKET)0);
        EXPECT_EQ(CSocketWinsockStarted(), 1);
        CSocket* b = CSocketNew();
        CSocketClose(b);   // a closed socket still counts until destroyed
        CSocketDel(firstDiesFirst ? a : b);
        EXPECT_EQ(CSocketWinsockStarted(), 1);
        CSocketDel(firstDiesFirst ? b : a);
        EXPECT_EQ(CSocketWinsockStarted(), 0);
    }
}

TEST(NetSocket, BindMovesToTheNextFreePortAndGivesUpAfterTen)
{
    nettest::WinsockForServers();
    // Ten consecutive ports taken by the test; the eleventh is left free.
    Listener first;
    std::vector<SOCKET> taken;
    // Together with the port of first this makes ten: if first has 5000, the loop takes 5001 to
    // 5009.
    for (uint16_t p = (uint16_t)(first.port + 1); p < first.port + 10; p++) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(p);
        // A port in use by someone else breaks the run, and the count check below then skips the
        // test.
        if (bind(s, (sockaddr*)&a, sizeof a) != 0) {
            closesocket(s);
            break;
        }
        taken.push_back(s);
    }
    if (taken.size() != 9) {
        // GTEST_SKIP returns from the test, so the sockets must be closed before it.
        for (SOCKET s : taken)
            closesocket(s);
        GTEST_SKIP() << "no ten consecutive free ports";
    }
    CSocket* all = CSocketNew();
    // All ten ports tried are taken, so the bind fails even though the eleventh was never occupied
    // by the test.
    EXPECT_EQ(CSocketBind(all, INADDR_LOOPBACK, first.port), SOCKET_ERR_BIND);
    EXPECT_NE(all->lastError, 0);
    CSocketDel(all);

    closesocket(taken.back());   // first.port + 9 becomes free
    CSocket* next = CSocketNew();
    // Nine ports are still taken, so success here shows that the tenth try is made.
    ASSERT_EQ(CSocketBind(next, INADDR_LOOPBACK, first.port), 0);
    uint16_t port = 0;
    uint32_t address = 0;
    ASSERT_EQ(CSocketLocalName(next, &address, &port), 0);
    EXPECT_EQ(port, first.port + 9);
    EXPECT_EQ(address, (uint32_t)INADDR_LOOPBACK);
    CSocketDel(next);
    taken.pop_back();
    for (SOCKET s : taken)
        closesocket(s);
}

TEST(NetSocket, AsynchronousConnectReportsThroughTheCallback)
{
    Listener server;
    CSocket* s = CSocketNew();
    EventLog log;
    // Registered before connecting, so that the connect event has a callback to go to.
    ASSERT_EQ(CSocketAsyncSelect(s, RecordEvent, &log, SOCKET_EVENT_CONNECT | SOCKET_EVENT_CLOSE), 0);
    int32_t r = CSocketConnect(s, INADDR_LOOPBACK, server.port);
    // A loopback connect may finish at once or stay in progress; the event is expected either way.
    EXPECT_TRUE(r == SOCKET_ERR_IN_PROGRESS || r == 0) << r;
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events[0], FD_CONNECT);
    EXPECT_EQ(log.errorAtConnect, 0);

    // The server closes: the close event follows.
    SOCKET accepted = server.Accept();
    // The connection must be accepted here so that the test holds the server's end and can close
    // it.
    ASSERT_NE(accepted, INVALID_SOCKET);
    uint32_t peer = 0;
    uint16_t peerPort = 0;
    EXPECT_EQ(CSocketPeerName(s, &peer, &peerPort), 0);
    EXPECT_EQ(peer, (uint32_t)INADDR_LOOPBACK);
    EXPECT_EQ(peerPort, server.port);
    closesocket(accepted);
    // The connect event is still in the log, so the close must be the second entry.
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() >= 2; }));
    EXPECT_EQ(log.events[1], FD_CLOSE);
    CSocketDel(s);
}

TEST(NetSocket, RefusedConnectEventCarriesTheError)
{
    uint16_t closed = nettest::ClosedPort();
    CSocket* s = CSocketNew();
    EventLog log;
    CSocketAsyncSelect(s, RecordEvent, &log, SOCKET_EVENT_CONNECT);
    int32_t r = CSocketConnect(s, INADDR_LOOPBACK, closed);
    // The refusal may come back from the call itself or later as an event, and both ways are
    // checked. The else branch expects no event.
    if (r == SOCKET_ERR_IN_PROGRESS) {
        ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
        EXPECT_EQ(log.events[0], FD_CONNECT);
        EXPECT_NE(log.errorAtConnect, 0);
    } else {
        EXPECT_EQ(r, SOCKET_ERR_CONNECT);
    }
    CSocketDel(s);
}

TEST(NetSocket, ConnectByTextTakesThePortFromTheText)
{
    Listener server;
    CSocket* s = CSocketNew();
    std::string text = "127.0.0.1:" + std::to_string(server.port);
    // Port 1 is passed as well, but the connection reaches server, so the port in the text wins.
    EXPECT_EQ(CSocketConnectText(s, text.c_str(), 1), 0);   // blocking socket: connected at once
    SOCKET accepted = server.Accept();
    EXPECT_NE(accepted, INVALID_SOCKET);
    closesocket(accepted);
    CSocketDel(s);

    CSocket* named = CSocketNew();
    // This text has no port, so the argument supplies it.
    EXPECT_EQ(CSocketConnectText(named, "localhost", server.port), 0);
    accepted = server.Accept();
    EXPECT_NE(accepted, INVALID_SOCKET);
    closesocket(accepted);
    CSocketDel(named);

    CSocket* portless = CSocketNew();
    // With no port in the text and 0 as the argument there is nothing to connect to.
    EXPECT_EQ(CSocketConnectText(portless, "127.0.0.1", 0), SOCKET_ERR_NO_PORT);
    CSocketDel(portless);
}

TEST(NetSocket, ListenAcceptSendReceive)
{
    CSocket* listener = CSocketNew();
    // Port 0 lets the system choose; CSocketLocalName then tells the client where to connect.
    ASSERT_EQ(CSocketBind(listener, INADDR_LOOPBACK, 0), 0);
    ASSERT_EQ(CSocketListen(listener), 0);
    uint16_t port = 0;
    ASSERT_EQ(CSocketLocalName(listener, nullptr, &port), 0);

    CSocket* client = CSocketNew();
    // The system completes the connection from the listen queue before it is accepted, so one
    // thread can play both sides without blocking.
    ASSERT_EQ(CSocketConnect(client, INADDR_LOOPBACK, port), 0);
    EXPECT_GT(CSocketWaitReadable(listener), 0);
    CSocket* served = CSocketAccept(listener);
    ASSERT_NE(served, nullptr);
    EXPECT_GT(CSocketWaitWritable(served), 0);
    EXPECT_EQ(CSocketSend(served, "hello", 5), 5);
    ASSERT_GT(CSocketWaitReadable(client), 0);
    // Zeroed so that the five bytes received are followed by a terminator for EXPECT_STREQ.
    char buffer[16] = {};
    EXPECT_EQ(CSocketReceive(client, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(CSocketWaitReadable(client), 0);   // nothing more within 50 ms
    CSocketDel(served);
    CSocketDel(client);
    CSocketDel(listener);
}

TEST(NetSocket, ReceiveErrorWritesOneLineAndGivesNothing)
{
    CSocket* s = CSocketNew();   // never connected
    char buffer[8];
    testing::internal::CaptureStdout();
    int32_t n = CSocketReceive(s, buffer, sizeof buffer);
    // Pushes buffered output into the capture before it is read; otherwise the line could be
    // missing.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    // An error gives 0 bytes, not a negative number, so lastError is what shows that something
    // went wrong.
    EXPECT_EQ(n, 0);
    EXPECT_NE(s->lastError, 0);
    char expected[64];
    snprintf(expected, sizeof expected, "socket error %d (0x%x)\n", s->lastError, s->lastError);
    EXPECT_EQ(out, expected);
    CSocketDel(s);
}

struct LookupResult {
    bool called = false;
    int32_t error = -1;
};

void LookupDone(CDns* dns, void* data)
{
    LookupResult* r = (LookupResult*)data;
    // Set by the callback and polled by PumpUntil; error is stored separately because a failed
    // lookup also calls back.
    r->called = true;
    r->error = CDnsLastError(dns);
}

TEST(NetDns, LookupAnswersThroughTheCallback)
{
    // A live socket keeps WinSock started during the lookups. The inner blocks destroy the CDns
    // objects before it is deleted.
    CSocket* keepWinsock = CSocketNew();
    {
        CDns dns;
        LookupResult result;
        // Without a callback there is no way to deliver the answer, so the call is refused at
        // once.
        EXPECT_EQ(CDnsLookup(&dns, nullptr, nullptr, "localhost"), DNS_ERR_NO_CALLBACK);
        // dns and result must outlive the lookup, as the callback writes through the pointer given
        // here.
        ASSERT_EQ(CDnsLookup(&dns, LookupDone, &result, "localhost"), 0);
        ASSERT_TRUE(PumpUntil([&] { return result.called; }, 5000));
        EXPECT_EQ(result.error, 0);
        EXPECT_EQ(CDnsAddress(&dns), (uint32_t)INADDR_LOOPBACK);

        // A name that cannot be put into a query (a label over 63 characters) fails without
        // anything being sent.
        LookupResult failed;
        std::string bad = std::string(70, 'q') + ".test";
        // The call itself still returns 0; the failure is reported through the callback like any
        // other answer. The same CDns is used again after its first lookup has finished.
        ASSERT_EQ(CDnsLookup(&dns, LookupDone, &failed, bad.c_str()), 0);
        ASSERT_TRUE(PumpUntil([&] { return failed.called; }, 5000));
        EXPECT_NE(failed.error, 0);
    }
    {
        CDns numeric;
        EXPECT_EQ(CDnsSetNumeric(&numeric, "127.0.0.1"), 0);
        EXPECT_EQ(CDnsAddress(&numeric), (uint32_t)INADDR_LOOPBACK);
        // Text that begins with a digit but is no address is rejected, and the object keeps the
        // error.
        EXPECT_NE(CDnsSetNumeric(&numeric, "1nohost"), 0);
        EXPECT_NE(CDnsLastError(&numeric), 0);
    }
    CSocketDel(keepWinsock);
}

TEST(NetSocket, SocketSetWaitsOnItsLists)
{
    Listener server;
    CSocket* quiet = CSocketNew();
    CSocket* talking = CSocketNew();
    ASSERT_EQ(CSocketConnect(quiet, INADDR_LOOPBACK, server.port), 0);
    // Accepting after each connect pairs a with quiet and b with talking; two connects in a row
    // would leave the pairing to the queue order.
    SOCKET a = server.Accept();
    ASSERT_EQ(CSocketConnect(talking, INADDR_LOOPBACK, server.port), 0);
    SOCKET b = server.Accept();
    nettest::SendAll(b, "x");
    // Gives the byte time to arrive, so the wait below finds talking readable.
    Sleep(20);

    CSocketSet set = {};
    // Five entries make the read list grow past its first four places.
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(CSocketSetAdd(&set, SOCKETSET_READ, quiet->handle), 0);
    // The only readable socket is the fifth entry, so the wait can count it only if the grown list
    // kept it.
    ASSERT_EQ(CSocketSetAdd(&set, SOCKETSET_READ, talking->handle), 0);
    // The four entries for quiet have no data and add nothing to the count.
    EXPECT_EQ(CSocketSetWait(&set), 1);
    CSocketSetRelease(&set);
    EXPECT_EQ(set.lists[0], nullptr);

    closesocket(a);
    closesocket(b);
    CSocketDel(quiet);
    CSocketDel(talking);
}

} // namespace
