#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "web/Type1Request.h"
#include "web/Type1Response.h"
#include "web/WebRowProbe.h"

class WinsockWMS;

// Type 1 rows for the web scan: the probe's own HTTP/1.0 requests over the ten event sockets of
// WinsockWMS, one row per socket. A request goes out on Connect, the answer is collected until
// the server closes, then classified into a size, "0", "FORCED-ERROR" or "ERROR". A failed
// request, and one older than the abandon time at a tick of erTimer, is tried again, up to ten
// tries per row; an ".htm" row without an announced size is asked again with GET for its body.
// A row's whole exchange, every try included, ends as "ERROR" at the first tick past its time
// cap, and an answer whose headers run past their cap ends its row at once: a hostile server
// holds a socket for a bounded time and costs a bounded amount of memory.
// Everything runs in socket and timer events on the window's thread; each finished row and each
// repeated request is reported as it happens, and the scan records the rows in the order they finish.
class Type1Probe : public QObject, public WebRowProbe {
    Q_OBJECT
public:
    static constexpr int kMaxRetries = 9;  // ten tries per row: the first and nine more

    // sockets: the window's pool; without one the probe makes its own. The timings are erTimer's
    // interval, the age above which a request is tried again at a tick, and the cap on a row's
    // whole exchange (0: none).
    Type1Probe(WinsockWMS* sockets, std::chrono::milliseconds timerInterval,
               std::chrono::milliseconds abandonAfter,
               std::chrono::milliseconds maxTime = kLinkMaxTimeDefault,
               std::string userAgent = kType1UserAgent);
    ~Type1Probe() override;

    bool CanStart() const override;
    void Start(const WebRowRequest& request) override;
    int InFlight() const override;
    void AbandonAll() override;
    bool RecordsInRowOrder() const override { return false; }
    std::optional<UrlLabels> CommentRowLabels(const std::string& item) const override;

    // Builds the row's request on socket i and connects; a connection refused at once leaves
    // the request in flight for the timer to try again.
    void StartType1Request(int i);
    // erTimer off, every socket closed and idle.
    void CloseAllSockets();

    // The row socket i probes, or -1 when it is idle.
    int SocketRow(int i) const;

private:
    // Monotonic: elapsed times never wrap or jump with the wall clock.
    using Clock = std::chrono::steady_clock;
    static_assert(Clock::is_steady);

    struct Slot {
        bool busy = false;
        int row = -1;
        std::string item;
        WebScanOptions options;
        bool clipboardScan = false;
        bool getMode = false;                        // SocketGetMode: GET allowed for an ".htm" path
        bool sentGet = false;                        // the request in flight is a GET
        std::optional<Clock::time_point> startTick;  // SocketStartTick: none when no request is in flight
        std::optional<Clock::time_point> deadline;   // the row's time cap; none without one
        Type1Response buffer;                        // SocketBuffer
    };

    void OnConnect(int i);
    void OnDataArrival(int i);
    // The CloseSocket event, and the Error event handled alike: the response is evaluated.
    void OnClosed(int i) { Evaluate(i, false); }
    // cut: the timer ended the row's last try, so the answer may still have been coming.
    void Evaluate(int i, bool cut);
    void OnTimer();
    void Retry(int i);
    // The row ends as "ERROR" for this cause, its socket closed.
    void Fail(int i, LinkFaultCode cause, bool application = false);
    void Finish(int i, LinkReading reading, std::string size, bool fromLength, bool application,
                LinkFault fault = {});
    void CloseQuietly(int i);

    std::unique_ptr<WinsockWMS> m_ownSockets;
    // The window's sockets may go before a probe kept after its scan: then nothing is left to close.
    QPointer<WinsockWMS> m_sockets;
    std::array<Slot, 10> m_slots;
    std::unordered_map<int, int> m_rowRetries;  // RowRetries
    QTimer erTimer;
    std::chrono::milliseconds m_abandonAfter;
    std::chrono::milliseconds m_maxTime;
    std::string m_userAgent;
};
