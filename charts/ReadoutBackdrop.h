#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

// Makes a read-out whose text changes at every tick repaint itself alone.
//
// A label or check box paints no background of its own, so each new text has Qt repaint the
// widget's area in every widget beneath it first: the window's background, the group box's
// frame (which the Fusion style draws as a stretched picture), and so on down, fifty times a
// second. Behind a backdrop the read-out is opaque: it paints a picture of what lies beneath it,
// taken once, and then its text. The picture is taken again when anything that shapes it may
// have changed: the read-out's or an enclosing widget's size or place, a palette, style or font,
// the enabled or active state.
class ReadoutBackdrop : public QObject
{
    Q_OBJECT

public:
    // Puts a backdrop behind `read_out`; it lives as long as the read-out.
    static ReadoutBackdrop* install(QWidget* read_out);
    // Takes the read-out's backdrop away: it is painted over what lies beneath it again.
    static void remove(QWidget* read_out);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ReadoutBackdrop(QWidget* read_out);

    // The read-out's place in the window and the sizes of the widgets that enclose it: the
    // picture beneath it is a function of these and of the states the events above report.
    struct Placement
    {
        QPoint in_window;
        QList<QSize> sizes;  // the read-out's first, the window's last
        qreal pixel_ratio = 1;
        bool operator==(const Placement& other) const
        {
            return in_window == other.in_window && sizes == other.sizes && pixel_ratio == other.pixel_ratio;
        }
    };
    Placement placement() const;
    // Paints each enclosing widget's own part of the read-out's area, from the window down, as
    // Qt's repaint does beneath a widget that is not opaque.
    void take_picture();

    QPointer<QWidget> read_out;
    QPixmap picture;
    Placement taken_for;
    bool stale = true;
};
