// Stream sockets whose network events arrive as window messages at a hidden notify window.
#include "socket.h"
#include "../fileservices.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "textcopy.h"

namespace {

// Wraps WinSock stream sockets in heap objects, counts them so that WinSock runs only while one
// holds a handle, and builds growable handle lists for select. SocketWrap counts each valid handle
// and CSocketDel uncounts it; the last one stops WinSock. CSocketAsyncSelect gives a socket a
// hidden window, and its events then pass through SocketNotifyProc and SocketEvent to the
// callback. Closing and deleting are separate steps: a closed socket keeps its handle value and
// its place in the count until CSocketDel.
const char kSocketClass[] = "/Internet/socket/AsyncNotify";
const char kObjectProp[] = "0";   // the notify window's object

// Process-wide: WinSock runs while any socket object is alive.
int32_t gLiveSockets = 0;
bool gWinsockStarted = false;
bool gWinsockStartFailed = false;
bool gSocketClassRegistered = false;

// Clearing the started flag makes the next CSocketNew call WSAStartup again, which keeps start and
// cleanup calls paired.
void WinsockStop()
{
    if (gWinsockStarted)
        WSACleanup();
    gWinsockStarted = false;
    gWinsockStartFailed = false;
}

void SocketEvent(HWND window, WPARAM wparam, LPARAM lparam)
{
    CSocket* socket = (CSocket*)NetNotifyObject(window);
    // Events still queued for a handle that was closed since belong to no connection.
    if (!socket || socket->closed || (SOCKET)wparam != socket->handle || !socket->callback)
        return;
    // The event's error half (a refused connection, a reset) is kept for the callback.
    socket->lastError = WSAGETSELECTERROR(lparam);
    // The callback may destroy the socket and this window: nothing is touched after it.
    try {
        // An exception must not unwind through the system's message dispatch, so it ends here.
        socket->callback(socket, WSAGETSELECTEVENT(lparam), socket->data);
    } catch (...) {
    }
}

LRESULT CALLBACK SocketNotifyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_USER:
        SocketEvent(window, wparam, lparam);
        return 0;
    default:
        // DefWindowProcA must still see the message after the property is handled: its nonzero
        // answer to WM_NCCREATE is what lets the window be created.
        NetNotifyProperty(window, message, lparam);
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

timeval PollTime()
{
    timeval t;
    t.tv_sec = 0;
    t.tv_usec = SOCKET_POLL_MS * 1000;
    return t;
}

sockaddr_in AddressMake(uint32_t address, uint16_t port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Either output may be null when the caller wants only the other one. The outputs are left
// untouched on failure.
int32_t NameGet(CSocket* socket, bool peer, uint32_t* address, uint16_t* port)
{
    if (!socket || !socket->handle)
        return SOCKET_ERR_NAME;
    sockaddr_in a;
    int length = sizeof a;
    int r = peer ? getpeername(socket->handle, (sockaddr*)&a, &length)
                 : getsockname(socket->handle, (sockaddr*)&a, &length);
    if (r == SOCKET_ERROR) {
        socket->lastError = WSAGetLastError();
        return SOCKET_ERR_NAME;
    }
    if (address)
        *address = ntohl(a.sin_addr.s_addr);
    if (port)
        *port = ntohs(a.sin_port);
    return 0;
}

// Returns 1 when ready, 0 on timeout and SOCKET_ERROR on failure. A missing or closed socket also
// gives 0, so a caller that loops on 0 needs its own way out.
int32_t Wait(CSocket* socket, bool write)
{
    if (!socket || !socket->handle || socket->closed)
        return 0;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket->handle, &set);
    timeval t = PollTime();
    int r = select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &t);
    if (r == SOCKET_ERROR)
        socket->lastError = WSAGetLastError();
    return r;
}

// Wraps a handle made by socket() or accept(): counted until the object is destroyed.
CSocket* SocketWrap(SOCKET handle)
{
    CSocket* socket = (CSocket*)calloc(1, sizeof(CSocket));
    if (!socket) {
        // The handle belongs to this function from the call on, so it is closed when no object can
        // hold it.
        if (handle != INVALID_SOCKET)
            closesocket(handle);
        return nullptr;
    }
    // A failed creation still yields an object, so that the caller can read lastError.
    // INVALID_SOCKET is stored as 0 because the other functions test for a zero handle; such an
    // object is not counted.
    if (handle == INVALID_SOCKET) {
        socket->lastError = WSAGetLastError();
        socket->handle = 0;
    } else {
        socket->handle = handle;
        gLiveSockets++;
    }
    return socket;
}

} // namespace

void NetNotifyProperty(HWND window, UINT message, LPARAM lparam)
{
    if (message == WM_NCCREATE)
        SetPropA(window, kObjectProp, ((CREATESTRUCTA*)lparam)->lpCreateParams);
    else if (message == WM_NCDESTROY)
        RemovePropA(window, kObjectProp);
}

void* NetNotifyObject(HWND window)
{
    return GetPropA(window, kObjectProp);
}

bool NetNotifyClassRegister(const char* className, WNDPROC proc, bool* registered)
{
    if (*registered)
        return true;
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = FileModuleInstance();
    wc.lpszClassName = className;
    // A class that already exists counts as success, and its windows then run the procedure it was
    // registered with. The flag is set only on success, so a failed registration is tried again at
    // the next window.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    *registered = true;
    return true;
}

HWND NetNotifyWindowCreate(const char* className, WNDPROC proc, bool* registered, void* object)
{
    if (!NetNotifyClassRegister(className, proc, registered))
        return 0;
    // Style 0 lacks WS_VISIBLE and the size is zero, so the window never shows. The last argument
    // reaches NetNotifyProperty through WM_NCCREATE.
    return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, 0, 0, FileModuleInstance(), object);
}

CSocket* CSocketNew(void)
{
    if (!gWinsockStarted) {
        WSADATA data;
        if (WSAStartup(MAKEWORD(1, 1), &data) == 0) {
            gWinsockStarted = true;
            gWinsockStartFailed = false;
        } else {
            gWinsockStartFailed = true;
        }
    }
    CSocket* socket = SocketWrap(gWinsockStarted ? ::socket(AF_INET, SOCK_STREAM, 0) : INVALID_SOCKET);
    // If no handle was obtained and no other socket is alive, no later CSocketDel would bring the
    // count to zero, so WinSock is stopped here.
    if (gLiveSockets == 0 && gWinsockStarted)
        WinsockStop();
    return socket;
}

void CSocketDel(CSocket* socket)
{
    if (!socket)
        return;
    // The window goes first, so that no event still queued for it can reach the object once it is
    // freed.
    if (socket->notify)
        DestroyWindow(socket->notify);
    if (socket->handle) {
        // A handle already closed must not be closed again, since its value may by now belong to
        // another socket. It is still uncounted below.
        if (!socket->closed)
            closesocket(socket->handle);
        socket->handle = 0;
        if (--gLiveSockets == 0)
            WinsockStop();
    }
    free(socket);
}

int32_t CSocketWinsockStarted(void)
{
    return gWinsockStarted ? 1 : 0;
}

int32_t CSocketClose(CSocket* socket)
{
    if (!socket || !socket->handle || socket->closed)
        return 0;
    // Set before the call, so the socket counts as closed even if closesocket fails, and events
    // still queued for it are dropped.
    socket->closed = true;
    if (closesocket(socket->handle) == SOCKET_ERROR) {
        socket->lastError = WSAGetLastError();
        return socket->lastError;
    }
    socket->lastError = 0;
    return 0;
}

int32_t CSocketBind(CSocket* socket, uint32_t address, uint16_t port)
{
    if (!socket || !socket->handle)
        return SOCKET_ERR_BIND;
    // Tries ten ports in a row: 2000 goes on to 2009 while each bind fails. The port taken may
    // therefore differ from the one asked for; CSocketLocalName tells which it is. Port 0 lets the
    // system choose.
    for (int attempt = 0; attempt < 10; attempt++) {
        sockaddr_in a = AddressMake(address, (uint16_t)(port + attempt));
        if (bind(socket->handle, (sockaddr*)&a, sizeof a) == 0)
            return 0;
        socket->lastError = WSAGetLastError();
    }
    return SOCKET_ERR_BIND;
}

int32_t CSocketListen(CSocket* socket)
{
    if (!socket || !socket->handle || listen(socket->handle, 1) == SOCKET_ERROR) {
        if (socket)
            socket->lastError = WSAGetLastError();
        return SOCKET_ERR_LISTEN;
    }
    return 0;
}

int32_t CSocketConnect(CSocket* socket, uint32_t address, uint16_t port)
{
    if (!socket || !socket->handle)
        return SOCKET_ERR_CONNECT;
    sockaddr_in a = AddressMake(address, port);
    if (connect(socket->handle, (sockaddr*)&a, sizeof a) == 0) {
        socket->lastError = 0;
        return 0;
    }
    socket->lastError = WSAGetLastError();
    // A non-blocking socket, as CSocketAsyncSelect makes it, normally lands here: the connection
    // goes on in the background and its outcome arrives as a connect event.
    return socket->lastError == WSAEWOULDBLOCK ? SOCKET_ERR_IN_PROGRESS : SOCKET_ERR_CONNECT;
}

int32_t CSocketConnectText(CSocket* socket, const char* text, uint16_t port)
{
    if (!socket || !text)
        return SOCKET_ERR_CONNECT;
    const char* colon = strchr(text, ':');
    size_t hostLength = colon ? (size_t)(colon - text) : strlen(text);
    char host[256];
    if (!TextCopyPart(host, sizeof host, text, hostLength))
        return SOCKET_ERR_UNRESOLVED;
    // A port in the text wins over the argument: "host:8080" connects to 8080, while "host:" keeps
    // the port passed in.
    if (colon && colon[1])
        port = (uint16_t)atoi(colon + 1);
    if (port == 0)
        return SOCKET_ERR_NO_PORT;

    uint32_t address;
    if (host[0] >= '0' && host[0] <= '9') {
        address = ntohl(inet_addr(host));
    } else {
        // This lookup blocks the calling thread until it is answered, unlike CDnsLookup, which
        // reports through a callback.
        hostent* entry = gethostbyname(host);
        if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) {
            socket->lastError = WSAGetLastError();
            return SOCKET_ERR_UNRESOLVED;
        }
        address = ntohl(((in_addr*)entry->h_addr_list[0])->s_addr);
    }
    return CSocketConnect(socket, address, port);
}

int32_t CSocketLocalName(CSocket* socket, uint32_t* address, uint16_t* port)
{
    return NameGet(socket, false, address, port);
}

int32_t CSocketPeerName(CSocket* socket, uint32_t* address, uint16_t* port)
{
    return NameGet(socket, true, address, port);
}

int32_t CSocketWaitReadable(CSocket* socket)
{
    return Wait(socket, false);
}

int32_t CSocketWaitWritable(CSocket* socket)
{
    return Wait(socket, true);
}

// A result of 0 can mean that the peer closed, that the call failed, that nothing had arrived on a
// non-blocking socket, or that the arguments were refused. lastError is not cleared on success, so
// it may still hold an older error.
int32_t CSocketReceive(CSocket* socket, void* buffer, int32_t length)
{
    if (!socket || !socket->handle || socket->closed || length <= 0)
        return 0;
    int r = recv(socket->handle, (char*)buffer, length, 0);
    if (r == SOCKET_ERROR) {
        socket->lastError = WSAGetLastError();
        printf("socket error %d (0x%x)\n", socket->lastError, socket->lastError);
        return 0;
    }
    return r;
}

// May send fewer bytes than asked, so the caller has to continue from the returned count.
int32_t CSocketSend(CSocket* socket, const void* buffer, int32_t length)
{
    if (!socket || !socket->handle || socket->closed || length <= 0)
        return 0;
    int r = send(socket->handle, (const char*)buffer, length, 0);
    if (r == SOCKET_ERROR) {
        socket->lastError = WSAGetLastError();
        return 0;
    }
    return r;
}

CSocket* CSocketAccept(CSocket* socket)
{
    if (!socket || !socket->handle || socket->closed)
        return nullptr;
    SOCKET handle = accept(socket->handle, nullptr, nullptr);
    if (handle == INVALID_SOCKET) {
        socket->lastError = WSAGetLastError();
        return nullptr;
    }
    // The new object is counted on its own and needs its own CSocketDel. If the listener has
    // selected events, WinSock lets the accepted handle inherit them; they reach the listener's
    // window, where SocketEvent drops them because the handle differs, until CSocketAsyncSelect is
    // called on the new object.
    return SocketWrap(handle);
}

int32_t CSocketAsyncSelect(CSocket* socket, CSocketCallback callback, void* data, int32_t events)
{
    if (!socket || !socket->handle)
        return SOCKET_ERR_CONNECT;
    // The window is made once, at the first request for events, and reused by later calls until
    // CSocketDel destroys it.
    if (!socket->notify && events != 0)
        socket->notify = NetNotifyWindowCreate(kSocketClass, SocketNotifyProc, &gSocketClassRegistered, socket);
    socket->callback = callback;
    socket->data = data;
    if (!socket->notify)
        return 0;
    // Each call replaces the earlier event selection and also switches the socket to non-blocking
    // mode. The callback is stored beforehand, so the first event finds it.
    if (WSAAsyncSelect(socket->handle, socket->notify, WM_USER, events) == SOCKET_ERROR) {
        socket->lastError = WSAGetLastError();
        return socket->lastError;
    }
    return 0;
}

// ---- Socket set ----------------------------------------------------------------------------
// Each list is one heap block: a capacity word, then the layout select takes (a count word and
// the handles), the handles followed by a terminating -1.

namespace {

struct SocketList {
    u_int capacity;
    fd_set set;   // fd_array really holds capacity entries
};

// Counts only the handles the block holds, not the full fd_array of the declared type. With 4-byte
// handles, capacity 4 needs 4 + 4 + 16 = 24 bytes, so a SocketList must not be copied by value.
size_t SocketListBytes(u_int capacity)
{
    return offsetof(SocketList, set) + offsetof(fd_set, fd_array) + capacity * sizeof(SOCKET);
}

// A list that was never filled becomes null, which select takes as nothing to watch.
fd_set* SocketListSet(void* list)
{
    return list ? &((SocketList*)list)->set : nullptr;
}

} // namespace

int32_t CSocketSetAdd(CSocketSet* set, int32_t which, SOCKET handle)
{
    if (!set || which < 0 || which > 2)
        return 1;
    SocketList* list = (SocketList*)set->lists[which];
    u_int count = list ? list->set.fd_count : 0;
    u_int capacity = list ? list->capacity : 0;
    // Room is needed for the new handle and the terminator. Capacity grows in steps of four: an
    // empty list gets 4 entries, which hold three handles, and the fourth handle raises it to 8.
    if (count + 2 > capacity) {
        u_int grown = (count + 2 + 3) & ~3u;
        SocketList* bigger = (SocketList*)realloc(list, SocketListBytes(grown));
        // The old block is still valid and still in the set when realloc fails, so the handles
        // added before are kept.
        if (!bigger)
            return 3;
        bigger->capacity = grown;
        bigger->set.fd_count = count;
        list = bigger;
        set->lists[which] = list;
    }
    list->set.fd_array[count] = handle;
    list->set.fd_count = count + 1;
    list->set.fd_array[count + 1] = (SOCKET)-1;
    return 0;
}

int32_t CSocketSetWait(CSocketSet* set)
{
    if (!set)
        return SOCKET_ERROR;
    timeval t = PollTime();
    // select rewrites each list to hold just the ready handles, and a timeout empties them.
    // Release the set and add the handles again before another wait.
    return select(0, SocketListSet(set->lists[0]), SocketListSet(set->lists[1]),
                  SocketListSet(set->lists[2]), &t);
}

void CSocketSetRelease(CSocketSet* set)
{
    if (!set)
        return;
    // Nulling each pointer lets the set be filled again and makes a second release harmless. The
    // pointers must also be null before the first add, which would otherwise read them as blocks.
    for (void*& list : set->lists) {
        free(list);
        list = nullptr;
    }
}
