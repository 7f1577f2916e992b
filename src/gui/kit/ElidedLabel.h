#pragma once

#include <QLabel>

// A one-line label that shows what fits with "…" where it cuts, rather than a clipped word; in
// the middle, a long path or URL keeps both its ends. text() is always the whole value.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(QWidget* parent, Qt::TextElideMode mode = Qt::ElideMiddle);

    // The text as it is drawn in the label's present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode;
};
