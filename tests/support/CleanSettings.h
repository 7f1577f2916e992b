#pragma once

#include <QSettings>

// The program's settings store, empty for the life of a test and emptied again after it, so no
// test sees what another one stored. Make it before anything that reads the settings.
class CleanSettings {
public:
    CleanSettings() { Store().clear(); }
    ~CleanSettings() { Store().clear(); }
    CleanSettings(const CleanSettings&) = delete;
    CleanSettings& operator=(const CleanSettings&) = delete;

    static QSettings Store() { return QSettings(QSettings::UserScope, "Dovrex", "Dovrex"); }
};
