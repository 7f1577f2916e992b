#pragma once

#include <QColor>
#include <QWidget>

// A drawn outline: a one-pixel rectangle frame or a one-pixel line filling the widget. It never
// takes the mouse, so the controls around it keep their hover and click behaviour.
class OutlineShape : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, Line };

    OutlineShape(Kind kind, QWidget* parent);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QColor m_color{Qt::black};
};
