#pragma once

#include <QThread>

// The Allan-variance analysis of recorded CSV files, owned by the board object. The analysis
// itself comes with the analysis tab.
class QAllanVariance : public QThread
{
    Q_OBJECT

public:
    QAllanVariance();
    ~QAllanVariance() override;

protected:
    void run() override;
};
