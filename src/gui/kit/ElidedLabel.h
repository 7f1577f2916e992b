#pragma once

#include <QLabel>

// A one-line label that shows what fits with "…" where it cuts, rather than a clipped word; in
// the middle, a long path or URL keeps both its ends. text() is always the whole value.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(QWidget* parent, Qt::TextElideMode mode = Qt::ElideMiddle);

    // A path or URL: the text, and the whole of it as the tooltip and the description assistive
    // tools read, wherever the label cuts it.
    void SetWholeText(const QString& text);
    // The text as it is drawn in the label's present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode;
};
