#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <string>

// JSON Lines on standard output: one compact object a line, made by Qt's JSON classes.

void PrintJsonLine(const QJsonObject& object);

// Puts a name that is bytes under key: as it stands when it is valid UTF-8; otherwise with every
// byte above 0x7F written "\xHH" and a backslash doubled, and the exact bytes in base64 under
// key + "_base64", so that nothing is lost.
void PutName(QJsonObject& object, const QString& key, const std::string& bytes);

// A size cell as a number, or null when it holds none ("ERROR", "UNCHECKED", empty).
QJsonValue SizeValue(const std::string& cell);
// A DVXN cell as its text, or null when it holds none ("ERROR", "UNCHECKED", empty).
QJsonValue DvxnValue(const std::string& cell);
// A text that may hold any bytes (a cause, a path in a message), made valid UTF-8.
QString TextValue(const std::string& bytes);

// The last line of a command's JSON: kind "summary", the command, the exit status the process
// ends with (130 for a run stopped by SIGINT) and the given fields. Returns status.
int PrintJsonSummary(const char* command, int status, QJsonObject fields);
