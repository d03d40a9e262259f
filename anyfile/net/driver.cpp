// The download driver: an http or ftp address into a local file on the calling thread, and
// the proxy store that every HTTP download uses.
#include <winsock2.h>
#include "transfer.h"

#include <string.h>

#include "../fileservices.h"
#include "textcopy.h"
#include "ftp.h"
#include "http.h"
#include "url.h"

// Runs a whole download on the calling thread and returns when it has finished or failed.
// FileInternetTransfer checks both names, picks the protocol from the address and hands over to a
// loop that pumps the FTP or HTTP client. The proxy kept here is read at the start of each HTTP
// transfer, so a change affects later downloads and not one under way.
NetProxyStore gNetProxy;

namespace {

const int32_t kPrefixSize = 16;
// Longest address the driver takes.
const size_t kAddressMax = 259;

int32_t FtpTransfer(const CUrl& url, const char* local, TransferProgressCallback progress,
                    TransferPrefixCallback prefix, void* data)
{
    CFtp ftp;
    CFtpSetProgress(&ftp, progress, data);
    if (prefix)
        CFtpSetPrefix(&ftp, prefix, data, kPrefixSize);
    CFtpSetAsync(&ftp, true);
    bool connected = false, retrieved = false;
    for (;;) {
        // Tested first in each round, so that the end of the transfer, good or bad, is picked up
        // right after the pump that caused it.
        if (connected && !CFtpBusy(&ftp)) {
            CFtpLogResult(CFtpError(&ftp));
            return CFtpError(&ftp);
        }
        if (!connected) {
            int32_t r = CFtpConnect(&ftp, CUrlHost(&url), CUrlPortText(&url), CUrlUser(&url), CUrlPassword(&url));
            if (r) {
                CFtpLogResult(r);
                return r;
            }
            // The two flags make connect and retrieve happen once each. CFtpReady also holds after
            // the file is finished, so retrieved is what prevents a second request.
            connected = true;
        } else if (!retrieved && CFtpReady(&ftp)) {
            int32_t r = CFtpRetrieve(&ftp, CUrlPath(&url), local);
            if (r) {
                CFtpLogResult(r);
                return r;
            }
            retrieved = true;
        }
        CFtpPump(&ftp);
    }
}

int32_t HttpTransfer(const CUrl& url, const char* address, const char* local, TransferProgressCallback progress,
                     void* data)
{
    CHttp http;
    CHttpSetProgress(&http, progress, data);
    CHttpSetAsync(&http, true);
    CHttpSetProxy(&http, gNetProxy.address, gNetProxy.port);
    CHttpSetAddress(&http, CUrlHost(&url), CUrlPortText(&url));
    int32_t r = CHttpGet(&http, address, local);
    if (r) {
        CHttpLogResult(r);
        return r;
    }
    // A positive state means work is left; the pump has to run for the transfer to move on.
    while (CHttpState(&http) > 0)
        CHttpPump(&http);
    CHttpLogResult(CHttpError(&http));
    return CHttpError(&http);
}

} // namespace

extern "C" int32_t FileInternetProxyStore(const char* address, const char* port)
{
    if (!address || !*address)
        return 0;
    // Both or neither: a refused port keeps the old address too.
    NetProxyStore next = gNetProxy;
    // Built in a copy and stored only when both texts fit. A null or empty port keeps the stored
    // one.
    if (!TextCopy(next.address, sizeof next.address, address) ||
        (port && *port && !TextCopy(next.port, sizeof next.port, port)))
        return 1;
    gNetProxy = next;
    return 0;
}

extern "C" int32_t FileInternetSetProxy(UStr address, UStr port)
{
    const char* a = FileUStrText(address);
    const char* p = FileUStrText(port);
    // Strings without 8-bit text, UTF-16 ones included, are refused here.
    if (!a || !p)
        return 1;
    return FileInternetProxyStore(a, p);
}

extern "C" int32_t FileInternetTransfer(const char* local, const char* address, TransferProgressCallback progress,
                                        TransferPrefixCallback prefix, void* data)
{
    try {
        if (!local || !address || strlen(address) > kAddressMax)
            return TRANSFER_ERR_SCHEME;
        CUrl url(address);
        CUrl localUrl(local);
        int32_t localScheme = CUrlSchemeCode(&localUrl);
        // The target must be a local file, so an http or ftp address in its place is refused.
        if (localScheme == CURL_FTP || localScheme == CURL_HTTP)
            return TRANSFER_ERR_SCHEME;
        // A control byte in any part could add commands or header lines: refused unsent.
        if (!CUrlIsValid(&url) || url.unsafe)
            return TRANSFER_ERR_SCHEME;
        switch (CUrlSchemeCode(&url)) {
        case CURL_FTP:
            return FtpTransfer(url, local, progress, prefix, data);
        case CURL_HTTP:
            return HttpTransfer(url, address, local, progress, data);
        default:
            return TRANSFER_ERR_SCHEME;
        }
    } catch (...) {
        // Exceptions stop at this exported function and are reported as out of memory.
        return RC_NOMEM;
    }
}
