#include "ParameterList.h"

#include <QVBoxLayout>

ParameterList::ParameterList(QWidget* parent) : QScrollArea(parent), column_(new QWidget) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    rows_ = new QVBoxLayout(column_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    rows_->addStretch(1);
    setWidget(column_);
}

void ParameterList::addRow(QWidget* row) {
    const int index = rowCount();
    row->setParent(column_);
    row->setAutoFillBackground(true);
    row->setBackgroundRole(index % 2 ? QPalette::AlternateBase : QPalette::Base);
    rows_->insertWidget(index, row);
    row->show();
}

void ParameterList::clear() {
    while (rowCount() > 0) {
        QLayoutItem* item = rows_->takeAt(0);
        delete item->widget();
        delete item;
    }
}

int ParameterList::rowCount() const {
    return rows_->count() - 1;
} // the last item is the stretch

QWidget* ParameterList::row(int index) const {
    return index >= 0 && index < rowCount() ? rows_->itemAt(index)->widget() : nullptr;
}
