#pragma once

#include <QProxyStyle>

// The style of the window's panels: their captions start at the same inset from the window's
// left edge as the controls below them, instead of flush against it. Only the panel that is
// given this style changes; its children keep the application's style.
class PanelCaptionStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kCaptionInset = 8;

    // One shared instance, owned by the application.
    static PanelCaptionStyle* Instance();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget) const override;

private:
    PanelCaptionStyle() = default;
};
