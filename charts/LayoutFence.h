#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

// Holds one widget, which fills it, and hands the layout around it that widget's size
// constraints only when they change.
//
// Every updateGeometry() of a child (a QLabel's every setText(), whether its size changes or
// not) runs the layout of its parent again, and each layout then asks its own parent's for the
// same, up to the window. A QTabWidget on the way repaints all of itself for it: a read-out
// whose text changes at every tick would repaint a whole tab at every tick. Behind a fence such a
// change lays out the held widget alone, and goes further only if the held widget's size hints,
// size policy, least or largest size changed.
class LayoutFence : public QWidget
{
public:
    // Puts `content` behind a new fence, in its place in its parent's layout.
    static LayoutFence* wrap(QWidget* content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit LayoutFence(QWidget* content);
    // Takes the held widget's constraints; the layout around hears of them only if they changed.
    void pass_constraints();

    QPointer<QWidget> content;
    QSize passed_hint, passed_minimum_hint;
};
