// Asynchronous host lookup answered as a window message at a hidden notify window.
#include "socket.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Resolves a host into a WinSock host entry held in the CDns block. CDnsLookup creates the hidden
// window on first use and starts the lookup; the answer comes as WM_USER once the thread
// dispatches messages, and DnsAnswer then runs the callback. CDnsSetNumeric fills the same block
// at once, without window or callback. CDnsAddress reads whichever result is there.
const char kDnsClass[] = "/Internet/DNS/AsyncNotify";
bool gDnsClassRegistered = false;

void DnsAnswer(HWND window, WPARAM wparam, LPARAM lparam)
{
    CDns* dns = (CDns*)NetNotifyObject(window);
    // An answer whose handle is not that of the current request belongs to another lookup and is
    // dropped.
    if (!dns || !dns->request || (HANDLE)wparam != dns->request)
        return;
    dns->lastError = WSAGETASYNCERROR(lparam);
    // Cleared before the callback, which may start a new lookup whose handle must survive.
    dns->request = 0;
    // An exception must not pass through the window procedure into the system code that called it.
    try {
        if (dns->callback)
            dns->callback(dns, dns->data);
    } catch (...) {
    }
}

LRESULT CALLBACK DnsNotifyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_USER:
        DnsAnswer(window, wparam, lparam);
        return 0;
    default:
        NetNotifyProperty(window, message, lparam);
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

// The buffer WinSock fills, laid out as a host entry.
struct NumericEntry {
    hostent entry;
    char* addressList[2];
    char* aliasList[1];
    in_addr address;
    char name[1];
};

} // namespace

CDns::CDns()
{
    hostEntry = (char*)calloc(1, MAXGETHOSTSTRUCT);
    NetNotifyClassRegister(kDnsClass, DnsNotifyProc, &gDnsClassRegistered);
}

CDns::~CDns()
{
    if (request) {
        WSACancelAsyncRequest(request);
        // The lookup may still be writing into the block from another thread: leave it.
        hostEntry = nullptr;
    }
    if (notify)
        DestroyWindow(notify);
    free(hostEntry);
}

int32_t CDnsLookup(CDns* dns, CDnsCallback callback, void* data, const char* host)
{
    if (!callback)
        return DNS_ERR_NO_CALLBACK;
    if (!dns->hostEntry)
        return DNS_ERR_NOT_STARTED;
    if (!dns->notify)
        dns->notify = NetNotifyWindowCreate(kDnsClass, DnsNotifyProc, &gDnsClassRegistered, dns);
    if (!dns->notify)
        return DNS_ERR_NO_WINDOW;
    dns->callback = callback;
    dns->data = data;
    dns->request = WSAAsyncGetHostByName(dns->notify, WM_USER, host, dns->hostEntry, MAXGETHOSTSTRUCT);
    if (!dns->request) {
        dns->lastError = WSAGetLastError();
        return DNS_ERR_NOT_STARTED;
    }
    return 0;
}

int32_t CDnsSetNumeric(CDns* dns, const char* text)
{
    if (!dns->hostEntry)
        return 1;
    NumericEntry* e = (NumericEntry*)dns->hostEntry;
    memset(e, 0, sizeof *e);
    e->address.s_addr = inet_addr(text);
    // The list points back into the block itself, so the entry stays valid as long as hostEntry
    // does.
    e->addressList[0] = (char*)&e->address;
    e->entry.h_name = e->name;
    e->entry.h_aliases = e->aliasList;
    e->entry.h_addrtype = AF_INET;
    e->entry.h_length = 4;
    e->entry.h_addr_list = e->addressList;
    // A text that is no dotted address resolves to nothing, like a failed lookup.
    dns->lastError = e->address.s_addr == INADDR_NONE && strcmp(text, "255.255.255.255") != 0
                         ? WSAHOST_NOT_FOUND : 0;
    return dns->lastError ? 1 : 0;
}

int32_t CDnsLastError(const CDns* dns)
{
    return dns->lastError;
}

uint32_t CDnsAddress(const CDns* dns)
{
    // The block starts zeroed, so before a lookup the address type does not match and the result
    // is 0.
    const hostent* entry = (const hostent*)dns->hostEntry;
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list
        || !entry->h_addr_list[0])
        return 0;
    return ntohl(((const in_addr*)entry->h_addr_list[0])->s_addr);
}

int32_t CSocketConnectHost(CSocket* socket, const CDns* dns, uint16_t port)
{
    return CSocketConnect(socket, CDnsAddress(dns), port);
}
