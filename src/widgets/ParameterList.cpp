/*
 * Stacks a notice, a nested layout of rows and a stretch in one column widget, which the scroll
 * area resizes with itself. The rows have a layout of their own, so its item count is the row
 * count and clearing it leaves the notice alone.
 */
#include "ParameterList.h"

#include <QLabel>
#include <QVBoxLayout>

ParameterList::ParameterList(QWidget* parent)
    : QScrollArea(parent), column_(new QWidget), notice_(new QLabel(column_)), rows_(new QVBoxLayout) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    notice_->setWordWrap(true);
    notice_->setMargin(8);
    notice_->hide();
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(notice_);
    column->addLayout(rows_);
    // Takes up the spare height, so a few rows stay together at the top.
    column->addStretch(1);
    setWidget(column_);
}

void ParameterList::addRow(QWidget* row) {
    const int index = rowCount();
    row->setParent(column_);
    row->setAutoFillBackground(true);
    row->setBackgroundRole(index % 2 ? QPalette::AlternateBase : QPalette::Base);
    rows_->addWidget(row);
    // setParent() hides a widget, so it must be shown again.
    row->show();
}

void ParameterList::clear() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // The layout item doesn't own its widget, so each is deleted separately.
        delete item->widget();
        delete item;
    }
}

int ParameterList::rowCount() const {
    return rows_->count();
}

QWidget* ParameterList::row(int index) const {
    return index >= 0 && index < rowCount() ? rows_->itemAt(index)->widget() : nullptr;
}

void ParameterList::setNotice(const QString& text) {
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QString ParameterList::notice() const {
    return notice_->text();
}
