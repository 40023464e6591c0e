#include "ReadoutBackdrop.h"

#include <QEvent>
#include <QPainter>

ReadoutBackdrop* ReadoutBackdrop::install(QWidget* read_out)
{
    return new ReadoutBackdrop(read_out);
}

ReadoutBackdrop::ReadoutBackdrop(QWidget* read_out)
    : QObject(read_out)
    , read_out(read_out)
{
    // Opaque: Qt no longer paints the widgets beneath the read-out's area.
    read_out->setAttribute(Qt::WA_OpaquePaintEvent);
    read_out->installEventFilter(this);
}

void ReadoutBackdrop::remove(QWidget* read_out)
{
    const QList<ReadoutBackdrop*> backdrops = read_out->findChildren<ReadoutBackdrop*>(Qt::FindDirectChildrenOnly);
    if (backdrops.isEmpty())
        return;
    qDeleteAll(backdrops);
    read_out->setAttribute(Qt::WA_OpaquePaintEvent, false);
    read_out->update();
}

ReadoutBackdrop::Placement ReadoutBackdrop::placement() const
{
    Placement now;
    now.in_window = read_out->mapTo(read_out->window(), QPoint());
    for (const QWidget* w = read_out; w; w = w->isWindow() ? nullptr : w->parentWidget())
        now.sizes.append(w->size());
    now.pixel_ratio = read_out->devicePixelRatioF();
    return now;
}

void ReadoutBackdrop::take_picture()
{
    const Placement now = placement();
    picture = QPixmap(read_out->size() * now.pixel_ratio);
    picture.setDevicePixelRatio(now.pixel_ratio);
    picture.fill(Qt::transparent);
    QList<QWidget*> beneath;
    for (QWidget* w = read_out->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        beneath.prepend(w);
    for (QWidget* w : beneath) {
        // A window, and a widget that fills its background, paint it under their own picture;
        // the others paint only what their paint event draws. Children are not drawn: the
        // read-out's siblings do not reach into its area.
        const QWidget::RenderFlags flags = w->isWindow() || w->autoFillBackground()
                                               ? QWidget::RenderFlags(QWidget::DrawWindowBackground)
                                               : QWidget::RenderFlags();
        w->render(&picture, QPoint(), QRegion(QRect(read_out->mapTo(w, QPoint()), read_out->size())), flags);
    }
    taken_for = now;
    stale = false;
}

bool ReadoutBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != read_out)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        // The picture goes under whatever the read-out paints next.
        if (stale || !(placement() == taken_for))
            take_picture();
        {
            QPainter painter(read_out);
            painter.drawPixmap(0, 0, picture);
        }
        break;
    // These reach every widget of the window when its own or an enclosing widget's changes.
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::ParentChange:
    case QEvent::Show:
        stale = true;
        break;
    default:
        break;
    }
    return false;
}
