#include "MessageEntries.h"

#include <QTime>

MessageEntries::MessageEntries(QStringList& entries)
    : entries(entries)
{
    entries.clear();
    clock.start();
}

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
        const qsizetype index = found.value() - dropped_entries;
        Entry& entry = kept[index];
        if (index == kept.size() - 1 || now - entry.last_ms < repeat_ms) {
            ++entry.times;
            entry.last = stamp;
            entry.last_ms = now;
            entries[index] = rendered(entry);
            return;
        }
    }
    kept.append(Entry{key, stamp, stamp, 1, now});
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
