#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QThread>

// Loads a comma-separated text file into memory as columns of numbers keyed by their header
// texts, in its own thread. The first non-blank line is the header; every further non-blank
// line is one row. Fields are split at ',' with no quoting and read as doubles in the C
// locale (blanks around them ignored); a field that is not a finite number reads as 0, and a
// field missing from a short row stays 0. Empty and blank lines are no rows. A header or row
// longer than 8 MiB refuses the whole file with a warning, and the table stays empty.
class QCsvReader : public QThread
{
    Q_OBJECT

public:
    QCsvReader();
    // Asks a running load to stop and waits for it; never terminates it.
    ~QCsvReader() override;

    // Fills `columns` from the file at `path`; the table is emptied first and stays empty when
    // the file cannot be read or holds no row. A header text that occurs twice keeps the later
    // column.
    void load_file(const QString& path);

    QHash<QString, QList<double>> columns;
    QString file_name;  // set by the owner before start()

signals:
    // After every load, successful or not.
    void DataLoaded();

protected:
    void run() override;
};
