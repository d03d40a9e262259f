// WinSock 1.1 stream sockets and asynchronous host lookup (internal to anyfile).
// Network events and lookup answers arrive as WM_USER at hidden notify windows of the thread
// that made the objects, and are handed to callbacks inside its message dispatch.
#ifndef ANYFILE_NET_SOCKET_H
#define ANYFILE_NET_SOCKET_H

#include <winsock2.h>
#include <windows.h>
#include <stdint.h>

enum {
    SOCKET_ERR_UNRESOLVED = 0x5201,
    SOCKET_ERR_NO_PORT = 0x5202,
    SOCKET_ERR_CONNECT = 0x5203,
    SOCKET_ERR_NAME = 0x5204,
    SOCKET_ERR_BIND = 0x5205,
    SOCKET_ERR_LISTEN = 0x5206,
    SOCKET_ERR_IN_PROGRESS = 0x5207,
    DNS_ERR_NO_CALLBACK = 0x9002,
    DNS_ERR_NO_WINDOW = 0x9003,
    DNS_ERR_NOT_STARTED = 0x9004
};

// The events the clients ask for (WinSock's FD_CONNECT and FD_CLOSE).
enum { SOCKET_EVENT_CONNECT = 0x10, SOCKET_EVENT_CLOSE = 0x20 };

// Socket waits are short polls: every wait on the user-interface thread is bounded.
enum { SOCKET_POLL_MS = 50 };

struct CSocket;
typedef void (*CSocketCallback)(CSocket* socket, int32_t event, void* data);

struct CSocket {
    int32_t lastError;      // last WinSock error of an operation (also of a failed connect event)
    SOCKET handle;          // 0 when there is none
    bool closed;            // the handle was closed by CSocketClose (its value is kept)
    HWND notify;            // hidden window receiving this socket's events, 0 until asked for
    CSocketCallback callback;
    void* data;
};

CSocket* CSocketNew(void);                 // a TCP stream socket; starts WinSock for the first
void     CSocketDel(CSocket* socket);      // stops WinSock after the last one
int32_t  CSocketClose(CSocket* socket);
int32_t  CSocketBind(CSocket* socket, uint32_t address, uint16_t port);   // host byte order
int32_t  CSocketListen(CSocket* socket);
int32_t  CSocketConnect(CSocket* socket, uint32_t address, uint16_t port);
int32_t  CSocketConnectText(CSocket* socket, const char* text, uint16_t port);
int32_t  CSocketLocalName(CSocket* socket, uint32_t* address, uint16_t* port);
int32_t  CSocketPeerName(CSocket* socket, uint32_t* address, uint16_t* port);
int32_t  CSocketWaitReadable(CSocket* socket);  // select's result after at most 50 ms
int32_t  CSocketWaitWritable(CSocket* socket);
int32_t  CSocketReceive(CSocket* socket, void* buffer, int32_t length);   // 0 on error
int32_t  CSocketSend(CSocket* socket, const void* buffer, int32_t length); // 0 on error
CSocket* CSocketAccept(CSocket* socket);
int32_t  CSocketAsyncSelect(CSocket* socket, CSocketCallback callback, void* data, int32_t events);
int32_t  CSocketWinsockStarted(void);      // 1 while WinSock is started for live sockets

struct CDns;
typedef void (*CDnsCallback)(CDns* dns, void* data);

struct CDns {
    int32_t lastError = 0;  // error half of the lookup's answer; 0 = resolved
    CDnsCallback callback = nullptr;
    void* data = nullptr;
    HWND notify = 0;
    // Heap block of MAXGETHOSTSTRUCT bytes. WinSock fills it from another thread, so a
    // block whose lookup is still pending at destruction is left to it, never freed.
    char* hostEntry = nullptr;
    HANDLE request = 0;

    CDns();
    ~CDns();
    CDns(const CDns&) = delete;
    CDns& operator=(const CDns&) = delete;
};

int32_t CDnsLookup(CDns* dns, CDnsCallback callback, void* data, const char* host);
int32_t CDnsSetNumeric(CDns* dns, const char* text);
int32_t CDnsLastError(const CDns* dns);
// The first address of the host entry, host byte order; 0 when there is none.
uint32_t CDnsAddress(const CDns* dns);
int32_t  CSocketConnectHost(CSocket* socket, const CDns* dns, uint16_t port);

// A set of three socket lists (read, write, exception) for one select.
struct CSocketSet {
    void* lists[3];
};
enum { SOCKETSET_READ = 0, SOCKETSET_WRITE = 1, SOCKETSET_EXCEPT = 2 };
int32_t CSocketSetAdd(CSocketSet* set, int32_t list, SOCKET handle);
int32_t CSocketSetWait(CSocketSet* set);
void    CSocketSetRelease(CSocketSet* set);

bool NetNotifyClassRegister(const char* className, WNDPROC proc, bool* registered);
// Hangs the creation parameter on the window as its property "0", and takes it off at the end.
void NetNotifyProperty(HWND window, UINT message, LPARAM lparam);
void* NetNotifyObject(HWND window);
// A hidden notify window of the class (registered on first use) carrying object as its
// property "0".
HWND NetNotifyWindowCreate(const char* className, WNDPROC proc, bool* registered, void* object);

#endif
