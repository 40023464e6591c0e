#include <QtTest>

#include "MainWindow.h"

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void title_and_clean_close()
    {
        auto* window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Trelmo v3.32"));
        QVERIFY(window->close());
        delete window;
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
