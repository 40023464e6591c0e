#include "QAllanVariance.h"

QAllanVariance::QAllanVariance()
    : QThread(nullptr)
{
}

QAllanVariance::~QAllanVariance()
{
    wait();
}

void QAllanVariance::run() {}
