/*
 * Shows the stack as a list and turns what the user does there into signals that carry row
 * numbers. The constructor wires the list, its model and the button to these signals; showStack
 * rebuilds the rows from the layers it is given. Rebuilding sets off the same list signals as a
 * user's click, so a shared flag silences the reports meanwhile.
 */
#include "StackPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Tall enough for four layers; more scroll.
constexpr int panelHeight = 112;

} // namespace

StackPanel::StackPanel(QWidget* parent)
    : QWidget(parent), list_(new QListWidget(this)), remove_(new QToolButton(this)) {
    setObjectName(QStringLiteral("panelStack"));
    setFixedHeight(panelHeight);
    auto* heading = new QLabel(QStringLiteral("Stack"), this);
    remove_->setText(QStringLiteral("Remove"));
    remove_->setToolTip(QStringLiteral("Removes the selected layer from the stack"));
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(heading, 1);
    top->addWidget(remove_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    column->addLayout(top);
    column->addWidget(list_, 1);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Follows the row even during a rebuild; only the report is held back.
        remove_->setEnabled(row >= 0);
        if (!showing_ && row >= 0)
            emit selected(row);
    });
    connect(list_, &QListWidget::itemChanged, this, &StackPanel::reportCheck);
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                reportMove(start, destination);
            });
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (list_->currentRow() >= 0)
            emit removed(list_->currentRow());
    });
    hide();
}

void StackPanel::showStack(const prismatica::Stack& stack, int selected) {
    // The earlier value is put back at the end, so a nested call does not end the silence of the
    // outer one.
    const bool wasShowing = std::exchange(showing_, true);
    list_->clear();
    for (const prismatica::Layer& layer : stack) {
        auto* item = new QListWidgetItem(
            layer.isMissing() ? QStringLiteral("%1 (missing)").arg(layer.filterName()) : layer.filterName(),
            list_);
        // Without the drop flag a dragged row can only land between rows, not on another one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsDragEnabled);
        item->setCheckState(layer.on ? Qt::Checked : Qt::Unchecked);
    }
    list_->setCurrentRow(selected);
    // Set here too, since the list emits no row change when the row was already -1.
    remove_->setEnabled(selected >= 0);
    setVisible(!stack.isEmpty());
    showing_ = wasShowing;
}

int StackPanel::selectedLayer() const {
    return list_->currentRow();
}

// The model says where the row went as the row it went before, counted before the move.
void StackPanel::reportMove(int start, int destination) {
    if (showing_)
        return;
    // Dragging row 0 below row 2 gives destination 3, and the row ends at 2 once its old place
    // closes up; dragging row 3 up to 1 gives 1 as it is.
    const int to = destination > start ? destination - 1 : destination;
    if (to != start)
        emit moved(start, to);
}

void StackPanel::reportCheck(QListWidgetItem* item) {
    if (!showing_)
        emit switched(list_->row(item), item->checkState() == Qt::Checked);
}
