#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWidget>

// The painted strip that stands in for the system title bar: the three title pictures, the
// caption with its white shadow, minimise and exit pictures, and window drag.
class TitleStrip : public QWidget {
    Q_OBJECT
public:
    explicit TitleStrip(QWidget* parent);

    // Paints the three title pictures into the background and places minimise and exit.
    void PaintTitleBar();

    // The strip's background as painted at start-up (kept so later clearing restores it).
    const QPixmap& Background() const { return m_background; }

signals:
    void MinimizeClicked();
    void ExitClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPixmap m_titleLeft;
    QPixmap m_titleBack;
    QPixmap m_titleRight;
    QPixmap m_background;
    QLabel* m_picMin;
    QLabel* m_picExit;
};

inline constexpr const char* kTitleText = "Dovrex v18.12";
