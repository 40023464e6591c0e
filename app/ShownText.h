#pragma once

#include <QList>
#include <QString>

// What a box, a label or the message log shows of a text that may come from outside (a name the
// board sent, a path, a line of a file): at most a bounded number of characters, the rest cut
// with the whole length stated, and no run of more than `longest_word` characters without a
// place where a line may break (one is added, U+200B, which shows nothing). Qt lays a text out
// in a time that grows with the square of its longest word, so both bounds keep any view of any
// text quick. The whole text stays reachable: original() gives what part of the shown text
// stands for, and a copy made from a view holds that. A line end "\r\n" is shown as "\n", as a
// view takes it.
class ShownText
{
public:
    // What one view shows at most of one text: a box's text (its view scrolls), a label's (a few
    // lines), one entry of the message log, and the log box's entries together.
    static constexpr qsizetype box_characters = 10000;
    static constexpr qsizetype label_characters = 1000;
    static constexpr qsizetype entry_characters = 2000;
    static constexpr qsizetype log_characters = 100000;
    // The longest run shown without a place to break it.
    static constexpr qsizetype longest_word = 500;
    static constexpr char16_t word_break = 0x200B;

    ShownText() = default;
    ShownText(const QString& text, qsizetype most);

    // `text` after what is here: whole when it holds at most `most` characters, otherwise its
    // beginning and a note of its whole length, which stands for the rest.
    void append(const QString& text, qsizetype most);
    // `note` shown in place of `original`.
    void append_in_place_of(const QString& note, const QString& original);

    const QString& text() const { return shown; }
    // Part of the original is not shown.
    bool cut() const { return is_cut; }
    const QString& original() const { return whole; }
    // What the shown characters from `from` to `to` stand for: the characters they show, without
    // the breaks added, and all a note stands for when any of the note is among them.
    QString original(qsizetype from, qsizetype to) const;

    // The note that ends a text of `length` characters where it is cut.
    static QString length_note(qsizetype length);

private:
    struct Piece
    {
        qsizetype shown_from;
        qsizetype shown_length;
        qsizetype original_from;
        qsizetype original_length;
        bool literal;  // shows its original; otherwise it stands for it
    };

    void add_piece(const QString& shown_part, qsizetype original_from, qsizetype original_length, bool literal);
    // `part` of the original that starts at `original_from`, breaks added to its long runs.
    void append_broken(const QString& part, qsizetype original_from);

    QString shown;
    QString whole;
    QList<Piece> pieces;
    bool is_cut = false;
};
