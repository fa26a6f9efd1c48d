#pragma once

#include "Opacity.h"

// A label that never cuts its text off mid-letter: what does not fit its width (or, when it wraps, its
// height) ends in an ellipsis, and hovering over it then shows the whole text as a tooltip. A wrapped word
// longer than a line breaks inside. The text itself stays whole (text() is what was set).
class ElidedLabel : public FadeLabel {
    Q_OBJECT
public:
    using FadeLabel::FadeLabel;

    // The text as painted at the label's size now, its lines apart by '\n'.
    QString shownText() const { return fitted().text; }
    // Whether some of the text does not show.
    bool isElided() const { return fitted().elided; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Fitted {
        QString text;
        bool elided = false;
    };
    Fitted fitted() const;
    QRect textRect() const;
};
