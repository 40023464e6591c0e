#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

// Loads the wanted columns of a comma-separated text file into memory as columns of numbers
// keyed by their header texts, in its own thread. The first non-blank line is the header;
// every further non-blank line is one row. Fields are split at ',' with no quoting; the fields
// of a wanted column are read as doubles in the C locale (blanks around them ignored). Empty
// and blank lines are no rows. The other columns are skipped unread, so a header of any width
// costs memory only for the wanted ones.
//
// A file is refused, with the table empty and the reason in `error`, when it cannot be opened,
// a header or row is longer than 8 MiB, a field of a wanted column is not a finite number or
// is missing from a short row, the header names none of the wanted columns, or its columns do
// not fit in memory.
class QCsvReader : public QThread
{
    Q_OBJECT

public:
    QCsvReader();
    // Asks a running load to stop and waits for it; never terminates it.
    ~QCsvReader() override;

    // Fills `columns` from the file at `path`; the table is emptied first and stays empty when
    // the file cannot be read, is refused or holds no row. A header text that occurs twice
    // keeps the later column.
    void load_file(const QString& path);

    QHash<QString, QList<double>> columns;
    QString file_name;  // set by the owner before start()
    // The header texts of the columns to load; set by the owner before start().
    QStringList wanted_columns;
    // Why the last load refused the file or could not open or read it; empty when it was read
    // (a file that holds no row leaves it empty too).
    QString error;

signals:
    // After every load, successful or not.
    void DataLoaded();

protected:
    void run() override;
};
