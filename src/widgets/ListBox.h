#pragma once

#include <QListWidget>

// A single-selection list of text rows. Rows are kept in name order (A to Z with the case of A-Z ignored,
// a name before every longer name that begins with it); `changed` fires only when the selected row index
// really changes, and never while rows are assigned or cleared. Only the user or the program selects a row:
// gaining the focus never does.
class ListBox : public QListWidget {
    Q_OBJECT

public:
    explicit ListBox(QWidget* parent = nullptr);

    // Replaces all rows by the strings, in name order, without firing `changed`.
    void assign(const QStringList& rows);
    void clearRows();

    int itemIndex() const { return currentRow(); } // -1 when nothing is selected
    void setItemIndex(int index);
    QString selectedText() const;

    int itemHeight() const { return itemHeight_; }
    void setItemHeight(int height);

    // True when a sorts before b.
    static bool nameLess(const QString& a, const QString& b);

signals:
    void changed();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    int itemHeight_ = 19;
};
