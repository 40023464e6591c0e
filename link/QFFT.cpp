#include "QFFT.h"

QFFT::QFFT()
    : QThread(nullptr)
{
}

QFFT::~QFFT()
{
    wait();
}

void QFFT::run() {}
