#pragma once

#include <functional>
#include <string>

#include "base/TurnThrottle.h"

// How often the labels of the row at hand are drawn during a run: often enough to look live.
constexpr int kRowLabelsMs = 20;

// The labels a panel draws for the row at hand during a run: drawn at most once an interval and
// always for the first and the last row, since a label set for every row cost more than
// measuring a small file. What the interval holds back is drawn by ShowHeld, so labels stopped
// at any moment end as if every row had been drawn. Progress is the panel's own report of a
// row done.
template <typename Progress>
class ThrottledRowLabels {
public:
    struct Draw {
        std::function<void(int row, int rows, const std::string& folder, const std::string& name)> row;
        std::function<void(const std::string& size)> size;
        std::function<void(const Progress& progress)> progress;
    };

    explicit ThrottledRowLabels(Draw draw) : m_draw(std::move(draw)) {}

    // A run begins: nothing is held, and the first row is drawn.
    void Restart() {
        m_throttle = TurnThrottle();
        m_throttle.SetIntervalMs(kRowLabelsMs);
        m_rowHeld = m_sizeHeld = m_progressHeld = false;
    }

    // edge: the first or the last row, drawn whatever the interval says.
    void Row(int row, int rows, bool edge, const std::string& folder, const std::string& name) {
        m_show = edge || m_throttle.Due();
        m_rowHeld = !m_show;
        if (m_show)
            return m_draw.row(row, rows, folder, name);
        // Assigned, not made anew: the strings keep their room from row to row.
        m_row = row;
        m_rows = rows;
        m_folder.assign(folder);
        m_name.assign(name);
    }
    void Size(const std::string& size) {
        m_sizeHeld = !m_show;
        if (m_show)
            return m_draw.size(size);
        m_size.assign(size);
    }
    void Done(const Progress& progress) {
        m_progressHeld = !m_show;
        if (m_show)
            return m_draw.progress(progress);
        m_progress = progress;
    }

    void ShowHeld() {
        if (m_rowHeld)
            m_draw.row(m_row, m_rows, m_folder, m_name);
        if (m_sizeHeld)
            m_draw.size(m_size);
        if (m_progressHeld)
            m_draw.progress(m_progress);
        m_rowHeld = m_sizeHeld = m_progressHeld = false;
    }

private:
    Draw m_draw;
    TurnThrottle m_throttle;
    bool m_show = false;  // the row at hand is drawn
    bool m_rowHeld = false;
    bool m_sizeHeld = false;
    bool m_progressHeld = false;
    int m_row = 0;
    int m_rows = 0;
    std::string m_folder;
    std::string m_name;
    std::string m_size;
    Progress m_progress{};
};
