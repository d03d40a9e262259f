// HTTP/1.0 download: one GET, directly or through a proxy, the body written to a local file.
// Works on the user-interface thread: lookup and connect answer through notify windows, and
// the driver calls CHttpPump until the state falls to 0 or below.
#include "http.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <algorithm>

#include "url.h"

namespace {

// Longest header line kept; the rest of a longer line is dropped.
const size_t kHeaderLineMax = 8192;

// Frees the old copy before duplicating the new text, so text must not point into the field being
// replaced.
void TextReplace(char** field, const char* text)
{
    free(*field);
    *field = NetTextCopy(text);
}

void HttpLog(int32_t kind, const char* text, ptrdiff_t length = -1)
{
    NetLog(kHttpLogPath, kind, text, length);
}

// Returns what the progress callback layer reports; callers take nonzero as a request to stop and
// fail the transfer with HTTP_ERR_ABORT. The closing report is the only one marked force, which is
// why HttpClosed sets its state before calling here.
int32_t HttpProgress(CHttp* http)
{
    NetProgressCall call = {};
    call.protocol = 2;
    call.state = http->state;
    call.total = http->total;
    call.done = http->done;
    call.force = http->state == HTTP_STATE_CLOSED;
    call.callback = http->progress;
    call.data = http->progressData;
    return NetProgressReport(&http->timing, call);
}

// Counts body bytes only: header bytes have been stepped over by HttpReceived, so done can be
// compared with Content-Length. A failed write moves the state to FAILED, and that is what stops
// the receive loops.
void HttpLocalWrite(CHttp* http, const char* bytes, int32_t count)
{
    if (count <= 0)
        return;
    http->done += (uint32_t)count;
    if (!NetLocalFileWrite(http->file, bytes, (size_t)count))
        CHttpFail(http, HTTP_ERR_LOCAL_FILE);
}

// One received block: header first, then body.
void HttpReceived(CHttp* http, const char* bytes, int32_t count)
{
    if (http->state == HTTP_STATE_HEADER) {
        int32_t used = CHttpParseHeader(http, bytes, count);
        bytes += used;
        count -= used;
        // Still inside the header, so the whole block has been used up. Otherwise the rest of this
        // same block is already body and falls through to be written.
        if (http->state != HTTP_STATE_BODY)
            return;
    }
    // The LF of a CR LF that ended the header across a receive boundary.
    if (http->pendingCR && count > 0) {
        http->pendingCR = false;
        if (bytes[0] == '\n') {
            bytes++;
            count--;
        }
    }
    HttpLocalWrite(http, bytes, count);
}

// Receives one block; false when nothing (more) is to be had right now.
bool HttpReceiveOne(CHttp* http)
{
    // False leaves the state alone, whether nothing is waiting, the peer has closed or the receive
    // failed; the end of the transfer is decided in HttpClosed. True only means a block was
    // handled, so callers must test the state again in case its write failed.
    if (CSocketWaitReadable(http->socket) <= 0)
        return false;
    int32_t n = CSocketReceive(http->socket, http->buffer, http->bufferSize);
    if (n <= 0)
        return false;
    HttpReceived(http, http->buffer, n);
    return true;
}

// The Host header of a direct request: the host, and its port unless it is 80.
std::string HttpHostHeader(const CHttp* http)
{
    // Host example.org with port 8080 gives "Host: example.org:8080"; with port 80 it gives "Host:
    // example.org".
    std::string host = "Host: ";
    host += http->host ? http->host : "";
    if (http->port != 80)
        host.append(":").append(std::to_string(http->port));
    return host.append("\r\n");
}

// Builds the request in the receive buffer, which is free because nothing is read before the state
// becomes HEADER. Runs once per download: from HttpLookupDone if the connect finished at once,
// else from the FD_CONNECT event.
void HttpRequest(CHttp* http)
{
    // A proxy is asked for the whole address, a server directly for its path (with a Host
    // header, which name-based servers need); never with the user information, blanks escaped.
    std::string written = http->proxyHost ? CUrlWithoutUserInfo(http->url) : CUrlRequestPath(http->url);
    std::string target;
    // A blank would end the target early in the request line: "/a b.txt" goes out as "/a%20b.txt".
    // Other characters pass unchanged.
    for (char c : written) {
        if (c == ' ')
            target += "%20";
        else
            target += c;
    }
    std::string host = http->proxyHost ? std::string() : HttpHostHeader(http);
    int n = snprintf(http->buffer, (size_t)http->bufferSize, "GET %s HTTP/1.0\r\n%sAccept: */*\r\n\r\n",
                     target.c_str(), host.c_str());
    // snprintf returns the length it needed, so a value of bufferSize or more means the request
    // was cut; it is refused rather than sent without its closing blank line.
    if (n <= 0 || n >= http->bufferSize) {
        CHttpFail(http, HTTP_ERR_REMOTE_PATH);
        return;
    }
    HttpLog(NETLOG_SENT, http->buffer, n);
    if (CSocketSend(http->socket, http->buffer, n) != n) {
        CHttpFail(http, HTTP_ERR_CONNECT);
        return;
    }
    http->state = HTTP_STATE_HEADER;
    // Restarts the clock so that lookup and connect time do not count towards the transfer.
    http->timing.startTime = GetTickCount();
}

// Decides whether the download succeeded. The drain loop stops when the socket is empty or the
// state leaves HEADER and BODY.
void HttpClosed(CHttp* http)
{
    // What the server sent before closing may still be queued: read it first.
    while (http->state == HTTP_STATE_HEADER || http->state == HTTP_STATE_BODY) {
        if (!HttpReceiveOne(http))
            break;
    }
    // A write that failed during the drain has already set its own error and closed the file;
    // going on would overwrite that error.
    if (http->state != HTTP_STATE_HEADER && http->state != HTTP_STATE_BODY)
        return;
    // Remembered here because the next line replaces the state that tells whether the blank line
    // was seen.
    bool headerEnded = http->state == HTTP_STATE_BODY;
    http->state = HTTP_STATE_CLOSED;
    if (HttpProgress(http)) {
        CHttpFail(http, HTTP_ERR_ABORT);
        return;
    }
    // A response cut short is a failure, not a short file.
    if (!headerEnded || (http->total > 0 && http->done < http->total)) {
        CHttpFail(http, HTTP_ERR_REMOTE_FILE);
        return;
    }
    NetLocalFileClose(&http->file);
    CSocketClose(http->socket);
    http->state = HTTP_STATE_NUL;
}

void HttpEvent(CSocket* socket, int32_t event, void* data)
{
    CHttp* http = (CHttp*)data;
    // The state test keeps a late FD_CONNECT from sending a second request after HttpLookupDone
    // has already sent one.
    if (event == FD_CONNECT && http->state == HTTP_STATE_CONNECTING) {
        if (socket->lastError)
            CHttpFail(http, HTTP_ERR_CONNECT);
        else
            HttpRequest(http);
    } else if (event == FD_CLOSE) {
        HttpClosed(http);
    }
}

// Reached from CDnsLookup, or directly from CHttpGet for a numeric target. Lookup and port both
// follow the proxy when one is set, so the two must be chosen by the same test.
void HttpLookupDone(CDns* dns, void* data)
{
    CHttp* http = (CHttp*)data;
    if (http->state != HTTP_STATE_RESOLVING)
        return;
    if (CDnsLastError(dns)) {
        CHttpFail(http, HTTP_ERR_ABORT);
        return;
    }
    int32_t port = http->proxyHost ? http->proxyPort : http->port;
    int32_t r = CSocketConnectHost(http->socket, dns, (uint16_t)port);
    if (r != 0 && r != SOCKET_ERR_IN_PROGRESS) {
        CHttpFail(http, HTTP_ERR_CONNECT);
        return;
    }
    // Set before the request is sent, since HttpEvent accepts FD_CONNECT only in this state.
    http->state = HTTP_STATE_CONNECTING;
    if (r == 0)
        HttpRequest(http);
}

void HeaderLine(CHttp* http, const std::string& line)
{
    static const char kLength[] = "Content-Length:";
    // The first line of a response is kept as the status line whatever it holds, which relies on
    // CHttpGet having cleared the previous one. Later lines are searched for the length, ignoring
    // case.
    if (!http->statusLine)
        http->statusLine = NetTextCopy(line.c_str());
    else if (strncasecmp(line.c_str(), kLength, sizeof kLength - 1) == 0)
        http->total = NetNumber(line.c_str() + sizeof kLength - 1);
    HttpLog(NETLOG_RECEIVED, line.c_str());
}

} // namespace

CHttp::CHttp()
{
    socket = CSocketNew();
    buffer = (char*)malloc(HTTP_BUFFER_SIZE);
    // A failed allocation leaves size 0 and a null buffer, which CHttpGet refuses with
    // HTTP_ERR_STATE.
    bufferSize = buffer ? HTTP_BUFFER_SIZE : 0;
}

CHttp::~CHttp()
{
    NetLocalFileClose(&file);
    free(statusLine);
    free(host);
    free(proxyHost);
    free(url);
    CSocketDel(socket);
    free(buffer);
}

int32_t CHttpSetProxy(CHttp* http, const char* host, const char* port)
{
    free(http->proxyHost);
    http->proxyHost = nullptr;
    // A null or empty host switches back to direct requests, since the rest of the code tests
    // proxyHost alone.
    if (host && *host) {
        http->proxyHost = NetTextCopy(host);
        http->proxyPort = NetPortParse(port, 80);
    }
    http->error = 0;
    return 0;
}

int32_t CHttpSetAddress(CHttp* http, const char* host, const char* port)
{
    TextReplace(&http->host, host);
    http->port = NetPortParse(port, 80);
    HttpLog(NETLOG_NOTE, kNetLogSeparator);
    return 0;
}

void CHttpSetProgress(CHttp* http, TransferProgressCallback callback, void* data)
{
    http->progress = callback;
    http->progressData = data;
}

void CHttpSetAsync(CHttp* http, bool async)
{
    http->async = async;
}

int32_t CHttpState(const CHttp* http)
{
    return http->state;
}

int32_t CHttpError(const CHttp* http)
{
    return http->error;
}

// Common exit for every failure. Loops and event handlers test the state, so setting FAILED stops
// them; the file and socket are closed here, and callers need only return.
void CHttpFail(CHttp* http, int32_t error)
{
    http->error = error;
    http->state = HTTP_STATE_FAILED;
    NetLocalFileClose(&http->file);
    CSocketClose(http->socket);
}

int32_t CHttpGet(CHttp* http, const char* url, const char* localName)
{
    free(http->statusLine);
    http->statusLine = nullptr;
    // Refusal is only returned, not stored in http->error. A download can start only from
    // HTTP_STATE_NUL, so an object that is busy or has failed is turned away.
    if (http->state != HTTP_STATE_NUL || !http->socket || !http->socket->handle || !http->buffer || !url)
        return HTTP_ERR_STATE;
    http->headerLine.clear();
    http->pendingCR = false;
    http->total = 0;

    if (http->proxyHost) {
        char note[160];
        snprintf(note, sizeof note, "** Proxy address: '%s'  port: %d", http->proxyHost, http->proxyPort);
        HttpLog(NETLOG_NOTE, note);
    }
    // Registered before the connect can start, so that its completion is delivered to HttpEvent.
    CSocketAsyncSelect(http->socket, HttpEvent, http, SOCKET_EVENT_CONNECT | SOCKET_EVENT_CLOSE);

    // The URL and the local file come before the lookup: a numeric target connects at once.
    TextReplace(&http->url, url);
    http->done = 0;
    http->file = NetLocalFileOpen(localName);
    if (http->file == -1) {
        CHttpFail(http, HTTP_ERR_LOCAL_FILE);
        return http->error;
    }
    http->timing = NetProgress();
    http->timing.startTime = GetTickCount();

    const char* target = http->proxyHost ? http->proxyHost : http->host;
    if (!target || !*target) {
        CHttpFail(http, HTTP_ERR_CONNECT);
        return http->error;
    }
    http->state = HTTP_STATE_RESOLVING;
    if (target[0] >= '0' && target[0] <= '9') {
        CDnsSetNumeric(&http->dns, target);
        HttpLookupDone(&http->dns, http);
    } else {
        int32_t r = CDnsLookup(&http->dns, HttpLookupDone, http, target);
        if (r) {
            CHttpFail(http, r);
            return r;
        }
    }
    // A numeric target runs connect, and perhaps the request, inside this call; a failure there
    // shows only in the state.
    if (http->state == HTTP_STATE_FAILED)
        return http->error;
    http->error = 0;
    return 0;
}

// One driver step. In async mode it first dispatches a message, which may itself run the lookup or
// socket handlers and finish the transfer, hence the state test straight after.
void CHttpPump(CHttp* http)
{
    if (http->async) {
        NetDispatchOne();
        if (http->state <= 0)
            return;
        if (HttpProgress(http)) {
            CHttpFail(http, HTTP_ERR_ABORT);
            return;
        }
        if (http->state == HTTP_STATE_RESOLVING || http->state == HTTP_STATE_CONNECTING)
            return;
    }
    while (http->state == HTTP_STATE_HEADER || http->state == HTTP_STATE_BODY) {
        // Leaves the loop once a progress report is due, so a fast server cannot keep the
        // callback, and with it the chance to abort, waiting.
        if (http->timing.called && GetTickCount() - http->timing.lastTime > NET_PROGRESS_INTERVAL_MS)
            break;
        if (!HttpReceiveOne(http))
            break;
    }
    if (http->state == HTTP_STATE_HEADER || http->state == HTTP_STATE_BODY) {
        if (HttpProgress(http))
            CHttpFail(http, HTTP_ERR_ABORT);
    }
}

// Returns how many bytes belonged to the header; the rest is body. Receives may split anywhere:
// with "Content-Le", then "ngth: 5\r", then LF CR LF "abc", the first part waits in headerLine,
// the second completes the line and sets pendingCR, and the third returns 3, leaving "abc" as
// body.
int32_t CHttpParseHeader(CHttp* http, const char* bytes, int32_t count)
{
    int32_t at = 0;
    while (at < count && http->state == HTTP_STATE_HEADER) {
        if (http->pendingCR) {
            // The CR that ended the last receive: its LF belongs to that line end.
            http->pendingCR = false;
            // Without this skip the LF would read as an empty line and end the header too early.
            if (bytes[at] == '\n')
                at++;
            continue;
        }
        int32_t end = at;
        while (end < count && bytes[end] != '\r' && bytes[end] != '\n')
            end++;
        // With 8190 bytes held, room is 2; at the limit it is 0, and the line is still scanned to
        // its end.
        size_t room = kHeaderLineMax - std::min(kHeaderLineMax, http->headerLine.size());
        http->headerLine.append(bytes + at, std::min(room, (size_t)(end - at)));
        if (end == count)
            return count;   // the line goes on in the next receive

        std::string line;
        // The swap also empties headerLine for the next line.
        line.swap(http->headerLine);
        at = end + 1;
        if (bytes[end] == '\r') {
            if (at < count) {
                if (bytes[at] == '\n')
                    at++;
            } else {
                http->pendingCR = true;
            }
        }
        // If this blank line's CR was the last byte received, pendingCR stays set and HttpReceived
        // drops the LF from the next block, keeping it out of the file.
        if (line.empty()) {
            http->state = HTTP_STATE_BODY;
            return at;
        }
        HeaderLine(http, line);
    }
    return at;
}

void CHttpLogResult(int32_t error)
{
    static const char* const kNames[] = {"None", "Connect", "RemotePath", "RemoteFile", "LocalFile", "State", "Abort"};
    NetLogResult(kHttpLogPath, "** result: httpError", kNames, 7, HTTP_ERR_CONNECT, error);
}
