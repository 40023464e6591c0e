#pragma once

#include <QThread>

// One spectrum worker of the board object. The board object owns twelve of them; the
// transform itself comes with the data-analysis view.
class QFFT : public QThread
{
    Q_OBJECT

public:
    QFFT();
    ~QFFT() override;

protected:
    void run() override;
};
