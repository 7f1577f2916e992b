#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

// The command button of the main window: a face stretched to the button's width by tiling pieces
// of a skin strip, a centred caption, a pressed look while the left button is held, and Click
// raised when that button is released. Magenta pixels of the face are never painted. It also
// takes the focus by Tab, shows it with a dotted ring inside the face, and presses with Space
// (Click on release, as a mouse press) or Enter (Click at once).
class ctrl_SkinableButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int indb READ indb WRITE SetIndb)

public:
    static constexpr int kHeight = 24;  // 360 twips, whatever height is asked for
    static constexpr QRgb kKeyColor = 0xFFFF00FF;

    // One copy from the skin strip onto the face: source column, width, destination column.
    struct Blit {
        int srcX;
        int width;
        int dstX;
        bool operator==(const Blit&) const = default;
    };

    explicit ctrl_SkinableButton(QWidget* parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled);
    int indb() const { return m_indb; }
    void SetIndb(int indb) { m_indb = static_cast<qint16>(indb); }

    // Draws the normal face.
    void Refresh();

    bool PressedFaceShown() const { return m_pressedFace; }
    // The face as last drawn, magenta where the container shows through.
    const QImage& Face() const { return m_face; }

    // The 144 x 24 strip holding the normal and the pressed face.
    static const QImage& SkinStrip();
    static std::vector<Blit> FaceBlits(int widthPx, bool pressed);
    static QImage ComposeFace(int widthPx, bool pressed);

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DrawFace(bool pressed);
    // Raises Click and draws the normal face again, unless the handler deleted the button.
    void ReleasePress();

    QLabel* m_caption;
    QImage m_face;
    QImage m_visibleFace;
    bool m_pressedFace = false;
    bool m_leftDown = false;
    bool m_spaceDown = false;
    qint16 m_indb = 0;
};
