#include "ShownText.h"

#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>

ShownText::ShownText(const QString& text, qsizetype most)
{
    append(text, most);
}

QString ShownText::length_note(qsizetype length)
{
    return QStringLiteral(" %1 [%2 characters in all]").arg(QChar(0x2026)).arg(length);
}

void ShownText::add_piece(const QString& shown_part, qsizetype original_from, qsizetype original_length, bool literal)
{
    pieces.append(Piece{shown.size(), shown_part.size(), original_from, original_length, literal});
    shown += shown_part;
}

void ShownText::append(const QString& text, qsizetype most)
{
    const qsizetype from = whole.size();
    whole += text;
    qsizetype kept = text.size();
    if (kept > most) {
        kept = std::max<qsizetype>(0, most);
        // Not between the halves of a character beyond the basic plane, nor before a mark.
        while (kept > 0 && (text.at(kept).isLowSurrogate() || text.at(kept).isMark()))
            --kept;
    }
    // A view takes "\r\n" for one line end: shown as one "\n", a place in the shown text is the
    // place a view gives it.
    const QString part = text.left(kept);
    qsizetype line = 0;
    // A CR that ends what is here and the LF that begins `text` make one line end as well.
    if (kept > 0 && text.front() == QLatin1Char('\n') && shown.endsWith(QLatin1Char('\r')) && pieces.last().literal) {
        Piece& cr = pieces.last();
        --cr.shown_length;
        --cr.original_length;
        shown.chop(1);
        if (cr.shown_length == 0)
            pieces.removeLast();
        add_piece(QStringLiteral("\n"), from - 1, 2, false);
        line = 1;
    }
    for (qsizetype end = part.indexOf(QLatin1String("\r\n")); end >= 0;
         end = part.indexOf(QLatin1String("\r\n"), line)) {
        append_broken(part.mid(line, end - line), from + line);
        add_piece(QStringLiteral("\n"), from + end, 2, false);
        line = end + 2;
    }
    append_broken(part.mid(line), from + line);
    if (kept < text.size()) {
        is_cut = true;
        add_piece(length_note(text.size()), from + kept, text.size() - kept, false);
    }
}

void ShownText::append_in_place_of(const QString& note, const QString& original)
{
    const qsizetype from = whole.size();
    whole += original;
    is_cut = true;
    add_piece(note, from, original.size(), false);
}

void ShownText::append_broken(const QString& part, qsizetype original_from)
{
    if (part.size() <= longest_word) {
        add_piece(part, original_from, part.size(), true);
        return;
    }
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, part);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
    qsizetype shown_up_to = 0;
    qsizetype run = 0;  // where the run without a place to break begins
    for (qsizetype next = lines.toNextBoundary(); next >= 0; next = lines.toNextBoundary()) {
        // The blanks a line may break after are no part of the word.
        qsizetype word_end = next;
        while (word_end > run && part.at(word_end - 1).isSpace())
            --word_end;
        while (word_end - run > longest_word) {
            // At the end of a character as the user sees it; inside one only when it is itself
            // longer than a word may be.
            qsizetype at = run + longest_word;
            graphemes.setPosition(at);
            if (!graphemes.isAtBoundary()) {
                const qsizetype before = graphemes.toPreviousBoundary();
                at = before > run ? before : run + longest_word;
                if (part.at(at).isLowSurrogate())
                    --at;
            }
            add_piece(part.mid(shown_up_to, at - shown_up_to), original_from + shown_up_to, at - shown_up_to, true);
            add_piece(QString(QChar(word_break)), original_from + at, 0, false);
            shown_up_to = at;
            run = at;
        }
        run = next;
    }
    if (shown_up_to < part.size())
        add_piece(part.mid(shown_up_to), original_from + shown_up_to, part.size() - shown_up_to, true);
}

QString ShownText::original(qsizetype from, qsizetype to) const
{
    QString result;
    // The pieces are in order: the first that ends after `from` is found by halving.
    const auto first = std::upper_bound(pieces.cbegin(), pieces.cend(), from, [](qsizetype at, const Piece& piece) {
        return at < piece.shown_from + piece.shown_length;
    });
    for (auto piece = first; piece != pieces.cend() && piece->shown_from < to; ++piece) {
        if (!piece->literal) {
            result += QStringView(whole).mid(piece->original_from, piece->original_length);
            continue;
        }
        const qsizetype begin = std::max(from, piece->shown_from);
        const qsizetype end = std::min(to, piece->shown_from + piece->shown_length);
        result += QStringView(whole).mid(piece->original_from + begin - piece->shown_from, end - begin);
    }
    return result;
}
