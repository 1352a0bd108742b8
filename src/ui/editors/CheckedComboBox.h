#pragma once

#include <QComboBox>

class QAction;
class QMenu;
class QStandardItemModel;

// A drop-down check list: an edit part that shows one line of text and cannot be typed into, a
// drop-down button, and a drop-down list whose items each carry a tick box.
//
// - Items are kept in alphabetical order (the catalogue's collation: case and accents aside).
//   Whenever an item is added or removed the list clears itself: no item ticked, empty text.
// - The text is CheckedText's: the ticked names in the order of ticking. Ticking appends a name,
//   unticking removes it; "select all" and "invert all" set the text to the ticked names in the
//   list's order, "deselect all" empties it.
// - A click on an item, or Space on the highlighted one, ticks or unticks it and leaves the list
//   open. The list's context menu offers select all, deselect all and invert all; their captions
//   are the properties CapSelectAll, CapDeSelectAll and CapInvertAll, which the window's
//   translator sets.
// - changed() reports each of the user's ticks and menu commands. Filling the list and
//   setCheckedText() do not report.
class CheckedComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString CapSelectAll READ capSelectAll WRITE setCapSelectAll)
    Q_PROPERTY(QString CapDeSelectAll READ capDeSelectAll WRITE setCapDeSelectAll)
    Q_PROPERTY(QString CapInvertAll READ capInvertAll WRITE setCapInvertAll)

public:
    static constexpr int DropDownLines = 11;

    explicit CheckedComboBox(QWidget *parent = nullptr);

    // Inserts `name` at its alphabetical place; returns its index.
    int addName(const QString &name);
    // Removes every item, the last first.
    void clearItems();
    // The item names in the list's order.
    QStringList names() const;

    bool isChecked(int index) const;
    // The ticked names in the list's order.
    QStringList checkedNames() const;

    // The list text (not QComboBox::currentText, which is an item's).
    QString text() const { return m_text; }
    // Ticks the items that `text` names, unticks the others, and takes `text` as the list text
    // as it is, order and all. Reports nothing.
    void setCheckedText(const QString &text);

    // The user's commands; each reports one changed().
    void toggle(int index);
    void selectAll();
    void deselectAll();
    void invertAll();

    // The drop-down list's context menu.
    QMenu *listMenu() const { return m_menu; }
    QString capSelectAll() const;
    void setCapSelectAll(const QString &caption);
    QString capDeSelectAll() const;
    void setCapDeSelectAll(const QString &caption);
    QString capInvertAll() const;
    void setCapInvertAll(const QString &caption);

    void showPopup() override;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setChecked(int index, bool checked);
    void setText(const QString &text);
    void clearChecks();
    QString elidedText() const;

    QStandardItemModel *m_model;
    QString m_text;
    QMenu *m_menu;
    QAction *m_selectAll;
    QAction *m_deselectAll;
    QAction *m_invertAll;
};
