#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "ShownText.h"

// The entries of the window's message log, written into the list it is given (the window's
// `messages`, which the rest of the program reads). A log kept for a day must stay short enough
// to read: a message that repeats an entry is counted into that entry, and only the newest
// entries are kept, with a count of those dropped.
//
// A message repeats the newest entry of its kind (notice or warning) and text when that entry
// is the newest of the log, however long ago it came, or when its last message came less than
// a second before (a burst, also one interleaved with other messages). Such an entry gives its
// first and last time and the count before the kind, so that it still ends with its text:
//     09-41-07 to 09-41-09 (20000 times):  |Notice| The board sent ...
// An entry of one message keeps the plain form "09-41-07:  |Notice| ...".
//
// The log's box shows the entries as shown() gives them, and clears what it listed: what came
// while it was open stays, and so do the earlier entries it only counted.
class MessageEntries
{
public:
    // Entries kept; each further one drops the oldest.
    static constexpr qsizetype most_kept = 1000;
    // How long after an entry's last message a repeat still counts into it when other entries
    // came in between.
    static constexpr qint64 repeat_ms = 1000;

    // `entries` must outlive this object; it is emptied here and changed only through add() and
    // clear() from now on.
    explicit MessageEntries(QStringList& entries);

    // One message at the present local time.
    void add(bool notice, const QString& text);
    // Empties the log and forgets what was dropped.
    void clear();

    // The entries as the log's box lists them, each followed by a line end: an entry longer than
    // ShownText::entry_characters is cut with its length stated, and where the entries together
    // are longer than ShownText::log_characters the newest are listed and one line stands for
    // the earlier ones. The original is every entry whole.
    ShownText shown() const;
    // What the box lists as it opens: clear_shown() removes only that. The earlier entries that
    // shown() only counts are not among it.
    void mark_shown();
    // Removes what mark_shown() saw listed; the rest stays: the entries it only counted, the
    // entries added since, and the messages counted into an entry since (the entry then starts
    // at the first of them).
    void clear_shown();

    // A warning is among the entries, or among those dropped.
    bool holds_warning() const;

    // What the log says of the entries it dropped; empty while it dropped none.
    QString dropped_note() const;

private:
    struct Entry
    {
        QString key;  // 'N' or 'W', then the text
        QString first;
        QString last;
        qint64 times = 1;
        qint64 last_ms = 0;
        qint64 shown_times = 0;  // of `times`, those the box showed as it opened
        QString first_unshown;   // the time of the first message after those

        bool notice() const { return key.startsWith(QLatin1Char('N')); }
    };

    static QString rendered(const Entry& entry);
    // The oldest entry shown() lists; those before it it only counts.
    qsizetype first_listed() const;
    void drop_oldest();
    void reindex();

    QStringList& entries;
    QList<Entry> kept;                // index-aligned with entries
    QHash<QString, qsizetype> newest;  // key -> number of its newest entry since the last clear
    qsizetype dropped_entries = 0;     // also the number of the first kept entry
    qsizetype dropped_warning_entries = 0;
    // Since mark_shown(): dropped entries that held messages the box did not show.
    qsizetype dropped_unshown = 0;
    qsizetype dropped_unshown_warnings = 0;
    QElapsedTimer clock;  // steady: a clock set back must not merge or split bursts
};
