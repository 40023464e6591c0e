#pragma once

// Test support: a message box as the user reads it, shown on the screen. A box shows its text
// and its informative text in text views of its own ("box_text", "box_informative_text"); this
// reads what they show and whether every line of it is within reach.

#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace window_test {

struct ShownBox
{
    QString title;
    QString text;                // the box's own text, as the program set it
    Qt::TextFormat format = Qt::AutoText;
    QString text_shown;          // what its text view shows; empty without one
    QString informative_shown;   // what its informative text view shows
    bool informative_scrolls = false;
    QRect frame;                 // the box on the screen
    QRect screen;                // the screen's available area
    QStringList out_of_reach;    // a line cut by the view's edge, a text no scroll bar reaches
};

// Every line the view lays out fits its width, and every line is in view or reached by the
// view's scroll bar. A view that breaks lines is wide enough to read: 40 characters at least.
inline void check_text_view(const QMessageBox& box, const QTextEdit* view, QStringList& out_of_reach)
{
    const QWidget* port = view->viewport();
    const QTextDocument* document = view->document();
    const double height = document->size().height();  // lays the whole text out
    const QString name = view->objectName();
    const int least = 40 * view->fontMetrics().averageCharWidth();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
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
    const int reach = port->height() + view->verticalScrollBar()->maximum();
    if (height > reach + 0.5)
        out_of_reach << QStringLiteral("%1: %2 px of text, %3 px in reach").arg(name).arg(height).arg(reach);
    if (!box.rect().contains(view->geometry()))
        out_of_reach << QStringLiteral("%1: the view reaches beyond the box").arg(name);
}

// Shows the box as the program runs it, reads it and hides it again.
inline ShownBox read_shown_box(QMessageBox& box)
{
    ShownBox shown;
    shown.title = box.windowTitle();
    shown.text = box.text();
    shown.format = box.textFormat();
    box.show();
    if (!QTest::qWaitForWindowExposed(&box)) {
        shown.out_of_reach << QStringLiteral("the box was not shown");
        return shown;
    }
    shown.frame = box.frameGeometry();
    shown.screen = box.screen()->availableGeometry();
    if (const auto* view = box.findChild<QTextEdit*>(QStringLiteral("box_text"))) {
        shown.text_shown = view->toPlainText();
        check_text_view(box, view, shown.out_of_reach);
    }
    if (const auto* view = box.findChild<QTextEdit*>(QStringLiteral("box_informative_text"))) {
        shown.informative_shown = view->toPlainText();
        shown.informative_scrolls = view->verticalScrollBar()->maximum() > 0;
        check_text_view(box, view, shown.out_of_reach);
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
