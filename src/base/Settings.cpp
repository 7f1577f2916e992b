/*
 * Reads and writes the option boxes and the dialogs' last folders in the per-user QSettings store.
 * Each call opens the store afresh through Store(), so nothing is kept between calls; an option is
 * stored as the text "1" or "0" under the Settings group.
 */
#include "base/Settings.h"

#include <QSettings>

namespace {
QSettings Store() {
    return QSettings(QSettings::UserScope, "Dovrex", "Dovrex");
}

// Converts with the local 8-bit encoding, the same one ReadLastFolder uses through toLocal8Bit
// when the folder is read back.
QString Local(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString LastFolderKey(LastFolder which) {
    return which == LastFolder::Fls ? "LastFolder/Fls" : "LastFolder/Folder";
}
}  // namespace

bool ReadSetting(const std::string& key, bool defaultValue) {
    QSettings store = Store();
    const QString value =
        store.value(QString("Settings/%1").arg(QString::fromStdString(key)), QString()).toString();
    // Any other stored text falls back to defaultValue, and so does a missing key, which reads as
    // the empty QString.
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return defaultValue;
}

void WriteSetting(const std::string& key, bool value) {
    QSettings store = Store();
    store.setValue(QString("Settings/%1").arg(QString::fromStdString(key)), value ? "1" : "0");
}

std::string ReadLastFolder(LastFolder which) {
    QSettings store = Store();
    return store.value(LastFolderKey(which), QString()).toString().toLocal8Bit().toStdString();
}

void WriteLastFolder(LastFolder which, const std::string& folder) {
    QSettings store = Store();
    store.setValue(LastFolderKey(which), Local(folder));
}
