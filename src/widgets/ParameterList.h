#pragma once

#include <QScrollArea>

class QVBoxLayout;

// A scrolling column of rows of their own heights, on alternating backgrounds. The list owns its rows:
// clearing it deletes them with everything they contain.
class ParameterList : public QScrollArea {
    Q_OBJECT

public:
    explicit ParameterList(QWidget* parent = nullptr);

    void addRow(QWidget* row);
    void clear();
    int rowCount() const;
    QWidget* row(int index) const;

private:
    QWidget* column_;
    QVBoxLayout* rows_;
};
