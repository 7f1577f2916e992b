#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class OutlineShape;

// The small menu bar of the title strip: a row of text items laid out in twips, a frame around
// the item under the pointer, and ItemClick with the place under that item for a pop-up menu.
// From the keyboard: ActivateByKeyboard frames item 1 and takes the focus; Left and Right walk
// the items, Enter, Space or Down choose one, Escape gives the focus back.
class ctrl_PullDownMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 270;      // twips
    static constexpr int kTemplateLeft = -320;  // twips
    static constexpr int kItemGap = 75;         // twips

    explicit ctrl_PullDownMenu(QWidget* parent = nullptr);

    // Creates or updates item number v_iItemcount (1-based) and lays it out after its left neighbour.
    // An "&" marks the item's access key, as in a menu ("&Main": Alt+M), drawn underlined.
    void setItem(const QString& m_Item, int v_iItemcount);
    // Applies ForeColor and BackColor.
    void Refresh();

    QColor ForeColor() const { return m_foreColor; }
    void SetForeColor(const QColor& color) { m_foreColor = color; }
    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor& color) { m_backColor = color; }
    bool HideBorder() const { return m_hideBorder; }
    void SetHideBorder(bool hide);

    // Twips, relative to the bar; empty until the first hover.
    std::optional<double> pSelectionLeft() const { return m_selectionLeft; }
    int pSelectionBottom() const { return m_selectionBottom; }

    // Item geometry in twips; an item that does not exist gives std::nullopt.
    std::optional<int> ItemLeft(int index) const;
    std::optional<int> ItemWidth(int index) const;
    QLabel* Item(int index) const;

    // Enters keyboard mode on the first item (the owner calls it for Alt or F10).
    void ActivateByKeyboard();
    // Keyboard mode on item index, as after walking to it; false when it does not exist.
    bool SelectByKeyboard(int index);
    bool KeyboardActive() const { return hasFocus(); }
    int HoverIndex() const { return m_hoverIndex; }
    // The item whose access key this is (any case); -1 when none has it.
    int ItemForKey(QChar key) const;
    // Chooses the item as Enter on it would; false when it does not exist.
    bool ChooseByKeyboard(int index);
    // True while ItemClick is raised by a key, so the owner can put the pop-up's focus on its first entry.
    bool ClickedByKeyboard() const { return m_keyboardClick; }

signals:
    void ItemClick(int Index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct ItemSlot {
        QLabel* label = nullptr;
        int left = 0;   // twips
        int width = 0;  // twips
        QChar key;      // the access key, lower case; null when none
    };

    void LayOut();
    void Hover(int index);
    void PlaceItem(const ItemSlot& slot);
    int IndexOf(const QObject* label) const;
    // The next existing item from index in the direction given, wrapping round.
    int NextItem(int index, int step) const;
    void LeaveKeyboardMode();
    // No frame round any item: the pointer and the keyboard have both left the bar.
    void ClearHover();

    std::vector<ItemSlot> m_items;  // [0] is the template
    OutlineShape* m_border;
    OutlineShape* m_hoverFrame;
    OutlineShape* m_line;
    QColor m_foreColor{Qt::black};
    QColor m_backColor{Qt::black};
    QColor m_shownBackColor{Qt::black};
    bool m_hideBorder = false;
    int m_hoverIndex = -1;
    std::optional<double> m_selectionLeft;
    int m_selectionBottom = 0;
    QObject* m_pressedItem = nullptr;
    QPointer<QWidget> m_focusBefore;
    bool m_keyboardClick = false;
};
