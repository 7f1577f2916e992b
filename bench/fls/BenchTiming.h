#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Median milliseconds of the timed step over the repeats; prepare runs untimed before each one.
inline double MedianMs(int repeats, const std::function<void()>& prepare, const std::function<void()>& step) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The same for awk running the program over an FLS (fields split at ","), its output to out.
inline double AwkMedianMs(int repeats, const std::string& program, const std::string& in,
                          const std::string& out) {
    return MedianMs(
        repeats, [] {},
        [&] {
            QProcess awk;
            awk.setStandardOutputFile(QString::fromStdString(out));
            awk.start("awk", {"-F", "\",\"", QString::fromStdString(program), QString::fromStdString(in)});
            awk.waitForFinished(-1);
        });
}
