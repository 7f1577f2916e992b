#include "web/WebRowProbe.h"

#include "fls/FlsRowRules.h"
#include "web/Type1Probe.h"
#include "web/WebScanType4Probe.h"

std::unique_ptr<WebRowProbe> MakeWebRowProbe(int flsType, const WebProbeSettings& settings) {
    if (flsType == 4)
        return std::make_unique<WebScanType4Probe>(settings);
    if (flsType == 1)
        return std::make_unique<Type1Probe>(
            settings.sockets, std::chrono::milliseconds(settings.type1TimerMs),
            std::chrono::milliseconds(settings.type1AbandonMs), settings.maxTime);
    return nullptr;
}

std::string LinkCellText(const WebRowOutcome& outcome) {
    switch (outcome.reading) {
        case LinkReading::Error:
            return kErrorMarker;
        case LinkReading::ForcedError:
            return kForcedErrorMarker;
        case LinkReading::Size:
            break;
    }
    return outcome.size;
}
