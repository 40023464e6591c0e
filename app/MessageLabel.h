#pragma once

#include <QLabel>
#include <QStringList>
#include <QTextOption>

#include "ShownText.h"

// A label for the messages the program writes into it: no text, however long, makes the label
// (and with it the window's layout) wider than the room it is given, or slow to lay out.
//
// The label shows what ShownText shows of its text (ShownText::label_characters at most, the
// cut stated). Without word wrap that stays on one line and is elided where it does not fit
// (elideMode). With word wrap it breaks between words, and inside a word wider than the label (a
// path); when the label is not tall enough for every line, the last line that fits is elided.
// A text cut for its length ends in the note of its length wherever the label cuts it. Whenever
// part of the text is not shown, the tool tip shows what ShownText shows of it, and the label's
// context menu copies the whole text. text() is always the whole text. Plain text
// only: a message is shown as written, whatever it holds.
class MessageLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(Qt::TextElideMode elideMode READ elideMode WRITE setElideMode)

public:
    // How a message breaks into lines: between words, and inside a word wider than the line
    // (a path). The texts of message boxes break the same way.
    static constexpr QTextOption::WrapMode wrap_mode = QTextOption::WrapAtWordBoundaryOrAnywhere;
    // A message asks for no more than about this many characters per line: a long message takes
    // the room there is, not a row's worth of room from its neighbours.
    static constexpr int preferred_characters = 80;

    explicit MessageLabel(QWidget* parent = nullptr);

    Qt::TextElideMode elideMode() const { return elide_mode; }
    void setElideMode(Qt::TextElideMode mode);

    // The lines as they are painted at the label's present size.
    QStringList shown_lines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // What the label shows of its text.
    const ShownText& shown() const;
    // The whole text to the clipboard.
    void copy_text() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Where the text goes: the contents less margin and indent.
    QRect text_room() const;
    // The room's width subtracted from the label's: the same at every size.
    int horizontal_extra() const;
    int vertical_extra() const;
    // `text` broken into lines of at most `width` pixels, every line kept.
    QStringList wrapped_lines(const QString& text, int width) const;
    QStringList lines_for(const QSize& room) const;
    bool shows_whole_text() const;

    // The widest line the label would show unbroken, up to `most` pixels.
    int natural_width(int most) const;

    Qt::TextElideMode elide_mode = Qt::ElideRight;
    // shown() for the text `shown_source`, made when the text is another.
    mutable QString shown_source;
    mutable ShownText shown_text;
};
