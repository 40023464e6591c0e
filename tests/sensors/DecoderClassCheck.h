#pragma once

// Test support: what every decoder the factory builds must be, whatever its family.

#include <QtTest>

#include "QPayload.h"

// The decoder is of the named class, derived from QPayload directly, castable to both through
// the meta-object system, and owned by no parent.
inline void check_decoder_class(QPayload* decoder, const QByteArray& class_name)
{
    QVERIFY(decoder);
    QCOMPARE(QByteArray(decoder->metaObject()->className()), class_name);
    QCOMPARE(QByteArray(decoder->metaObject()->superClass()->className()), QByteArray("QPayload"));
    QVERIFY(decoder->qt_metacast(class_name.constData()));
    QVERIFY(decoder->qt_metacast("QPayload"));
    QVERIFY(decoder->parent() == nullptr);
}
