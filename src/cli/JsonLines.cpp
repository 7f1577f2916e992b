/*
 * Writes JSON Lines to standard output and turns table cells and raw byte strings into JSON
 * values. Names that are not UTF-8 stay readable through escapes and exact through base64. Sizes
 * become numbers only for plain decimal cells, and DVXN markers become null. The summary line
 * reports an interrupted failure as exit status 130.
 */
#include "cli/JsonLines.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <cstdio>

#include "cli/StandardOutput.h"
#include "cli/StopOnSignal.h"
#include "fls/FlsRowRules.h"

namespace {
bool ValidUtf8(const std::string& bytes) {
    // Stateless, so each call checks its bytes alone. The decoded text is discarded; only the
    // error flag is used.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

std::string EscapedBytes(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Backslashes are doubled so that a literal "\x" in a name cannot be mistaken for an
        // escape. Byte 0xE9 becomes "\xE9".
        if (c == '\\') {
            text += "\\\\";
        } else if (byte > 0x7F) {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

bool IsDecimal(const std::string& cell) {
    // At most 18 digits keeps the value below 10^18, inside qint64, so stoll cannot overflow. A
    // 19-digit cell, or one with a sign or a space, gives null.
    return !cell.empty() && cell.size() <= 18 && cell.find_first_not_of("0123456789") == std::string::npos;
}
}  // namespace

void PrintJsonLine(const QJsonObject& object) {
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    FlushStandardOutput();
}

void PutName(QJsonObject& object, const QString& key, const std::string& bytes) {
    if (ValidUtf8(bytes)) {
        object.insert(key, QString::fromStdString(bytes));
        return;
    }
    object.insert(key, QString::fromStdString(EscapedBytes(bytes)));
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // The escaped text is for reading; the base64 of the raw bytes lets a reader get back the
    // exact name.
    object.insert(key + "_base64", QString::fromLatin1(raw.toBase64()));
}

QJsonValue SizeValue(const std::string& cell) {
    if (!IsDecimal(cell))
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(static_cast<qint64>(std::stoll(cell)));
}

QJsonValue DvxnValue(const std::string& cell) {
    if (cell.empty() || cell == kErrorMarker || cell == kUncheckedMarker)
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(TextValue(cell));
}

QString TextValue(const std::string& bytes) {
    return QString::fromStdString(ValidUtf8(bytes) ? bytes : EscapedBytes(bytes));
}

int PrintJsonSummary(const char* command, int status, QJsonObject fields) {
    fields.insert("kind", "summary");
    fields.insert("command", command);
    // Only status 2 is shown as 130, and only in the printed line; the function still returns 2.
    fields.insert("exit_status", status == 2 && StopOnSignal::Interrupted() ? 130 : status);
    PrintJsonLine(fields);
    return status;
}
