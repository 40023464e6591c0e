/*
 * Measures, breaks, cuts and paints a label's text here instead of in QLabel, which still handles
 * an empty text. Everything starts from shown(), the bounded form of text() that is rebuilt when
 * the text changes. Painting and the check behind the tool tip both take their lines from
 * lines_for() for the present text_room(), so they agree on what is cut. The size hints measure
 * the same bounded text and add the frame, margin and indent, so a wrapped height matches the
 * lines later painted at that width.
 */
#include "MessageLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace {

// Lets shows_whole_text() compare texts whose blanks and line ends were dropped or replaced in
// wrapping.
QString without_space(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}

QString one_line(QString text)
{
    // The pair goes first: replaced one by one, its two characters would leave two blanks.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

MessageLabel::MessageLabel(QWidget* parent)
    : QLabel(parent)
{
    // The default format guesses from the content and would take a message holding tags for rich
    // text.
    setTextFormat(Qt::PlainText);
}

void MessageLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == elide_mode)
        return;
    elide_mode = mode;
    // A repaint is enough, as no size hint depends on the mode.
    update();
}

QRect MessageLabel::text_room() const
{
    const int m = margin();
    QRect room = contentsRect().adjusted(m, m, -m, -m);
    int shift = indent();
    // As a label does: a framed label without an indent of its own keeps half an x clear.
    if (shift < 0 && frameWidth() > 0)
        shift = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - m;
    // The indent counts only from an edge the text is aligned to; centred text gets none. With an
    // x 8 pixels wide and no margin a framed label shifts by 4, while a margin of 6 gives -2 and
    // so no shift.
    if (shift > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + shift);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - shift);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + shift);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - shift);
    }
    return room;
}

int MessageLabel::horizontal_extra() const
{
    return width() - text_room().width();
}

int MessageLabel::vertical_extra() const
{
    return height() - text_room().height();
}

QStringList MessageLabel::wrapped_lines(const QString& text, int width) const
{
    QTextOption option;
    option.setWrapMode(wrap_mode);
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString paragraph : paragraphs) {
        if (paragraph.endsWith(QLatin1Char('\r')))
            paragraph.chop(1);
        // An empty paragraph still takes a line, so "a\n\nb" gives three.
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font(), this);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width set here decides how much text the line takes, and so where the next
            // createLine() starts. A label narrower than its margins passes a width below 1.
            line.setLineWidth(std::max(width, 1));
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // The blank a line breaks at shows nothing.
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

QStringList MessageLabel::lines_for(const QSize& room) const
{
    const QFontMetrics metrics = fontMetrics();
    const QString& shown_text = shown().text();
    // A text cut for its length ends in a note of that length, which stays in view wherever
    // the label cuts the text further.
    const QString note = shown().cut() ? ShownText::length_note(text().size()) : QString();
    const QString body = shown_text.left(shown_text.size() - note.size());
    const int room_beside_note = std::max(0, room.width() - metrics.horizontalAdvance(note));
    // The note's width is set aside before the body is elided: in a room of 300 pixels a note of
    // 100 leaves the body 200.
    if (!wordWrap())
        return {metrics.elidedText(one_line(body), elide_mode, note.isEmpty() ? room.width() : room_beside_note) + note};

    QStringList lines = wrapped_lines(shown_text, room.width());
    // At least one line is shown, however low the label. A room 50 pixels high with lines of 16
    // fits 3; of 5 lines the first 2 stay, and the other 3 are joined into the last.
    const int fitting = std::max(1, room.height() / std::max(1, metrics.lineSpacing()));
    if (lines.size() <= fitting)
        return lines;
    // Wrapped again without the note, which would otherwise be elided with the rest; it is put
    // back whole after the last line.
    if (!note.isEmpty())
        lines = wrapped_lines(body, room.width());
    // The last line that fits ends in an ellipsis, and shows as much as it can of the rest.
    QStringList rest = lines.mid(fitting - 1);
    lines = lines.mid(0, fitting - 1);
    lines << metrics.elidedText(rest.join(QLatin1Char(' ')), Qt::ElideRight, room_beside_note) + note;
    return lines;
}

QStringList MessageLabel::shown_lines() const
{
    return lines_for(text_room().size());
}

const ShownText& MessageLabel::shown() const
{
    const QString whole = text();
    // The sharing test spares comparing characters while the label still holds the same string.
    // The reference returned changes its content once the text does.
    if (!shown_source.isSharedWith(whole) && shown_source != whole) {
        shown_source = whole;
        shown_text = ShownText(whole, ShownText::label_characters);
    }
    return shown_text;
}

bool MessageLabel::shows_whole_text() const
{
    // An elided line holds an ellipsis in place of text, so the two sides differ.
    return !shown().cut() && without_space(shown_lines().join(QString())) == without_space(shown().text());
}

int MessageLabel::natural_width(int most) const
{
    const QFontMetrics metrics = fontMetrics();
    if (!wordWrap())
        return std::min(most, metrics.horizontalAdvance(one_line(shown().text())));
    int widest = 0;
    for (const QString& paragraph : shown().text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
        // The cap is reached, so the remaining paragraphs cannot change the result.
        if (widest >= most)
            return most;
    }
    return widest;
}

// Sized from what the label shows, never from its whole text: a label measures a text it is
// given in a time that grows with the square of its longest word.
QSize MessageLabel::sizeHint() const
{
    if (text().isEmpty())
        return QLabel::sizeHint();
    const int width = natural_width(fontMetrics().averageCharWidth() * preferred_characters) + horizontal_extra();
    return {width, wordWrap() ? heightForWidth(width) : fontMetrics().lineSpacing() + vertical_extra()};
}

QSize MessageLabel::minimumSizeHint() const
{
    // An ellipsis alone; the height of one line.
    if (text().isEmpty())
        return QLabel::minimumSizeHint();
    const int ellipsis = fontMetrics().horizontalAdvance(QChar(0x2026));
    // A text narrower than an ellipsis asks only for its own width.
    return {std::min(natural_width(ellipsis), ellipsis) + horizontal_extra(),
            fontMetrics().lineSpacing() + vertical_extra()};
}

int MessageLabel::heightForWidth(int width) const
{
    if (!wordWrap() || text().isEmpty())
        return QLabel::heightForWidth(width);
    // Inverse of the count in lines_for(): 3 lines of 16 pixels and 8 extra give 56, whose room of
    // 48 fits those 3 again.
    const int lines = int(wrapped_lines(shown().text(), width - horizontal_extra()).size());
    return std::max(1, lines) * fontMetrics().lineSpacing() + vertical_extra();
}

void MessageLabel::copy_text() const
{
    QGuiApplication::clipboard()->setText(text());
}

void MessageLabel::contextMenuEvent(QContextMenuEvent* event)
{
    if (text().isEmpty()) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Copy")), &QAction::triggered, this, &MessageLabel::copy_text);
    menu.exec(event->globalPos());
}

bool MessageLabel::event(QEvent* event)
{
    // A tool tip of the label's own stays; otherwise the tip is the text a cut label leaves out.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shows_whole_text()) {
            QToolTip::hideText();
            // An ignored help event goes on to the parent, which may have a tip of its own.
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shown().text(), this);
        }
        return true;
    }
    return QLabel::event(event);
}

void MessageLabel::paintEvent(QPaintEvent* event)
{
    if (text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel's painting is bypassed from here on, so the frame has to be drawn too.
    drawFrame(&painter);
    const QRect room = text_room();
    const QStringList lines = lines_for(room.size());
    const int line_height = fontMetrics().lineSpacing();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // The block spans the room's full width and is placed only vertically; each line is then
    // aligned horizontally by itself.
    const QRect block = QStyle::alignedRect(layoutDirection(), (align & Qt::AlignVertical_Mask) | Qt::AlignLeft,
                                            QSize(room.width(), line_height * int(lines.size())), room);
    QRect line_rect(block.left(), block.top(), room.width(), line_height);
    for (const QString& line : lines) {
        style()->drawItemText(&painter, line_rect, int((align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                              palette(), isEnabled(), line, foregroundRole());
        line_rect.translate(0, line_height);
    }
}
