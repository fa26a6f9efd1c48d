#pragma once

#include <QTimer>
#include <QWidget>

// A ring of spokes that turns while the indicator is visible and enabled.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    bool isSpinning() const { return timer_.isActive(); }
    int frame() const { return frame_; } // the spoke drawn brightest

    QSize sizeHint() const override { return {30, 27}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateSpinning();
    void advance();

    QTimer timer_;
    int frame_ = 0;
};
