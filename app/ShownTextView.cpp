#include "ShownTextView.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>

ShownTextView::ShownTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void ShownTextView::set_shown(const ShownText& text)
{
    shown_text = text;
    setPlainText(text.text());
}

QMimeData* ShownTextView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(shown_text.original(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void ShownTextView::open_at_end()
{
    at_end = true;
    // The scroll range grows as the view lays out the lines it shows, which it does as it is
    // shown and again as lines come into view.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int most) {
        if (at_end)
            verticalScrollBar()->setValue(most);
    });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { at_end = false; });
    moveCursor(QTextCursor::End);
}

void ShownTextView::mousePressEvent(QMouseEvent* event)
{
    at_end = false;
    QPlainTextEdit::mousePressEvent(event);
}

void ShownTextView::keyPressEvent(QKeyEvent* event)
{
    at_end = false;
    if (event->matches(QKeySequence::Copy) && !textCursor().hasSelection()) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

