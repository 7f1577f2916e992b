/*
 * Helpers that build panel controls: plain-text labels, skinned buttons, and labels that name
 * their fields. ViewStatus is a status line that keeps its text while "Error!" covers it.
 * PercentBar is a percent bar made of a grey track, a green bar laid over it and a percent label.
 * The track alone carries the accessible progress value that Set keeps up to date.
 */
#include "gui/kit/PanelControls.h"

#include "gui/kit/KitAccessible.h"
#include "gui/kit/Twips.h"
#include "gui/kit/ctrl_SkinableButton.h"

namespace {
// The track width is given in twips and converted to pixels through TwipsToPixels.
constexpr int kTrackTwips = 1500;
constexpr int kBarHeight = 13;
const QColor kTrackColor(0xC0, 0xC0, 0xC0);
const QColor kBarColor(0x00, 0xC0, 0x00);

void Fill(QWidget* widget, const QColor& color) {
    // Without auto-fill the palette's Window color would not be painted.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}
}  // namespace

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    // Texts are captions, never markup: file names may hold "<" and "&".
    label->setTextFormat(Qt::PlainText);
    return label;
}

ctrl_SkinableButton* NewButton(QWidget* parent, const QString& name, const char* caption,
                               const QRect& geometry, bool enabled) {
    auto* button = new ctrl_SkinableButton(parent);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->setGeometry(geometry);
    button->SetEnabled(enabled);
    return button;
}

void NameByLabel(QLabel* label, QWidget* field) {
    label->setBuddy(field);
    // For example, "&Folder:" loses the colon and then the ampersand, which gives the name
    // "Folder".
    QString name = label->text().trimmed();
    if (name.endsWith(':'))
        name.chop(1);
    field->setAccessibleName(name.remove('&'));
}

void ViewStatus::Show(QLabel* status, bool opened) {
    static const QString failed = QStringLiteral("Error!");
    // The covered text is saved only when "Error!" is not already shown, so repeated failures keep
    // the first text. A success while no error is shown changes nothing.
    if (!opened) {
        if (status->text() != failed)
            m_covered = status->text();
        status->setText(failed);
    } else if (status->text() == failed) {
        status->setText(m_covered);
    }
}

PercentBar::PercentBar(QWidget* parent, const QString& suffix, QPoint trackAt) {
    const int trackWidth = TwipsToPixels(kTrackTwips);
    track = new QLabel(parent);
    track->setObjectName("lblZeroPercents" + suffix);
    track->setGeometry(trackAt.x(), trackAt.y(), trackWidth, kBarHeight);
    Fill(track, kTrackColor);
    // The track stands for the whole bar: a progress bar with its value for assistive tools.
    SetKitProgress(track, QStringLiteral("Progress"));
    // The property was unset before this call, so setting 0 still sends a value change.
    SetKitProgressValue(track, 0);

    bar = new QWidget(parent);
    bar->setObjectName("shpPercents" + suffix);
    // The bar starts at zero width at the track's position. Set widens it.
    bar->setGeometry(trackAt.x(), trackAt.y(), 0, kBarHeight);
    Fill(bar, kBarColor);
    // Shares the track's position, so it must be drawn over it.
    bar->raise();

    number = new QLabel("0%", parent);
    number->setObjectName("lblPercNum" + suffix);
    // The number is placed 6 pixels right of the track, 1 pixel higher and 2 pixels taller than
    // it.
    number->setGeometry(trackAt.x() + trackWidth + 6, trackAt.y() - 1, 36, kBarHeight + 2);
}

void PercentBar::Set(int barTwips, int percent) {
    // The bar is resized only when its twips change. The text and the value are set on every call,
    // and SetKitProgressValue itself skips a value that has not changed.
    if (barTwips != m_barTwips) {
        m_barTwips = barTwips;
        bar->resize(TwipsToPixels(barTwips), bar->height());
    }
    number->setText(QString::number(percent) + '%');
    SetKitProgressValue(track, percent);
}
