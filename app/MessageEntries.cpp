/*
 * Keeps a bounded log of notices and warnings, counts repeats of a text into one entry, and
 * prepares the log for display. Each kept entry has its rendered line at the same index in the
 * string list, so the two are changed together. Positions in the lookup are running numbers that
 * include dropped entries, which saves renumbering at each drop. A reader calls shown, then
 * mark_shown before the box opens, then clear_shown once the user agrees, so what arrives in
 * between survives.
 */
#include "MessageEntries.h"

#include <QTime>

#include <algorithm>

MessageEntries::MessageEntries(QStringList& entries)
    : entries(entries)
{
    entries.clear();
    clock.start();
}

// Three notices between 10-00-01 and 10-00-05 give "10-00-01 to 10-00-05 (3 times)" ahead of the
// kind; when first and last fall in the same second, the "to" part is left out. The key's first
// character is the kind letter that add puts there, so it is cut off.
QString MessageEntries::rendered(const Entry& entry)
{
    QString stamp = entry.first;
    if (entry.times > 1) {
        if (entry.last != entry.first)
            stamp += QStringLiteral(" to ") + entry.last;
        stamp += QStringLiteral(" (%1 times)").arg(entry.times);
    }
    const QString kind = entry.notice() ? QStringLiteral(" |Notice| ") : QStringLiteral(" |Warning| ");
    return stamp + QStringLiteral(": ") + kind + entry.key.mid(1);
}

void MessageEntries::add(bool notice, const QString& text)
{
    const qint64 now = clock.elapsed();
    const QString stamp = QTime::currentTime().toString(QStringLiteral("hh-mm-ss"));
    const QString key = (notice ? QLatin1Char('N') : QLatin1Char('W')) + text;

    if (const auto found = newest.constFind(key); found != newest.cend()) {
        // With 5 entries dropped and 4 kept, the last one has number 5 + 4 - 1 = 8 and index 8 - 5
        // = 3; after one more drop its index is 8 - 6 = 2, with the stored number unchanged.
        const qsizetype index = found.value() - dropped_entries;
        Entry& entry = kept[index];
        // The last entry absorbs a repeat however late it comes; an older one does so only within
        // repeat_ms of its latest repeat, so a steady repeat keeps extending its own window.
        if (index == kept.size() - 1 || now - entry.last_ms < repeat_ms) {
            // The first repeat since the box listed this entry: clear_shown takes this stamp as
            // the entry's new start.
            if (entry.times == entry.shown_times)
                entry.first_unshown = stamp;
            ++entry.times;
            entry.last = stamp;
            entry.last_ms = now;
            entries[index] = rendered(entry);
            return;
        }
    }
    kept.append(Entry{key, stamp, stamp, 1, now, 0, QString()});
    entries.append(rendered(kept.last()));
    newest.insert(key, dropped_entries + kept.size() - 1);
    while (kept.size() > most_kept)
        drop_oldest();
}

void MessageEntries::drop_oldest()
{
    const Entry& oldest = kept.first();
    // A later entry of the same text stays the one repeats count into.
    if (const auto found = newest.find(oldest.key); found != newest.end() && found.value() == dropped_entries)
        newest.erase(found);
    if (!oldest.notice())
        ++dropped_warning_entries;
    if (oldest.times > oldest.shown_times) {
        ++dropped_unshown;
        if (!oldest.notice())
            ++dropped_unshown_warnings;
    }
    kept.removeFirst();
    entries.removeFirst();
    ++dropped_entries;
}

void MessageEntries::clear()
{
    entries.clear();
    kept.clear();
    newest.clear();
    dropped_entries = 0;
    dropped_warning_entries = 0;
    dropped_unshown = 0;
    dropped_unshown_warnings = 0;
}

void MessageEntries::mark_shown()
{
    // Only what the box lists: the entries a line merely counts stay for the next opening.
    const qsizetype first = first_listed();
    for (qsizetype i = 0; i < kept.size(); ++i)
        kept[i].shown_times = i >= first ? kept[i].times : 0;
    dropped_unshown = 0;
    dropped_unshown_warnings = 0;
}

void MessageEntries::clear_shown()
{
    QList<Entry> unshown;
    for (Entry& entry : kept) {
        if (entry.times == entry.shown_times)
            continue;
        // An entry listed at 3 times that now stands at 5 goes on as 2 times, starting at
        // first_unshown.
        if (entry.shown_times > 0) {
            entry.times -= entry.shown_times;
            entry.first = entry.first_unshown;
        }
        entry.shown_times = 0;
        unshown.append(entry);
    }
    kept = unshown;
    // What was dropped of what the box did not show is still to be told.
    dropped_entries = dropped_unshown;
    dropped_warning_entries = dropped_unshown_warnings;
    dropped_unshown = 0;
    dropped_unshown_warnings = 0;
    reindex();
}

void MessageEntries::reindex()
{
    entries.clear();
    newest.clear();
    for (qsizetype i = 0; i < kept.size(); ++i) {
        entries.append(rendered(kept[i]));
        // Going from oldest to newest, a later entry of the same text overwrites the earlier
        // number, so repeats count into the latest one.
        newest.insert(kept[i].key, dropped_entries + i);
    }
}

bool MessageEntries::holds_warning() const
{
    if (dropped_warning_entries > 0)
        return true;
    for (const Entry& entry : kept) {
        if (!entry.notice())
            return true;
    }
    return false;
}

qsizetype MessageEntries::first_listed() const
{
    // From the newest back, as far as the log's bound goes.
    qsizetype first = entries.size();
    qsizetype length = 0;
    while (first > 0) {
        const qsizetype entry = std::min(entries[first - 1].size(), ShownText::entry_characters) + 1;
        // The newest entry is listed even if it alone passes the bound. The 1 added above stands
        // for the line break that shown puts after each entry.
        if (length + entry > ShownText::log_characters && first < entries.size())
            break;
        length += entry;
        --first;
    }
    return first;
}

ShownText MessageEntries::shown() const
{
    const qsizetype first = first_listed();
    ShownText shown;
    if (first > 0) {
        QString earlier;
        for (qsizetype i = 0; i < first; ++i)
            earlier += entries[i] + QLatin1Char('\n');
        const QString which = first == 1 ? QStringLiteral("1 earlier entry, %1 characters, is")
                                         : QStringLiteral("%1 earlier entries, %2 characters, are").arg(first);
        shown.append_in_place_of(QStringLiteral("[") + which.arg(earlier.size())
                                     + QStringLiteral(" not listed here; a copy of the log holds them all]\n"),
                                 earlier);
    }
    for (qsizetype i = first; i < entries.size(); ++i) {
        shown.append(entries[i], ShownText::entry_characters);
        shown.append(QStringLiteral("\n"), 1);
    }
    return shown;
}

QString MessageEntries::dropped_note() const
{
    if (dropped_entries == 0)
        return QString();
    QString note = dropped_entries == 1 ? QStringLiteral("1 earlier entry was dropped")
                                        : QStringLiteral("%1 earlier entries were dropped").arg(dropped_entries);
    if (dropped_warning_entries == 1)
        note += QStringLiteral(", a warning among them");
    else if (dropped_warning_entries > 1)
        note += QStringLiteral(", %1 warnings among them").arg(dropped_warning_entries);
    return note + QStringLiteral(": the log keeps the newest %1.").arg(most_kept);
}
