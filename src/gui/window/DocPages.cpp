/*
 * Walks up from the program folder's cleaned absolute path, testing kDocFolder/page at each level,
 * and returns the first hit as an encoded file URL, or empty past the root.
 */
#include "gui/window/DocPages.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

std::string DocPageUrl(const QString& programFolder, const QString& page) {
    QDir dir(QDir::cleanPath(QDir(programFolder).absolutePath()));
    while (true) {
        const QFileInfo file(dir.filePath(QString(kDocFolder) + '/' + page));
        if (file.isFile())
            return QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded).toStdString();
        if (!dir.cdUp())
            return {};
    }
}
