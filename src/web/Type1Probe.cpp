#include "web/Type1Probe.h"

#include <utility>

#include "base/MaskedUrl.h"
#include "fls/FlsRowRules.h"
#include "socket/WinsockWMS.h"
#include "web/Type1Classification.h"
#include "web/Type1Request.h"
#include "web/Type1Text.h"

Type1Probe::Type1Probe(WinsockWMS* sockets, std::chrono::milliseconds timerInterval,
                       std::chrono::milliseconds abandonAfter, std::chrono::milliseconds maxTime,
                       std::string userAgent)
    : m_sockets(sockets),
      m_abandonAfter(abandonAfter),
      m_maxTime(maxTime),
      m_userAgent(std::move(userAgent)) {
    if (m_sockets == nullptr) {
        m_ownSockets = std::make_unique<WinsockWMS>();
        m_sockets = m_ownSockets.get();
    }
    erTimer.setObjectName("erTimer");
    erTimer.setInterval(timerInterval);
    connect(&erTimer, &QTimer::timeout, this, &Type1Probe::OnTimer);
    connect(m_sockets, &WinsockWMS::ConnectEvent, this, &Type1Probe::OnConnect);
    connect(m_sockets, &WinsockWMS::DataArrival, this, [this](int i, int) { OnDataArrival(i); });
    connect(m_sockets, &WinsockWMS::CloseSocketEvent, this, &Type1Probe::OnClosed);
    // CancelDisplay stays as delivered: a failed request shows no message, it is tried again.
    connect(m_sockets, &WinsockWMS::Error, this,
            [this](int i, int, std::string*, int, const std::string&, const std::string&, int, bool*) {
                OnClosed(i);
            });
}

Type1Probe::~Type1Probe() {
    CloseAllSockets();
}

bool Type1Probe::CanStart() const {
    for (const Slot& s : m_slots)
        if (!s.busy)
            return true;
    return false;
}

int Type1Probe::InFlight() const {
    int busy = 0;
    for (const Slot& s : m_slots)
        busy += s.busy ? 1 : 0;
    return busy;
}

int Type1Probe::SocketRow(int i) const {
    const Slot& s = m_slots.at(static_cast<std::size_t>(i));
    return s.busy ? s.row : -1;
}

std::optional<UrlLabels> Type1Probe::CommentRowLabels(const std::string& item) const {
    return Type1UrlLabels(MaskedUrl(item));
}

void Type1Probe::Start(const WebRowRequest& request) {
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot& s = m_slots[i];
        if (s.busy)
            continue;
        s.busy = true;
        s.row = request.row;
        s.item = request.item;
        s.options = request.options;
        s.clipboardScan = request.clipboardScan;
        s.getMode = false;
        s.deadline.reset();
        if (m_maxTime.count() > 0)
            s.deadline = Clock::now() + m_maxTime;
        m_rowRetries[request.row] = 0;
        if (!erTimer.isActive())
            erTimer.start();
        StartType1Request(static_cast<int>(i));
        return;
    }
}

void Type1Probe::StartType1Request(int i) {
    Slot& s = m_slots.at(static_cast<std::size_t>(i));
    const Type1Target target = SplitType1Item(s.item);
    if (target.fault) {
        // Nothing is sent, also no try again; the row ends from the event loop, never from
        // inside Start.
        CloseQuietly(i);
        s.startTick.reset();
        const int row = s.row;
        const LinkFault fault = LinkReadFault(*target.fault);
        QTimer::singleShot(0, this, [this, i, row, fault] {
            const Slot& slot = m_slots.at(static_cast<std::size_t>(i));
            if (slot.busy && slot.row == row)
                Finish(i, LinkReading::Error, {}, false, false, fault);
        });
        return;
    }
    s.sentGet = Type1UsesGet(target.path, s.getMode, s.options.DownloadText);
    s.buffer.Reset(Type1Request(s.sentGet, target, m_userAgent));
    CloseQuietly(i);
    s.startTick = Clock::now();
    if (m_sockets.isNull())
        return;
    try {
        m_sockets->At(i).Connect(SocketValue(target.host),
                                 SocketValue(static_cast<std::int32_t>(target.port)));
    } catch (const SocketError&) {
        // Refused at once (a port outside 1..65535): no events come; the timer tries it again.
    }
}

void Type1Probe::OnConnect(int i) {
    const Slot& s = m_slots.at(static_cast<std::size_t>(i));
    if (!s.busy)
        return;
    try {
        // Nothing has arrived yet, so the buffer holds the request.
        m_sockets->At(i).SendData(SocketValue(s.buffer.Kept()));
    } catch (const SocketError&) {
        // The connection is gone again; its Error or the timer settles the request.
    }
}

void Type1Probe::OnDataArrival(int i) {
    Slot& s = m_slots.at(static_cast<std::size_t>(i));
    if (!s.busy)
        return;
    // Taken out of the socket and appended here, so neither side holds more than it must.
    SocketValue data;
    try {
        m_sockets->At(i).GetData(data);
    } catch (const SocketError&) {
        return;
    }
    s.buffer.Append(data.Bytes());
    // Not asked again: the same server would send the same flood.
    if (s.buffer.HeaderTooLong())
        Fail(i, LinkFaultCode::HeadersTooLong);
}

void Type1Probe::Evaluate(int i, bool cut) {
    Slot& s = m_slots.at(static_cast<std::size_t>(i));
    s.startTick.reset();
    CloseQuietly(i);
    if (!s.busy)
        return;
    const Type1Reading reading = ReadType1Response(s.buffer.Kept());
    // Only an answer whose headers ended is read: partial headers may hold any size, and a body
    // still coming when the timer cut it is no body length.
    LinkFaultCode unread = LinkFaultCode::None;
    if (!s.buffer.HeaderEnded())
        unread = cut && s.buffer.Answered() ? LinkFaultCode::OverTime : LinkFaultCode::NoResponse;
    else if (cut && s.sentGet && reading.ok && !reading.length)
        unread = LinkFaultCode::OverTime;
    if (unread != LinkFaultCode::None) {
        if (!cut && m_rowRetries[s.row] < kMaxRetries)
            return Retry(i);
        return Fail(i, unread, s.buffer.HeaderEnded() && reading.application);
    }
    const bool forced = s.options.ForcedErrors || s.clipboardScan;
    switch (ClassifyType1Response(reading, forced)) {
        case Type1Verdict::Retry:
            if (m_rowRetries[s.row] < kMaxRetries)
                return Retry(i);
            return Finish(i, LinkReading::Error, {}, false, reading.application);
        case Type1Verdict::Forced:
            return Finish(i, LinkReading::ForcedError, {}, false, reading.application);
        case Type1Verdict::Length:
        case Type1Verdict::Zero:
            break;
    }
    std::string size = reading.length.value_or("0");
    // An ".htm" row without a size is asked once more, with GET where its path holds ".htm"; the
    // body of that answer is its size unless a Content-Length says otherwise.
    if (size == "0" && s.options.DownloadText && ContainsLower(s.item, ".htm")) {
        if (!s.getMode) {
            s.getMode = true;
            return StartType1Request(i);
        }
        if (!reading.length)
            if (const auto body = s.buffer.BodyLength())
                size = std::to_string(*body);
    }
    Finish(i, LinkReading::Size, size, reading.length.has_value(), reading.application);
}

void Type1Probe::OnTimer() {
    const auto now = Clock::now();
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& s = m_slots[i];
        if (s.busy && s.deadline && now > *s.deadline) {
            Fail(static_cast<int>(i), LinkFaultCode::OverTime);
            continue;
        }
        if (!s.busy || !s.startTick || now - *s.startTick <= m_abandonAfter)
            continue;
        // Out of tries: whatever has come is evaluated, which without "200 OK" is an "ERROR".
        if (m_rowRetries[s.row] < kMaxRetries)
            Retry(static_cast<int>(i));
        else
            Evaluate(static_cast<int>(i), true);
    }
}

void Type1Probe::Retry(int i) {
    Slot& s = m_slots.at(static_cast<std::size_t>(i));
    ++m_rowRetries[s.row];
    s.getMode = false;
    StartType1Request(i);
    ReportRepeated();
}

void Type1Probe::Fail(int i, LinkFaultCode cause, bool application) {
    m_slots.at(static_cast<std::size_t>(i)).startTick.reset();
    CloseQuietly(i);
    Finish(i, LinkReading::Error, {}, false, application, {cause, 0});
}

void Type1Probe::Finish(int i, LinkReading reading, std::string size, bool fromLength, bool application,
                        LinkFault fault) {
    Slot& s = m_slots.at(static_cast<std::size_t>(i));
    WebRowOutcome outcome;
    outcome.row = s.row;
    outcome.reading = reading;
    outcome.size = std::move(size);
    outcome.fault = fault;
    // A clipboard scan copies only sizes a server announced into the "new" column.
    outcome.copyInClipboardScan = fromLength;
    outcome.application = application;
    outcome.fault = fault;
    outcome.labels = Type1UrlLabels(MaskedUrl(s.item));
    m_rowRetries.erase(s.row);
    s.busy = false;
    s.row = -1;
    s.startTick.reset();
    s.deadline.reset();
    s.buffer.Reset(std::string());
    ReportFinished(std::move(outcome));
}

void Type1Probe::CloseAllSockets() {
    erTimer.stop();
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i].startTick.reset();
        CloseQuietly(static_cast<int>(i));
    }
}

void Type1Probe::AbandonAll() {
    CloseAllSockets();
    for (Slot& s : m_slots) {
        s.busy = false;
        s.row = -1;
    }
    m_rowRetries.clear();
}

void Type1Probe::CloseQuietly(int i) {
    if (m_sockets.isNull())
        return;
    try {
        m_sockets->At(i).CloseSocket();
    } catch (const SocketError&) {
        // A close the system refused leaves nothing to do here.
    }
}
