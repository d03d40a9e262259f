// FTP download: log in, change into the path's folders, open a passive (or active) data
// connection and retrieve one file or listing into a local file. The reply handling is a state
// machine over the three-digit reply codes; the driver pumps until the client is not busy.
#include "ftp.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <algorithm>
#include <string>

// Drives an FTP session as a conversation. CFtpPump reads the control connection, CFtpReply cuts
// the text into lines, and FtpReplyLine moves ftp->state on and sends the next commands. Log-in
// runs from CFtpConnect through USER, PASS, SYST and TYPE to the ready state. CFtpRetrieve then
// changes folders and asks for a data connection, after which FtpRetrievalGroup requests the file
// or listing. Received blocks pass through dataBuffer into the local file. Failures go through
// CFtpFail, which closes the sockets and the file.
uint32_t gFtpAcceptLimitMs = 60000;

namespace {

void FtpLog(CFtp* ftp, int32_t kind, const char* text, ptrdiff_t length = -1)
{
    NetLog(kFtpLogPath, kind, text, length, ftp->userGiven ? ftp->user : nullptr, ftp->password);
}

void FtpNote(CFtp* ftp, const char* text)
{
    FtpLog(ftp, NETLOG_NOTE, text);
}

// Sent lines are logged as they go, except that the login commands show only their word.
void FtpLogSent(CFtp* ftp, const char* text, int32_t length)
{
    int32_t at = 0;
    while (at < length) {
        int32_t end = at;
        while (end < length && text[end] != '\n')
            end++;
        if (end < length)
            end++;
        if (end - at >= 5 && (strncasecmp(text + at, "PASS ", 5) == 0 || strncasecmp(text + at, "USER ", 5) == 0))
            FtpLog(ftp, NETLOG_SENT, text + at, 4);
        else
            FtpLog(ftp, NETLOG_SENT, text + at, end - at);
        at = end;
    }
}

bool FtpSendRaw(CFtp* ftp, const char* text, int32_t length)
{
    FtpLogSent(ftp, text, length);
    // A partial send counts as a lost connection, since the rest is not sent again.
    if (CSocketSend(ftp->control, text, length) != length) {
        CFtpFail(ftp, FTP_ERR_CONNECT);
        return false;
    }
    return true;
}

bool CFtpSend(CFtp* ftp, const char* text, int32_t length)
{
    // Set while handling the SYST replies. With it, "CWD a\r\nPASV\r\n" goes out as two sends
    // instead of one.
    if (!ftp->singleCommand)
        return FtpSendRaw(ftp, text, length);
    // A server that drops commands sent together gets them one line per send.
    int32_t at = 0;
    while (at < length) {
        int32_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            end++;
        while (end < length && (text[end] == '\r' || text[end] == '\n'))
            end++;
        if (!FtpSendRaw(ftp, text + at, end - at))
            return false;
        at = end;
    }
    return true;
}

bool FtpSendText(CFtp* ftp, const std::string& text)
{
    return CFtpSend(ftp, text.data(), (int32_t)text.size());
}

std::string Format(const char* format, const char* text)
{
    char line[600];
    snprintf(line, sizeof line, format, text);
    return line;
}

void FtpDataClose(CFtp* ftp)
{
    CSocketClose(ftp->data);
    NetLocalFileClose(&ftp->file);
}

int32_t FtpProgress(CFtp* ftp)
{
    NetProgressCall call = {};
    call.protocol = 1;
    call.state = ftp->state;
    call.total = ftp->expected;
    call.done = ftp->done;
    call.force = ftp->state == FTP_STATE_DATA_CLOSED;
    call.elapsedAtLeastOne = true;
    call.callback = ftp->progress;
    call.data = ftp->progressData;
    // A nonzero answer asks to stop, and the callers turn it into FTP_ERR_ABORT.
    return NetProgressReport(&ftp->timing, call);
}

void FtpAddressNote(CFtp* ftp, const char* format, uint32_t a1, int32_t p1, uint32_t a2, int32_t p2)
{
    char note[160];
    // Addresses are in host byte order with the first number in the top byte, so 0x7F000001 prints
    // as 127.0.0.1.
    snprintf(note, sizeof note, format, a1 >> 24, (a1 >> 16) & 255, (a1 >> 8) & 255, a1 & 255, p1,
             a2 >> 24, (a2 >> 16) & 255, (a2 >> 8) & 255, a2 & 255, p2);
    FtpNote(ftp, note);
}

// Receives one block of the data connection, vets and writes it; false when nothing more is
// to be had right now (or the client failed).
bool FtpDataReceiveOne(CFtp* ftp)
{
    if (!ftp->data || ftp->data->closed || CSocketWaitReadable(ftp->data) <= 0)
        return false;
    if (ftp->kept >= ftp->dataSize)
        ftp->kept = 0;   // a listing line longer than the buffer is dropped
    // New bytes go behind an unfinished listing line. With 10 bytes kept and 50 received, 60 are
    // handed to CFtpWriteData.
    int32_t n = CSocketReceive(ftp->data, ftp->dataBuffer + ftp->kept, ftp->dataSize - ftp->kept);
    if (n <= 0)
        return false;
    // Must run before done is raised, because the check takes done as the file offset of this
    // block. It sees only the new bytes, not the kept ones.
    if (CFtpPrefixCheck(ftp, (const uint8_t*)ftp->dataBuffer + ftp->kept, n)) {
        CFtpFail(ftp, FTP_ERR_ABORT_PREFIX);
        return false;
    }
    ftp->done += (uint32_t)n;
    if (!CFtpWriteData(ftp, ftp->dataBuffer, ftp->kept + n)) {
        CFtpFail(ftp, FTP_ERR_LOCAL_FILE);
        return false;
    }
    return true;
}

// The data connection closed: read what is still queued, report, then finish or fail.
void FtpDataClosed(CFtp* ftp)
{
    while (ftp->state == FTP_STATE_TRANSFER && FtpDataReceiveOne(ftp)) {
    }
    // Receiving may have failed the client, and that error must not be overwritten by a finish.
    if (ftp->state != FTP_STATE_TRANSFER)
        return;
    ftp->state = FTP_STATE_DATA_CLOSED;
    if (FtpProgress(ftp)) {
        CFtpFail(ftp, FTP_ERR_ABORT);
        return;
    }
    // An expected size of 0 means unknown, and then the closing of the connection alone marks the
    // end.
    if (ftp->expected > 0 && ftp->done < ftp->expected) {
        CFtpFail(ftp, FTP_ERR_REMOTE_FILE);
        return;
    }
    FtpDataClose(ftp);
    ftp->state = FTP_STATE_FINISHED;
}

void FtpEvent(CSocket* socket, int32_t event, void* data)
{
    CFtp* ftp = (CFtp*)data;
    if (socket == ftp->control && event == FD_CONNECT) {
        if (ftp->state != FTP_STATE_CONNECTING)
            return;
        if (socket->lastError) {
            CFtpFail(ftp, FTP_ERR_CONNECT);
            return;
        }
        // Kept for later: passive connections go to this address, and active ones are accepted
        // only from it.
        CSocketPeerName(ftp->control, &ftp->serverAddress, nullptr);
        ftp->state = FTP_STATE_CONNECTED;
    } else if (socket == ftp->data && event == FD_CLOSE) {
        if (ftp->state == FTP_STATE_TRANSFER)
            FtpDataClosed(ftp);
        else if (ftp->state >= FTP_STATE_PASSIVE && ftp->state <= FTP_STATE_RETRIEVE)
            ftp->dataClosedEarly = true;   // finished once the 150 or 125 is in
    }
}

void FtpLookupDone(CDns* dns, void* data)
{
    CFtp* ftp = (CFtp*)data;
    // An answer that arrives after the client has left the resolving state is ignored.
    if (ftp->state != FTP_STATE_RESOLVING)
        return;
    if (CDnsLastError(dns)) {
        CFtpFail(ftp, FTP_ERR_DNS);
        return;
    }
    int32_t r = CSocketConnectHost(ftp->control, dns, (uint16_t)ftp->port);
    // In progress is the normal case, with FD_CONNECT completing the step in FtpEvent. A result of
    // 0 means already connected, so the same work is done here.
    if (r != 0 && r != SOCKET_ERR_IN_PROGRESS) {
        CFtpFail(ftp, FTP_ERR_CONNECT);
        return;
    }
    ftp->state = FTP_STATE_CONNECTING;
    if (r == 0) {
        CSocketPeerName(ftp->control, &ftp->serverAddress, nullptr);
        ftp->state = FTP_STATE_CONNECTED;
    }
}

void FtpDataSocketNew(CFtp* ftp, CSocket* socket)
{
    // The previous socket is deleted first, so the one passed in must be a different one. Null is
    // allowed and leaves the client without a data connection.
    CSocketDel(ftp->data);
    ftp->data = socket;
    // The flag described the old socket and would otherwise end the new transfer at once.
    ftp->dataClosedEarly = false;
    if (socket)
        CSocketAsyncSelect(socket, FtpEvent, ftp, SOCKET_EVENT_CLOSE);
}

int32_t CFtpPort(CFtp* ftp)
{
    CSocketDel(ftp->listener);
    ftp->listener = CSocketNew();
    uint32_t address;
    uint16_t port;
    if (CSocketLocalName(ftp->control, &address, &port))
        return FTP_ERR_STATE;
    // Listens one port above the control connection's local port. For 65535 the cast gives 0,
    // which lets the system choose.
    if (CSocketBind(ftp->listener, address, (uint16_t)(port + 1)) || CSocketListen(ftp->listener))
        return FTP_ERR_BIND;
    // Read back so that the command names the port really bound.
    if (CSocketLocalName(ftp->listener, &address, &port))
        return FTP_ERR_STATE;
    char line[80];
    int n = snprintf(line, sizeof line, "PORT %u,%u,%u,%u,%u,%u\r\n", address >> 24, (address >> 16) & 255,
                     (address >> 8) & 255, address & 255, port >> 8, port & 255);
    return CFtpSend(ftp, line, n) ? 0 : ftp->error;
}

void FtpRetrievalGroup(CFtp* ftp)
{
    // Each CWD must have been confirmed by a 250 by now. One still open means the server is not in
    // the folder asked for, and the name would refer to another file.
    if (ftp->cwdPending > 0) {
        CFtpFail(ftp, FTP_ERR_REMOTE_PATH);
        return;
    }
    const char* name = ftp->path + ftp->nameOffset;
    std::string group;
    // The 213 answer to SIZE sets the expected length. Without it the length has to come from the
    // 150 line, or stays unknown.
    if (ftp->systemKind != FTP_SYSTEM_WINDOWS_NT && !ftp->listMode)
        group += Format("SIZE %s\r\n", name);
    group += ftp->listMode ? std::string("LIST\r\n") : Format("RETR %s\r\n", name);
    if (!FtpSendText(ftp, group))
        return;
    // Restarted here, so the time spent on log-in does not count toward the transfer.
    ftp->timing.startTime = GetTickCount();
    ftp->state = FTP_STATE_RETRIEVE;
}

void FtpPassiveOpen(CFtp* ftp, const char* line, size_t length)
{
    // FTP_ERR_STATE means malformed numbers and ends the session; 1 means that the reply held no
    // bracketed address.
    int32_t r = CFtpPasvParse(ftp, line, length);
    if (r == FTP_ERR_STATE) {
        CFtpFail(ftp, FTP_ERR_STATE);
        return;
    }
    // Without an address (or a known server) there is no data connection, and the retrieval
    // waits for Cancel.
    bool open = r == 0 && ftp->serverAddress != 0;
    FtpDataSocketNew(ftp, open ? CSocketNew() : nullptr);
    if (open) {
        // Only the server we logged in to is contacted; the reply's address is just noted.
        FtpAddressNote(ftp, "* passive reply %u.%u.%u.%u:%d, data connection to %u.%u.%u.%u:%d",
                       ftp->passiveAddress, ftp->passivePort, ftp->serverAddress, ftp->passivePort);
        // Connected before the retrieval commands go out, so that the server has a data connection
        // to send on.
        CSocketConnect(ftp->data, ftp->serverAddress, (uint16_t)ftp->passivePort);
    }
    FtpRetrievalGroup(ftp);
}

// Active mode: the server's data connection, accepted only from the control connection's peer.
void FtpAcceptStep(CFtp* ftp)
{
    if (CSocketWaitReadable(ftp->listener) > 0) {
        CSocket* incoming = CSocketAccept(ftp->listener);
        uint32_t peer = 0, local = 0;
        uint16_t peerPort = 0, localPort = 0;
        if (incoming && CSocketPeerName(incoming, &peer, &peerPort) == 0 && peer == ftp->serverAddress) {
            FtpDataSocketNew(ftp, incoming);
            CSocketLocalName(incoming, &local, &localPort);
            FtpAddressNote(ftp, "* transfer socket %u.%u.%u.%u:%d -> %u.%u.%u.%u:%d", local, localPort, peer,
                           peerPort);
            return;
        }
        // A connection from another address is dropped, and waiting goes on until the time limit.
        CSocketDel(incoming);
    }
    // The unsigned difference stays right when the tick count wraps around to 0.
    if (GetTickCount() - ftp->acceptStart > gFtpAcceptLimitMs)
        CFtpFail(ftp, FTP_ERR_STATE);
}

void FtpSystemKind(CFtp* ftp, const char* line)
{
    // Skips the code and the blank after it: "215 UNIX Type: L8" is compared from "UNIX".
    const char* text = strlen(line) >= 4 ? line + 4 : "";
    if (strncasecmp(text, "UNIX", 4) == 0)
        ftp->systemKind = FTP_SYSTEM_UNIX;
    else if (strncasecmp(text, "Windows_NT", 10) == 0)
        ftp->systemKind = FTP_SYSTEM_WINDOWS_NT;
    else
        ftp->systemKind = FTP_SYSTEM_OTHER;
}

void FtpReplyLine(CFtp* ftp, const std::string& line, const char* rest)
{
    int code = 0;
    // At most nine digits are read, which keeps the value within an int. A line without leading
    // digits gives 0 and is ignored. Continuation lines such as "220-Welcome" count by their code
    // too; the state tests keep a repeated greeting from sending USER twice.
    for (size_t i = 0; i < line.size() && i < 9 && isdigit((unsigned char)line[i]); i++)
        code = code * 10 + (line[i] - '0');

    switch (code) {
    case 125:
        if (ftp->state == FTP_STATE_RETRIEVE)
            ftp->state = FTP_STATE_TRANSFER;
        break;
    case 150:
        if (ftp->state == FTP_STATE_RETRIEVE) {
            ftp->state = FTP_STATE_TRANSFER;
            if (ftp->listener)
                ftp->acceptStart = GetTickCount();
        }
        // Used when SIZE gave no length: "(1234 bytes)" in the reply sets 1234.
        if (ftp->expected == 0) {
            const char* open = strchr(rest, '(');
            if (open)
                ftp->expected = NetNumber(open + 1);
        }
        break;
    case 200:
        if (ftp->state == FTP_STATE_SYSTEM)
            ftp->state = FTP_STATE_READY;
        else if (ftp->state == FTP_STATE_PORT)
            FtpRetrievalGroup(ftp);
        break;
    case 213:
        // "213 5120" sets 5120; the number starts after the code and one separator.
        if (ftp->state == FTP_STATE_RETRIEVE)
            ftp->expected = line.size() > 4 ? NetNumber(line.c_str() + 4) : 0;
        break;
    case 215:
        // A probe for servers that drop commands sent together. Two SYST commands went out in one
        // send: two answers flip the flag twice, back to where it was, while a single answer
        // leaves it flipped.
        if (ftp->state == FTP_STATE_SYSTEM)
            ftp->singleCommand = !ftp->singleCommand;
        FtpSystemKind(ftp, line.c_str());
        break;
    case 220:
        if (ftp->state == FTP_STATE_CONNECTED && FtpSendText(ftp, Format("USER %s\r\n", ftp->user)))
            ftp->state = FTP_STATE_USER;
        break;
    case 221:
        // We never send QUIT: a server closing before the file is in ends the download short.
        FtpDataClose(ftp);
        CSocketClose(ftp->control);
        if (ftp->state != FTP_STATE_FINISHED && ftp->error == 0)
            ftp->error = FTP_ERR_CONNECT;
        ftp->state = FTP_STATE_SERVER_CLOSED;
        break;
    case 226:
        // With the full size in, the transfer can end here. Otherwise bytes may still be queued,
        // and the close of the data connection decides.
        if (ftp->state == FTP_STATE_TRANSFER && ftp->expected > 0 && ftp->expected == ftp->done) {
            FtpDataClose(ftp);
            ftp->state = FTP_STATE_FINISHED;
        }
        break;
    case 227:
        if (ftp->state == FTP_STATE_PASSIVE)
            FtpPassiveOpen(ftp, line.c_str(), line.size());
        break;
    case 230:
        // Sent raw so that both SYST commands stay in one send, which the count of 215 replies
        // depends on. The lengths 12 and 8 are those of the literals and must change with them.
        if (ftp->state == FTP_STATE_PASSWORD && FtpSendRaw(ftp, "SYST\r\nSYST\r\n", 12)
            && FtpSendRaw(ftp, "TYPE I\r\n", 8))
            ftp->state = FTP_STATE_SYSTEM;
        break;
    case 250:
        if (ftp->cwdPending > 0)
            ftp->cwdPending--;
        else
            CFtpFail(ftp, FTP_ERR_REMOTE_PATH);
        break;
    case 331:
        if (ftp->state == FTP_STATE_USER && FtpSendText(ftp, Format("PASS %s\r\n", ftp->password)))
            ftp->state = FTP_STATE_PASSWORD;
        break;
    case 425:
        // The server cannot do passive mode, so active mode is tried instead; its 200 reply then
        // starts the retrieval.
        if (ftp->state == FTP_STATE_PASSIVE) {
            int32_t r = CFtpPort(ftp);
            if (r)
                CFtpFail(ftp, r);
            else
                ftp->state = FTP_STATE_PORT;
        }
        break;
    case 530:
        CFtpFail(ftp, FTP_ERR_USER);
        break;
    case 550:
        // The code alone does not say what was missing. While folder changes are open it is the
        // path, during retrieval it is the file.
        if (ftp->cwdPending > 0)
            CFtpFail(ftp, FTP_ERR_REMOTE_PATH);
        else if (ftp->state == FTP_STATE_RETRIEVE)
            CFtpFail(ftp, FTP_ERR_REMOTE_FILE);
        break;
    default:
        break;
    }
}

// One entry of a listing as "name/d|f/size\n"; false when the local file cannot take it.
bool FtpListLine(CFtp* ftp, const char* line, size_t length, bool windows)
{
    // The summary line of a Unix listing is skipped, and true lets the listing go on.
    if (length >= 6 && strncmp(line, "total ", 6) == 0)
        return true;
    bool folder = false;
    uint64_t size = 0;
    size_t at = 0;
    for (int field = 0; at < length; field++) {
        while (at < length && (line[at] == ' ' || line[at] == '\t'))
            at++;
        if (at == length)
            break;
        size_t end = at;
        while (end < length && line[end] != ' ' && line[end] != '\t')
            end++;
        std::string text(line + at, end - at);
        // Windows lines hold date, time, "<DIR>" or size, and name in fields 0 to 3. Unix lines
        // have the permissions in field 0, the size in field 4 and the name in field 8.
        if (windows) {
            if (field == 2) {
                if (text[0] == '<')
                    folder = true;
                else
                    size = NetNumber(text.c_str());
            }
        } else if (field == 0) {
            folder = text[0] == 'd';
        } else if (field == 4) {
            size = NetNumber(text.c_str());
        }
        // "-rw-r--r-- 1 a b 512 Jan 1 12:00 x.txt" reaches field 8 with size 512 and is written as
        // "x.txt/f/512".
        if (field == (windows ? 3 : 8)) {
            char tail[40];
            snprintf(tail, sizeof tail, "/%s/%llu\n", folder ? "d" : "f", (unsigned long long)size);
            text += tail;
            return NetLocalFileWrite(ftp->file, text.data(), text.size());
        }
        at = end;
    }
    // A line with too few fields has no name and is passed over without an error.
    return true;
}

} // namespace

CFtp::CFtp()
{
    control = CSocketNew();
    reply = (char*)malloc(FTP_REPLY_SIZE);
    // A failed allocation leaves size 0 and a null buffer, which CFtpConnect refuses.
    replySize = reply ? FTP_REPLY_SIZE : 0;
    dataBuffer = (char*)malloc(FTP_DATA_SIZE);
    dataSize = dataBuffer ? FTP_DATA_SIZE : 0;
}

CFtp::~CFtp()
{
    NetLocalFileClose(&file);
    CSocketDel(data);
    CSocketDel(listener);
    CSocketDel(control);
    free(reply);
    free(dataBuffer);
    free(host);
    free(user);
    free(password);
    free(path);
}

void CFtpSetProgress(CFtp* ftp, TransferProgressCallback callback, void* data)
{
    ftp->progress = callback;
    ftp->progressData = data;
}

void CFtpSetPrefix(CFtp* ftp, TransferPrefixCallback callback, void* data, int32_t size)
{
    ftp->prefix = callback;
    ftp->prefixData = data;
    // A size of 0 or less turns the check off. The buffer grows when needed and does not shrink.
    ftp->prefixSize = size > 0 ? size : 0;
    if (ftp->prefixBuffer.size() < (size_t)ftp->prefixSize)
        ftp->prefixBuffer.resize((size_t)ftp->prefixSize);
}

void CFtpSetAsync(CFtp* ftp, bool async)
{
    ftp->async = async;
}

int32_t CFtpState(const CFtp* ftp)
{
    return ftp->state;
}

int32_t CFtpError(const CFtp* ftp)
{
    return ftp->error;
}

int32_t CFtpBusy(const CFtp* ftp)
{
    return ftp->state >= 1 && ftp->state != FTP_STATE_FINISHED ? 1 : 0;
}

int32_t CFtpReady(const CFtp* ftp)
{
    return ftp->state == FTP_STATE_READY || ftp->state == FTP_STATE_FINISHED ? 1 : 0;
}

int32_t CFtpTransferring(const CFtp* ftp)
{
    return ftp->state == FTP_STATE_TRANSFER || ftp->state == FTP_STATE_DATA_CLOSED ? 1 : 0;
}

void CFtpFail(CFtp* ftp, int32_t error)
{
    // The sockets are closed but not deleted, since callers further up may still be using them.
    // Those callers notice the failure by testing ftp->state.
    ftp->error = error;
    ftp->state = FTP_STATE_FAILED;
    FtpDataClose(ftp);
    CSocketClose(ftp->control);
}

int32_t CFtpConnect(CFtp* ftp, const char* host, const char* port, const char* user, const char* password)
{
    if (ftp->state != FTP_STATE_IDLE || !host || !ftp->control || !ftp->control->handle || !ftp->reply
        || !ftp->dataBuffer)
        return FTP_ERR_STATE;
    free(ftp->host);
    free(ftp->user);
    free(ftp->password);
    ftp->host = NetTextCopy(host);
    // Port 21 is the standard FTP control port, passed as the default.
    ftp->port = NetPortParse(port, 21);
    ftp->userGiven = user != nullptr;
    ftp->user = NetTextCopy(user ? user : "anonymous");
    ftp->password = NetTextCopy(password ? password : "");
    if (!ftp->host || !ftp->user || !ftp->password)
        return FTP_ERR_STATE;
    FtpNote(ftp, kNetLogSeparator);

    CSocketAsyncSelect(ftp->control, FtpEvent, ftp, SOCKET_EVENT_CONNECT);
    ftp->timing = NetProgress();
    ftp->timing.startTime = GetTickCount();
    // Set before the lookup starts, because FtpLookupDone ignores an answer in a different state.
    ftp->state = FTP_STATE_RESOLVING;
    // A leading digit marks a dotted address. It needs no lookup, so the completion function is
    // called directly.
    if (host[0] >= '0' && host[0] <= '9') {
        CDnsSetNumeric(&ftp->dns, host);
        FtpLookupDone(&ftp->dns, ftp);
    } else {
        int32_t r = CDnsLookup(&ftp->dns, FtpLookupDone, ftp, host);
        if (r) {
            CFtpFail(ftp, r);
            return r;
        }
    }
    // On the numeric route FtpLookupDone has already run and may have failed the client.
    return ftp->state == FTP_STATE_FAILED ? ftp->error : 0;
}

int32_t CFtpRetrieve(CFtp* ftp, const char* path, const char* localName)
{
    if (ftp->state != FTP_STATE_READY || !path)
        return FTP_ERR_NOT_OPEN;
    free(ftp->path);
    ftp->path = NetTextCopy(path);
    if (!ftp->path)
        return FTP_ERR_NOT_OPEN;
    size_t length = strlen(path);
    // An empty path or one ending in '/' names a folder, and its listing is fetched instead of a
    // file.
    ftp->listMode = length == 0 || path[length - 1] == '/';
    ftp->done = 0;
    ftp->kept = 0;
    ftp->expected = 0;
    ftp->file = NetLocalFileOpen(localName);
    if (ftp->file == -1)
        return FTP_ERR_LOCAL_FILE;

    std::string group;
    ftp->nameOffset = 0;
    for (const char* slash = strchr(path, '/'); slash; slash = strchr(slash + 1, '/')) {
        // The precision limits the output to one folder name. For "pub/docs/a.txt" the widths are
        // 3 and 4, giving "CWD pub" and "CWD docs", and nameOffset ends at 9, where "a.txt"
        // starts.
        int width = (int)(slash - path - (ptrdiff_t)ftp->nameOffset);
        char line[300];
        snprintf(line, sizeof line, "CWD %*.*s\r\n", width, width, path + ftp->nameOffset);
        group += line;
        ftp->cwdPending++;
        ftp->nameOffset = (size_t)(slash - path) + 1;
    }
    // The failed send has already set state and error, so the caller learns of it through those
    // and not from this result.
    if (!group.empty() && !FtpSendText(ftp, group))
        return 0;

    // Windows NT servers go straight to active mode; the others are asked for passive mode first.
    if (ftp->systemKind == FTP_SYSTEM_WINDOWS_NT) {
        int32_t r = CFtpPort(ftp);
        if (r)
            CFtpFail(ftp, r);
        else
            ftp->state = FTP_STATE_PORT;
    } else if (FtpSendText(ftp, "PASV\r\n")) {
        ftp->state = FTP_STATE_PASSIVE;
    }
    return 0;
}

void CFtpReply(CFtp* ftp, const char* text, int32_t length)
{
    FtpLog(ftp, NETLOG_RECEIVED, text, length);
    int32_t at = 0;
    while (at < length && ftp->state > 0) {
        int32_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            end++;
        std::string line(text + at, (size_t)(end - at));
        // Everything from this line to the end of the block, because the 150 case looks for the
        // size there.
        std::string rest(text + at, (size_t)(length - at));
        // A run of line ends counts as one break, so CR LF pairs do not produce empty lines.
        while (end < length && (text[end] == '\r' || text[end] == '\n'))
            end++;
        at = end;
        FtpReplyLine(ftp, line, rest.c_str());
    }
}

int32_t CFtpPasvParse(CFtp* ftp, const char* text, size_t length)
{
    // Both stay 0 unless all six numbers prove valid, so a refused reply leaves no half-read
    // address behind.
    ftp->passiveAddress = 0;
    ftp->passivePort = 0;
    size_t at = 0;
    while (at < length && text[at] != '(' && text[at] != ')' && text[at] != ',')
        at++;
    if (at == length || text[at] != '(')
        return 1;
    at++;
    uint32_t numbers[6];
    for (int i = 0; i < 6; i++) {
        uint32_t value = 0;
        size_t digits = 0;
        // Stops after four digits, which keeps the value small; anything above 255 is then
        // refused.
        while (at < length && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            value = value * 10 + (uint32_t)(text[at] - '0');
            at++;
            digits++;
        }
        char expect = i < 5 ? ',' : ')';
        if (digits == 0 || value > 255 || at == length || text[at] != expect)
            return FTP_ERR_STATE;
        numbers[i] = value;
        at++;
    }
    ftp->passiveAddress = numbers[0] << 24 | numbers[1] << 16 | numbers[2] << 8 | numbers[3];
    ftp->passivePort = (int32_t)(numbers[4] << 8 | numbers[5]);
    return 0;
}

int32_t CFtpPrefixCheck(CFtp* ftp, const uint8_t* block, int32_t length)
{
    // Once more bytes than the prefix have been written, the question is settled and later blocks
    // pass unchecked.
    if (ftp->prefixSize <= 0 || !ftp->prefix || ftp->done > (uint64_t)ftp->prefixSize)
        return 0;
    int32_t used = 0;
    for (;;) {
        uint64_t have = ftp->done + (uint64_t)used;
        // Takes what the prefix still lacks, limited by what is left of the block. With a prefix
        // of 16, 10 bytes done and a block of 100, have is 10 and take is 6.
        int32_t take = (int32_t)std::min<uint64_t>((uint64_t)ftp->prefixSize - std::min<uint64_t>(have, (uint64_t)ftp->prefixSize),
                                                   (uint64_t)(length - used));
        if (take > 0)
            memcpy(ftp->prefixBuffer.data() + have, block + used, (size_t)take);
        used += take;
        // Still too short to judge; the bytes stay in prefixBuffer and the next block adds to
        // them.
        if (ftp->done + (uint64_t)used < (uint64_t)ftp->prefixSize)
            return 0;
        int32_t answer = ftp->prefix(ftp->prefixData, ftp->prefixBuffer.data(), ftp->prefixSize);
        if (answer < 0)
            return answer;
        // Capped so that the callback cannot make the buffer grow without limit.
        answer = std::min<int32_t>(answer, FTP_DATA_SIZE);
        // A positive answer asks to see that many bytes; one it already has counts as accepted.
        if (answer == 0 || answer <= ftp->prefixSize || used >= length) {
            if (answer > ftp->prefixSize) {
                ftp->prefixSize = answer;
                ftp->prefixBuffer.resize((size_t)answer);
            }
            return 0;
        }
        // More was asked for and the block has more to give, so the loop goes round. After the 6
        // bytes above, an answer of 64 takes 48 more and asks again.
        ftp->prefixSize = answer;
        ftp->prefixBuffer.resize((size_t)answer);
    }
}

bool CFtpWriteData(CFtp* ftp, const char* bytes, int32_t count)
{
    if (!ftp->listMode) {
        ftp->kept = 0;
        return NetLocalFileWrite(ftp->file, bytes, (size_t)count);
    }
    // Windows NT servers may list in either style. A first byte that is a digit is taken as the
    // date of the Windows form.
    bool windows = ftp->systemKind == FTP_SYSTEM_WINDOWS_NT && count > 0 && isdigit((unsigned char)bytes[0]);
    int32_t at = 0;
    for (;;) {
        while (at < count && (bytes[at] == '\r' || bytes[at] == '\n'))
            at++;
        int32_t end = at;
        while (end < count && bytes[end] != '\r' && bytes[end] != '\n')
            end++;
        if (end == count) {
            // An unfinished line waits for the next receive at the start of the buffer.
            memmove(ftp->dataBuffer, bytes + at, (size_t)(count - at));
            ftp->kept = count - at;
            return true;
        }
        if (!FtpListLine(ftp, bytes + at, (size_t)(end - at), windows))
            return false;
        at = end;
    }
}

void CFtpPump(CFtp* ftp)
{
    if (ftp->async) {
        // Lookup answers and socket events arrive as window messages, so without this call the
        // session would not get past resolving.
        NetDispatchOne();
        if (!CFtpBusy(ftp))
            return;
        if (FtpProgress(ftp)) {
            CFtpFail(ftp, FTP_ERR_ABORT);
            return;
        }
        // There is no connection to read from yet; the events handled above will change the state.
        if (ftp->state == FTP_STATE_RESOLVING || ftp->state == FTP_STATE_CONNECTING)
            return;
    }
    if (CFtpBusy(ftp) && CSocketWaitReadable(ftp->control) > 0) {
        // One byte is held back for the terminator written below.
        int32_t n = CSocketReceive(ftp->control, ftp->reply, ftp->replySize - 1);
        if (n > 0) {
            ftp->reply[n] = 0;
            // May change the state or fail the client, so the state is tested again before data is
            // touched.
            CFtpReply(ftp, ftp->reply, n);
        } else if (!CFtpTransferring(ftp)) {
            // Readable with nothing to read: the server has gone away.
            CFtpFail(ftp, FTP_ERR_CONNECT);
            return;
        }
    }
    if (!CFtpTransferring(ftp))
        return;
    if (ftp->listener && !ftp->data && ftp->state == FTP_STATE_TRANSFER)
        FtpAcceptStep(ftp);
    bool received = false;
    while (CFtpTransferring(ftp)) {
        // Leaves after a while even if data keeps coming, so that progress is reported and the
        // control connection gets its turn. The received flag ensures that at least one block is
        // tried first.
        if (received && ftp->state != FTP_STATE_DATA_CLOSED
            && GetTickCount() - ftp->timing.lastTime > NET_PROGRESS_INTERVAL_MS)
            break;
        if (!FtpDataReceiveOne(ftp))
            break;
        received = true;
    }
    // The close came before the 150 or 125 that started the transfer, and no second event will
    // follow, so it is acted on here.
    if (ftp->state == FTP_STATE_TRANSFER && ftp->dataClosedEarly)
        FtpDataClosed(ftp);
    if (CFtpTransferring(ftp) && FtpProgress(ftp))
        CFtpFail(ftp, FTP_ERR_ABORT);
}

void CFtpLogResult(int32_t error)
{
    static const char* const kNames[] = {"None", "Dns",  "Connect", "RemotePath", "RemoteFile", "LocalFile",
                                         "State", "User", "Bind", "Abort", "NotOpen", "AbortPrefix"};
    // The 12 is the number of names and has to change with the table.
    NetLogResult(kFtpLogPath, "** result: ftpError", kNames, 12, FTP_ERR_DNS, error);
}
