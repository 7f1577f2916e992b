#include "web/WebRowProbe.h"

#include "web/WebScanType4Probe.h"

std::unique_ptr<WebRowProbe> MakeWebRowProbe(int flsType, const WebProbeSettings& settings) {
    // Type 1 links need the scan's own sockets, which are not wired to the scan yet.
    if (flsType == 4)
        return std::make_unique<WebScanType4Probe>(settings);
    return nullptr;
}
