#pragma once

// Test support: a message box as the user reads it, shown on the screen. A box shows its text
// and its informative text in text views of its own ("box_text", "box_informative_text"); this
// reads what they show and whether every line of it is within reach.

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

namespace window_test {

struct ShownBox
{
    QString title;
    QString text;                // the box's own text, as the program set it
    QString informative;         // and its informative text
    Qt::TextFormat format = Qt::AutoText;
    QString text_shown;          // what its text view shows; empty without one
    QString informative_shown;   // what its informative text view shows
    bool informative_scrolls = false;
    bool informative_at_end = false;  // as it opened: scrolled to its end, its last line in view
    // What a copy of all a view shows holds.
    QString text_copied;
    QString informative_copied;
    qsizetype longest_run = 0;   // the most characters of a view without a place to break a line
    QRect frame;                 // the box on the screen
    QRect screen;                // the screen's available area
    QStringList out_of_reach;    // a line cut by the view's edge, a text no scroll bar reaches
};

// The most characters of `text` between two places where a line may break, not counting the
// blanks and invisible marks a line breaks after.
inline qsizetype longest_run(const QString& text)
{
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype longest = 0;
    qsizetype run = 0;
    for (qsizetype next = lines.toNextBoundary(); next >= 0; next = lines.toNextBoundary()) {
        qsizetype end = next;
        while (end > run && (text.at(end - 1).isSpace() || text.at(end - 1).category() == QChar::Other_Format))
            --end;
        longest = std::max(longest, end - run);
        run = next;
    }
    return longest;
}

// The view's last line is within its viewport.
inline bool end_in_view(const QPlainTextEdit* view)
{
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    const QRect line = view->cursorRect(end);
    return line.top() >= 0 && line.bottom() <= view->viewport()->height();
}

// What a copy of all the view shows holds; the view's selection is left as it was.
inline QString copy_of_all(QPlainTextEdit* view)
{
    const QTextCursor kept = view->textCursor();
    const int scrolled = view->verticalScrollBar()->value();
    view->selectAll();
    view->copy();
    view->setTextCursor(kept);
    view->verticalScrollBar()->setValue(scrolled);
    return QGuiApplication::clipboard()->text();
}

// Every line the view lays out fits its width, and every line is in view or reached by the
// view's scroll bar. A view that breaks lines is wide enough to read: 40 characters at least.
inline void check_text_view(const QMessageBox& box, QPlainTextEdit* view, QStringList& out_of_reach)
{
    const QWidget* port = view->viewport();
    QTextDocument* document = view->document();
    const QString name = view->objectName();
    const int least = 40 * view->fontMetrics().averageCharWidth();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        document->documentLayout()->blockBoundingRect(block);  // lays the block out
        const QTextLayout* layout = block.layout();
        if (layout->lineCount() > 1 && port->width() < least)
            out_of_reach << QStringLiteral("%1: \"%2\" broken into lines of %3 px")
                                .arg(name, block.text())
                                .arg(port->width());
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (line.x() + line.naturalTextWidth() > port->width() + 0.5)
                out_of_reach << QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                    .arg(name, block.text().mid(line.textStart(), line.textLength()))
                                    .arg(line.x() + line.naturalTextWidth())
                                    .arg(port->width());
        }
    }
    QScrollBar* bar = view->verticalScrollBar();
    if (view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && bar->maximum() > 0)
        out_of_reach << QStringLiteral("%1: scrolls by %2 without a scroll bar").arg(name).arg(bar->maximum());
    const int scrolled = bar->value();
    bar->setValue(bar->maximum());
    if (!end_in_view(view))
        out_of_reach << QStringLiteral("%1: its last line is out of reach").arg(name);
    bar->setValue(scrolled);
    if (!box.rect().contains(view->geometry()))
        out_of_reach << QStringLiteral("%1: the view reaches beyond the box").arg(name);
}

// Shows the box as the program runs it, reads it and hides it again.
inline ShownBox read_shown_box(QMessageBox& box)
{
    ShownBox shown;
    shown.title = box.windowTitle();
    shown.text = box.text();
    shown.informative = box.informativeText();
    shown.format = box.textFormat();
    box.show();
    if (!QTest::qWaitForWindowExposed(&box)) {
        shown.out_of_reach << QStringLiteral("the box was not shown");
        return shown;
    }
    shown.frame = box.frameGeometry();
    shown.screen = box.screen()->availableGeometry();
    if (auto* view = box.findChild<QPlainTextEdit*>(QStringLiteral("box_text"))) {
        shown.text_shown = view->toPlainText();
        shown.longest_run = longest_run(shown.text_shown);
        check_text_view(box, view, shown.out_of_reach);
        shown.text_copied = copy_of_all(view);
    }
    if (auto* view = box.findChild<QPlainTextEdit*>(QStringLiteral("box_informative_text"))) {
        shown.informative_shown = view->toPlainText();
        shown.longest_run = std::max(shown.longest_run, longest_run(shown.informative_shown));
        const QScrollBar* bar = view->verticalScrollBar();
        shown.informative_scrolls = bar->maximum() > 0;
        shown.informative_at_end = bar->value() == bar->maximum() && end_in_view(view);
        check_text_view(box, view, shown.out_of_reach);
        shown.informative_copied = copy_of_all(view);
    }
    box.hide();
    return shown;
}

// The box the window runs now: a box with a parent is its child while it runs.
inline QMessageBox* running_box(const QWidget* window)
{
    const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

}  // namespace window_test
