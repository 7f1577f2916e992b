/*
 * Splits out at each '\n', parses every piece as JSON and returns the objects in order. The checks
 * are EXPECT, so a bad line is reported and parsing goes on; an empty out gives an empty vector.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every line of out as a JSON object; a line that does not parse fails the test.
inline std::vector<QJsonObject> JsonLines(const std::string& out) {
    std::vector<QJsonObject> objects;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "last line without its line break: " << out.substr(start);
        // For a last line with no break, end is npos and substr takes the rest of the text; the
        // loop then stops at the break below.
        const std::string line = out.substr(start, end == std::string::npos ? end : end - start);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        EXPECT_TRUE(document.isObject()) << line;
        objects.push_back(document.object());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return objects;
}
