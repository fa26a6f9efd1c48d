#pragma once

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

// A scrolling column of rows of their own heights, on alternating backgrounds. The list owns its rows:
// clearing it deletes them with everything they contain. A notice can stand above the rows, for saying why
// there are none.
class ParameterList : public QScrollArea {
    Q_OBJECT

public:
    explicit ParameterList(QWidget* parent = nullptr);

    void addRow(QWidget* row);
    void clear();
    int rowCount() const;
    QWidget* row(int index) const;

    // Shown word-wrapped at the top; an empty text hides it.
    void setNotice(const QString& text);
    QString notice() const;

private:
    QWidget* column_;
    QLabel* notice_;
    QVBoxLayout* rows_;
};
