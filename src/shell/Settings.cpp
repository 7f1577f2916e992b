/*
 * Keeps yes/no settings in the user-scope QSettings store, under the Settings group, as the
 * strings "1" and "0".
 */
#include "shell/Settings.h"

#include <QSettings>

namespace {
QSettings Store() {
    return QSettings(QSettings::UserScope, "Dovrex", "Dovrex");
}
}  // namespace

bool ReadSetting(const std::string& key, bool defaultValue) {
    QSettings store = Store();
    const QString value =
        store.value(QString("Settings/%1").arg(QString::fromStdString(key)), QString()).toString();
    // Any other stored text, and also a missing key, gives defaultValue.
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return defaultValue;
}

void WriteSetting(const std::string& key, bool value) {
    QSettings store = Store();
    // The bool is stored as the text "1" or "0", the only two values ReadSetting accepts.
    store.setValue(QString("Settings/%1").arg(QString::fromStdString(key)), value ? "1" : "0");
}
