#pragma once

#include <QLabel>
#include <QRect>
#include <QString>
#include <string>

class ctrl_SkinableButton;

// Building blocks of the work panels: named controls placed in pixels, and the percent bar
// (a grey track, a green bar over it, and the number beside it).

// Bytes of the core (paths, file names) as the widgets show them, and back.
inline QString FromBytes(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string ToBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
ctrl_SkinableButton* NewButton(QWidget* parent, const QString& name, const char* caption,
                               const QRect& geometry, bool enabled = true);

// The field is read out by its label's text (less its colon), and the label's access key, when it
// has one, moves to the field.
void NameByLabel(QLabel* label, QWidget* field);

// What a View button leaves on its panel's status line: "Error!" while the last try to open
// the file failed; the status it covered comes back once a try succeeds.
class ViewStatus {
public:
    void Show(QLabel* status, bool opened);

private:
    QString m_covered;
};

class PercentBar {
public:
    // The track is 1,500 twips (100 px) wide; names are "lblZeroPercents", "shpPercents" and
    // "lblPercNum" followed by the panel's suffix.
    PercentBar(QWidget* parent, const QString& suffix, QPoint trackAt);

    // The bar's width in twips and the percent shown beside it.
    void Set(int barTwips, int percent);
    void Reset() { Set(0, 0); }
    int BarTwips() const { return m_barTwips; }

    QLabel* track;
    QWidget* bar;
    QLabel* number;

private:
    int m_barTwips = 0;
};
