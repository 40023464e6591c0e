// The ":/files/" collection as the running program sees it: registered before main (nothing here
// initialises it), every file present and readable, and every path the code names in it.
#include <QtTest>

#include <QDirIterator>
#include <QImageReader>
#include <QMovie>
#include <QRegularExpression>
#include <QResource>

namespace {

// The expected content of the collection, 83 names. The first test compares this list with the
// files really present, so a file added or removed needs the same change here and in the count
// there. The picture test takes its rows from it too, leaving out two suffixes.
const QStringList collection = {
    // Window and logos
    "Vestrel_Icon.ico", "Vestrel_Icon.icns", "NV_Logo.png", "NV_Logo_simple.png",
    // Connection and board
    "scan.png", "connect.png", "disconnect.png", "restart.png", "USB.png", "Bluetooth.png", "Update.png", "SD.png",
    "current.png", "magnet.png", "calibrated.png",
    // Link state lights
    "black.png", "green.png", "red.png", "yellow.png",
    // Battery
    "battery_state_not_detected.png", "battery_fully_charged.png", "battery_not_connected.png", "battery_q0.png",
    "battery_q1.png", "battery_q2.png", "battery_q3.png", "battery_q4.png", "battery_q0_charging.png",
    "battery_q1_charging.png", "battery_q2_charging.png", "battery_q3_charging.png", "battery_q4_charging.png",
    // Message log
    "information.png", "warning.png", "info.png", "help.png",
    // Chart tools
    "sync.png", "async.png", "Enlarge.png", "Shrink.png", "HVZI.png", "HVZO.png", "hand_cursor.png",
    "arrow_cursor.png", "callout.png", "chart.png", "reset.png", "save.png", "erase.png", "close.png", "up.png",
    "down.png", "buffering.png", "buffering.gif",
    // Recording, files and register map
    "start.png", "stop.png", "pause.png", "recording.png", "recorded.png", "open.png", "open_file.png",
    "download.png", "trash.png", "bin.png", "lock.png", "unlock.png", "ExpandIcon.png", "CollapseIcon.png",
    // 3-D view
    "cube.png", "vshader.glsl", "fshader.glsl",
    // In the collection, used by no code
    "HZI.png", "HZO.png", "VZI.png", "VZO.png", "PC.png", "battery_charging.png", "cube_logo.png", "file.png",
    "folder.png", "left.png", "right.png", "location.png",
};

// Works on the path text alone: each ".." drops one folder, so data in /r/a/b/c gives /r. The
// macro must be a string literal, since it is joined to the suffix at compile time.
QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(TRELMO_TEST_DATA "/../../.."));
}

// Mean position of the pixels of one axis colour in a tile, relative to the tile's centre.
QPointF centroid(const QImage& texture, const QRect& tile, QRgb axis, int minimumPixels)
{
    // Sums the positions of the matching pixels and divides by their number. A null point means
    // "not drawn", and the callers test for exactly that.
    QPointF sum;
    int count = 0;
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        for (int x = tile.left(); x <= tile.right(); ++x) {
            const QRgb pixel = texture.pixel(x, y);
            // Each channel may differ by up to 39, which takes in the blended pixels near the
            // edges of a shape. For a red of 0xE5 (229) that accepts 190 to 255.
            if (qAbs(qRed(pixel) - qRed(axis)) < 40 && qAbs(qGreen(pixel) - qGreen(axis)) < 40
                && qAbs(qBlue(pixel) - qBlue(axis)) < 40) {
                sum += QPointF(x, y);
                ++count;
            }
        }
    }
    // A few stray pixels of a similar colour must not count as a drawn shape. This also keeps a
    // count of zero away from the division.
    if (count < minimumPixels)
        return {};
    return sum / count - QPointF(tile.center());
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the rows for
// the test of the same name. The tests share only the constant list above, so their order does not
// matter.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void collection_holds_its_files_uncompressed()
    {
        QStringList present = QDir(QStringLiteral(":/files")).entryList(QDir::Files);
        // Both lists get the same case-sensitive sort, because the directory's own order may treat
        // capitals differently.
        present.sort();
        QStringList expected = collection;
        expected.sort();
        QCOMPARE(present.size(), 83);
        QCOMPARE(present, expected);
        for (const QString& name : collection) {
            const QResource resource(QStringLiteral(":/files/") + name);
            QVERIFY2(resource.isValid() && resource.size() > 0, qPrintable(name));
            // The resource compiler may compress a file when that saves enough space, so this
            // result depends on the build's resource options.
            QVERIFY2(resource.compressionAlgorithm() == QResource::NoCompression, qPrintable(name));
        }
    }

    void pictures_load_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : collection) {
            // Shaders are text, and the .icns file is not tried as a picture here; the first test
            // still checks that these are present and not empty.
            if (!name.endsWith(QLatin1String(".glsl")) && !name.endsWith(QLatin1String(".icns")))
                QTest::newRow(qPrintable(name)) << name;
        }
    }

    void pictures_load()
    {
        QFETCH(QString, name);
        const QString path = QStringLiteral(":/files/") + name;
        QVERIFY(!QPixmap(path).isNull());
        // An icon may put off reading its file, so only asking for a pixmap shows that the picture
        // can be decoded.
        QVERIFY(!QIcon(path).pixmap(25, 25).isNull());
    }

    void window_icon_and_busy_animation()
    {
        // Both read through Qt's image plug-ins; PNG is built into Qt.
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        QVERIFY(formats.contains("ico"));
        QVERIFY(formats.contains("gif"));
        QImageReader icon(QStringLiteral(":/files/Vestrel_Icon.ico"));
        // The format has to be asked for before read(), as a reader whose image has been taken may
        // report none.
        QCOMPARE(icon.format(), QByteArray("ico"));
        QVERIFY(!icon.read().isNull());

        QMovie movie(QStringLiteral(":/files/buffering.gif"));
        QVERIFY(movie.isValid());
        QVERIFY(movie.frameCount() > 1);
        QCOMPARE(movie.loopCount(), -1);   // for ever
        // The frames are stepped by hand, so no timer or event loop is needed. The image kept from
        // frame 0 is a separate value and does not change when the movie moves on.
        QVERIFY(movie.jumpToFrame(0));
        const QImage first = movie.currentImage();
        QVERIFY(movie.jumpToNextFrame());
        QVERIFY(!first.isNull());
        QVERIFY(movie.currentImage() != first);
        QVERIFY(movie.nextFrameDelay() > 0);
    }

    // Each row gives a face's tile in the 3 by 2 grid and its axes as seen from outside the cube.
    // The directions must form one right-handed frame: on "right", y points right and z up, so x
    // points at the viewer.
    void texture_tiles_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QPoint>("x");   // picture direction of each axis; (0, 0) where it is not drawn
        QTest::addColumn<QPoint>("y");
        QTest::addColumn<QPoint>("z");
        // Picture coordinates, y downwards: "up" is (0, -1).
        QTest::newRow("front") << 0 << 1 << QPoint(1, 0) << QPoint() << QPoint(0, -1);
        QTest::newRow("right") << 0 << 0 << QPoint() << QPoint(1, 0) << QPoint(0, -1);
        // Seen from behind, x runs to the left, hence (-1, 0).
        QTest::newRow("back") << 2 << 0 << QPoint(-1, 0) << QPoint() << QPoint(0, -1);
        QTest::newRow("left") << 2 << 1 << QPoint() << QPoint(-1, 0) << QPoint(0, -1);
        QTest::newRow("bottom") << 1 << 1 << QPoint(1, 0) << QPoint(0, 1) << QPoint();
        QTest::newRow("top") << 1 << 0 << QPoint(1, 0) << QPoint(0, -1) << QPoint();
    }

    void texture_tiles()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QPoint, x);
        QFETCH(QPoint, y);
        QFETCH(QPoint, z);

        const QImage picture(QStringLiteral(":/files/cube.png"));
        // Three columns and two rows of 250-pixel tiles; the tile rectangles below rely on this
        // size.
        QCOMPARE(picture.size(), QSize(750, 500));
        QVERIFY(!picture.hasAlphaChannel());
        const QImage texture = picture.convertToFormat(QImage::Format_RGB32);
        const QRect tile(column * 250, row * 250, 250, 250);
        // A light-grey face.
        QVERIFY(qGray(texture.pixel(tile.center())) > 150);

        // Each axis of the face is an arrow away from the common origin (a dark disc).
        const QPointF origin = centroid(texture, tile, qRgb(0x37, 0x47, 0x4F), 150);
        // Without this check a missing disc would give (0, 0), and the arrows would be measured
        // from the tile's centre instead.
        QVERIFY(!origin.isNull());
        const QList<std::pair<QRgb, QPoint>> axes = {{qRgb(0xE5, 0x39, 0x35), x}, {qRgb(0x43, 0xA0, 0x47), y},
                                                     {qRgb(0x1E, 0x88, 0xE5), z}};
        for (const auto& [colour, direction] : axes) {
            const QPointF at = centroid(texture, tile, colour, 500);
            if (direction.isNull()) {
                QVERIFY2(at.isNull(), "an axis that does not lie in this face is drawn");
                continue;
            }
            QVERIFY2(!at.isNull(), "an axis of this face is missing");
            const QPointF away = at - origin;
            // The dot product gives the distance along the expected direction, the cross product
            // the distance off it. For z up, (0, -1), an offset of (3, -80) gives along 80 and
            // across 3. Requiring across < along keeps the arrow within 45 degrees, and along > 30
            // rejects one that is too short or points backwards.
            const qreal along = away.x() * direction.x() + away.y() * direction.y();
            const qreal across = qAbs(away.x() * direction.y() - away.y() * direction.x());
            QVERIFY2(along > 30 && across < along,
                     qPrintable(QStringLiteral("axis off its direction: along %1, across %2").arg(along).arg(across)));
        }
    }

    void every_path_the_code_names_exists()
    {
        // The name ends at the first character outside the set, such as a quote or "<". A path
        // built at run time, like ":/files/q%1.png", would be captured as "q" and reported
        // missing.
        const QRegularExpression path(QStringLiteral(":/files/([A-Za-z0-9_.\\-]+)"));
        QStringList missing;
        int found = 0;
        // A folder that does not exist yields no files and no error; the minimum count at the end
        // guards against a search that finds too little.
        for (const char* folder : {"app", "charts", "config", "analysis", "Calibration", "link", "sensors"}) {
            QDirIterator it(sourceRoot() + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(file.readAll());
                for (auto match = path.globalMatch(text); match.hasNext();) {
                    const QString name = match.next().captured(1);
                    // Counts every mention, repeats included, not distinct names.
                    ++found;
                    if (!QFile::exists(QStringLiteral(":/files/") + name))
                        missing << QStringLiteral("%1 in %2").arg(name, file.fileName());
                }
            }
        }
        QVERIFY(found > 60);   // the form alone names most of the collection
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }
};

// Pixmaps and icons need a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
