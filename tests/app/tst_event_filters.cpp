// The four event filters of the main window: a watched object's events reach the window only
// while the object's parent is on screen, and every event still reaches the object itself,
// after the window's handler has seen it.
#include <QtTest>

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

#include "ChartsKeyBoardEventsFilter.h"
#include "ChartsMouseEventsFilter.h"
#include "FileListsKeyBoardEventsFilter.h"
#include "FileListsMouseEventsFilter.h"
#include "MainWindow.h"

namespace {

// Records, in one shared list, each event it receives.
class Target : public QWidget
{
public:
    Target(QWidget* parent, QStringList* journal)
        : QWidget(parent)
        , journal(journal)
    {
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            *journal << QStringLiteral("target");
        return QWidget::event(e);
    }

private:
    QStringList* journal;
};

// One filter class behind a common face: install it, and hear its signal.
struct FilterUnderTest
{
    const char* name;
    std::function<std::unique_ptr<QObject>(std::function<void(QObject*, QEvent*)>)> make;
};

template <class Filter, class Signal>
FilterUnderTest filter_case(const char* name, Signal signal)
{
    return {name, [signal](std::function<void(QObject*, QEvent*)> heard) {
                auto filter = std::make_unique<Filter>(nullptr);
                QObject::connect(filter.get(), signal, filter.get(), [heard](QObject* o, QEvent* e) {
                    heard(o, e);
                    return true;
                });
                return std::unique_ptr<QObject>(std::move(filter));
            }};
}

const QList<FilterUnderTest>& filters()
{
    static const QList<FilterUnderTest> all{
        filter_case<ChartsMouseEventsFilter>("charts mouse", &ChartsMouseEventsFilter::mouseEventFilterTriggered),
        filter_case<ChartsKeyBoardEventsFilter>("charts keyboard",
                                                &ChartsKeyBoardEventsFilter::keyBoardEventFilterTriggered),
        filter_case<FileListsMouseEventsFilter>("file lists mouse",
                                                &FileListsMouseEventsFilter::mouseEventFilterTriggered),
        filter_case<FileListsKeyBoardEventsFilter>("file lists keyboard",
                                                   &FileListsKeyBoardEventsFilter::keyBoardEventFilterTriggered),
    };
    return all;
}

} // namespace

class TestEventFilters : public QObject
{
    Q_OBJECT

private slots:
    void hands_on_events_of_visible_parents_data()
    {
        QTest::addColumn<int>("filter");
        for (int i = 0; i < filters().size(); ++i)
            QTest::newRow(filters()[i].name) << i;
    }

    void hands_on_events_of_visible_parents()
    {
        QFETCH(int, filter);
        QStringList journal;
        QList<QObject*> heard_objects;
        // Every kind of event is handed on (show, move, resize...); the key presses tell the order.
        std::unique_ptr<QObject> watcher = filters()[filter].make([&](QObject* object, QEvent* event) {
            if (event->type() != QEvent::KeyPress)
                return;
            journal << QStringLiteral("window");
            heard_objects << object;
        });

        QWidget top;
        auto* box = new QWidget(&top);
        auto* first = new Target(box, &journal);
        auto* second = new Target(box, &journal);
        first->installEventFilter(watcher.get());
        second->installEventFilter(watcher.get());
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        auto press = [&](QWidget* target) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &key);
        };

        // One filter for several objects; the handler runs first, then the object itself.
        press(first);
        press(second);
        QCOMPARE(journal, (QStringList{"window", "target", "window", "target"}));
        QCOMPARE(heard_objects, (QList<QObject*>{first, second}));

        // Hidden parent, or a hidden ancestor of a shown parent: the object alone sees it.
        journal.clear();
        box->hide();
        press(first);
        box->show();
        top.hide();
        press(first);
        QCOMPARE(journal, (QStringList{"target", "target"}));

        // An object without a parent widget is no one's to hand on.
        top.show();
        journal.clear();
        Target loose(nullptr, &journal);
        loose.installEventFilter(watcher.get());
        QObject owner;
        QObject orphan(&owner);
        orphan.installEventFilter(watcher.get());
        press(&loose);
        QEvent plain(QEvent::KeyPress);
        QCoreApplication::sendEvent(&orphan, &plain);
        QCOMPARE(journal, QStringList{"target"});
    }

    void calibration_lists_are_watched_by_the_window()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget_charts"));
        auto* files = window.findChild<QListWidget*>(QStringLiteral("listWidget_calibration_files"));
        auto* bins = window.findChild<QListWidget*>(QStringLiteral("listWidget_calibration_bins"));
        QSignalSpy keys(window.file_lists_keyboard_filter, &FileListsKeyBoardEventsFilter::keyBoardEventFilterTriggered);
        QSignalSpy mouse(window.file_lists_mouse_filter, &FileListsMouseEventsFilter::mouseEventFilterTriggered);

        // The calibration tab is not shown at start: its lists hand nothing on.
        QTest::keyClick(files, Qt::Key_Delete);
        QCOMPARE(keys.count(), 0);

        tabs->setTabVisible(5, true);
        tabs->setCurrentIndex(5);
        QVERIFY(QTest::qWaitFor([&] { return files->isVisible(); }));
        keys.clear();
        mouse.clear();
        for (QListWidget* list : {files, bins}) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &key);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), list->viewport()->mapToGlobal(QPointF(5, 5)),
                              Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &press);
        }
        QList<QObject*> key_objects;
        for (const QList<QVariant>& call : std::as_const(keys))
            key_objects << call[0].value<QObject*>();
        QVERIFY(key_objects.contains(files) && key_objects.contains(bins));
        QList<QObject*> mouse_objects;
        for (const QList<QVariant>& call : std::as_const(mouse))
            mouse_objects << call[0].value<QObject*>();
        QVERIFY(mouse_objects.contains(files->viewport()) && mouse_objects.contains(bins->viewport()));
        QVERIFY(!mouse_objects.contains(files) && !key_objects.contains(files->viewport()));
    }
};

QTEST_MAIN(TestEventFilters)
#include "tst_event_filters.moc"
