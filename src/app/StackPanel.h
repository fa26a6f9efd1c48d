#pragma once

#include "Stack.h"

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QToolButton;

// The layers of the window's stack, first at the top: each with a check box that switches it on and off, in
// an order the user changes by dragging; a button removes the selected layer. Selecting a layer asks for its
// editors. The panel only reports what the user does; the window changes the stack and shows it again.
class StackPanel : public QWidget {
    Q_OBJECT

public:
    explicit StackPanel(QWidget* parent = nullptr);

    // Shows the layers with `selected` (-1 for none) selected, without reporting anything. The panel is
    // hidden while the stack is empty.
    void showStack(const prismatica::Stack& stack, int selected);
    int selectedLayer() const;
    QListWidget* list() const { return list_; }

signals:
    void selected(int layer);
    void switched(int layer, bool on);
    void moved(int from, int to);
    void removed(int layer);

private:
    void reportMove(int start, int destination);
    void reportCheck(QListWidgetItem* item);

    QListWidget* list_;
    QToolButton* remove_;
    bool showing_ = false; // changes made by showStack are not the user's
};
