#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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

        bool notice() const { return key.startsWith(QLatin1Char('N')); }
    };

    static QString rendered(const Entry& entry);
    void drop_oldest();

    QStringList& entries;
    QList<Entry> kept;                // index-aligned with entries
    QHash<QString, qsizetype> newest;  // key -> number of its newest entry since the last clear
    qsizetype dropped_entries = 0;     // also the number of the first kept entry
    qsizetype dropped_warning_entries = 0;
    QElapsedTimer clock;  // steady: a clock set back must not merge or split bursts
};
