/*
 * Feeds sensor reports through the parser of a QTXB and checks what comes of them: the signals,
 * warnings and state, and the sensor object that gets built. The tests share one path: a payload
 * is put together from its parts, wrapped as an 'S' 0xDE frame, parsed, and then read back from
 * the board object and from a Recorder attached to it. A data table covers usable, repeated and
 * malformed reports for a record file. Separate tests cover a live board, what a slot sees while
 * the detected signal is emitted, and the frames that the built sensor's signals send.
 */
#include <QtTest>

#include <QPointer>

#include "EmuFrame.h"
#include "QSensors.h"
#include "QTXB.h"
#include "TxbRecorder.h"

using txb_test::Recorder;

namespace {

// A report from its parts: status, block 1 and block 2, each block after its length byte.
QByteArray report(uint8_t status, const QByteArray& lines, const QByteArray& names)
{
    // Each length is a single byte, so a block can hold at most 255 bytes before its length wraps.
    // report(4, "", "") gives the three bytes 04 00 00.
    QByteArray payload;
    payload += char(status);
    payload += char(lines.size());
    payload += lines;
    payload += char(names.size());
    payload += names;
    return payload;
}

// 21 bytes: three six-character models, two TABs and the closing LF. The 21-byte figures in the
// expected warnings below depend on this text.
const QByteArray tva6xx_lines("TVA685\tTVA682\tTVA688\n");
// Ten bytes with its closing TAB; a family name counts only once its TAB has arrived.
const QByteArray tva6xx_name("TVA6xx(D)\t");
// 34 bytes in all: status, length 21, the 21 bytes of lines, length 10, the 10 bytes of names. The
// truncation rows cut this payload at fixed offsets. It must stay below the two constants, since
// globals in one source file are initialised in order of definition.
const QByteArray tva6xx = report(0, tva6xx_lines, tva6xx_name);

// The catalogue as "name:model,model|name:model".
QString catalogue_text(const QSensors* sensor)
{
    // The sensor may be null here: the slot in detected_signal_sees_the_new_sensor passes whatever
    // it finds at that moment.
    if (!sensor || !sensor->catalogue)
        return QString();
    QStringList records;
    // A family without a name still gets its colon, so a nameless line shows up as ":TVA685"
    // rather than vanishing.
    for (const QSensors::Family_t& family : *sensor->catalogue)
        records << family.name + QLatin1Char(':') + family.models.join(QLatin1Char(','));
    return records.join(QLatin1Char('|'));
}

// The expected text quotes the family exactly as reported, so letter case and trailing blanks stay
// visible in the comparison.
QString not_supported(const char* family)
{
    return QStringLiteral("Sensor report ignored: the family \"%1\" is not supported.").arg(QLatin1String(family));
}

}  // namespace

// Every test creates its own QTXB, so no detection state carries over from one row or test to the
// next. The constructor argument picks the kind: 1 for a record file, 0 for a live board.
class TestSensorDetection : public QObject
{
    Q_OBJECT

private slots:
    // Each row feeds its reports, in order, through the parser of a record-file board object
    // (messages are dispatched inside the parser's call). `built` counts the sensor objects
    // created on the way.
    void reports_data()
    {
        // Rows must stream their values in the order of these columns, and with these types;
        // reports() fetches them by name.
        QTest::addColumn<QList<QByteArray>>("reports");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("class_name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<int>("built");

        const QString tva6xx_catalogue = "TVA6xx(D):TVA685,TVA682,TVA688";
        using L = QList<QByteArray>;
        using S = QStringList;

        QTest::newRow("detected") << L{tva6xx} << S{"sensor_model_detected(0)"} << S{} << 0 << "TVA6xxD_c"
                                  << "TVA6xx(D)" << "TVA685" << tva6xx_catalogue << 1;
        // Status 2 builds the sensor just as status 0 does; only the reported state differs.
        QTest::newRow("detected, not initialised")
            << L{report(2, tva6xx_lines, tva6xx_name)} << S{"sensor_model_detected(2)"} << S{} << 2 << "TVA6xxD_c"
            << "TVA6xx(D)" << "TVA685" << tva6xx_catalogue << 1;
        QTest::newRow("one line, two models")
            << L{report(0, "TVA720\tTVA721\n", "TVA720\t")} << S{"sensor_model_detected(0)"} << S{} << 0
            << "TVA720_c" << "TVA720" << "TVA720" << "TVA720:TVA720,TVA721" << 1;
        // Line n belongs to name n. The first pair picks the sensor's class, family and model,
        // while the others appear only in the catalogue.
        QTest::newRow("further families listed")
            << L{report(0, "TVA692\tTVA694\nTVA685\nTVA642\tTVA649\n", "TVA69x\tTVA6xx(D)\tTVA64x(D)\t")}
            << S{"sensor_model_detected(0)"} << S{} << 0 << "TVA69x_c" << "TVA69x" << "TVA692"
            << "TVA69x:TVA692,TVA694|TVA6xx(D):TVA685|TVA64x(D):TVA642,TVA649" << 1;
        // "TVA647" leads to the same class as "TVA64x(D)", yet the object keeps the family name as
        // it was reported.
        QTest::newRow("TVA647 family name")
            << L{report(0, "TVA647\n", "TVA647\t")} << S{"sensor_model_detected(0)"} << S{} << 0 << "TVA64xD_c"
            << "TVA647" << "TVA647" << "TVA647:TVA647" << 1;
        // The third line has no name to go with it and is kept with an empty one. Only the first
        // family needs a name, as the "no family name" row shows.
        QTest::newRow("fewer names than lines")
            << L{report(0, "TVA642\nTVA692\nTVA685\n", "TVA64x(D)\tTVA69x\t")} << S{"sensor_model_detected(0)"}
            << S{} << 0 << "TVA64xD_c" << "TVA64x(D)" << "TVA642" << "TVA64x(D):TVA642|TVA69x:TVA692|:TVA685" << 1;
        // "TVA7" lacks its LF and "TVA69" its TAB, so both are dropped. X stays, because its line
        // is complete.
        QTest::newRow("text after the last LF and TAB ignored")
            << L{report(0, "TVA720\tX\nTVA7", "TVA720\tTVA69")} << S{"sensor_model_detected(0)"} << S{} << 0
            << "TVA720_c" << "TVA720" << "TVA720" << "TVA720:TVA720,X" << 1;
        // Splitting at the TABs gives "", "" and "TVA682". The first entry becomes the model even
        // though it is empty.
        QTest::newRow("empty models kept")
            << L{report(0, "\t\tTVA682\n", "TVA6xx(D)\t")} << S{"sensor_model_detected(0)"} << S{} << 0
            << "TVA6xxD_c" << "TVA6xx(D)" << "" << "TVA6xx(D):,,TVA682" << 1;
        QTest::newRow("bytes after block 2 ignored")
            << L{tva6xx + QByteArray("\x01\x02\x03", 3)} << S{"sensor_model_detected(0)"} << S{} << 0 << "TVA6xxD_c"
            << "TVA6xx(D)" << "TVA685" << tva6xx_catalogue << 1;
        // The byte 0xB1 must become the single character U+00B1; decoding it as UTF-8 would not
        // give that.
        QTest::newRow("Latin-1 model name")
            << L{report(0, "TVA68\xB1\n", "TVA6xx(D)\t")} << S{"sensor_model_detected(0)"} << S{} << 0
            << "TVA6xxD_c" << "TVA6xx(D)" << QString("TVA68") + QChar(0xB1) << QString("TVA6xx(D):TVA68") + QChar(0xB1)
            << 1;

        // The status decides whether anything is built; a repeat changes nothing.
        QTest::newRow("repeated report ignored, even with another catalogue")
            << L{tva6xx, report(0, "TVA720\n", "TVA720\t")} << S{"sensor_model_detected(0)"} << S{} << 0
            << "TVA6xxD_c" << "TVA6xx(D)" << "TVA685" << tva6xx_catalogue << 1;
        QTest::newRow("detached keeps the object")
            << L{tva6xx, report(4, "", "")} << S{"sensor_model_detected(0)", "sensor_model_not_detected(4)"} << S{}
            << 4 << "TVA6xxD_c" << "TVA6xx(D)" << "TVA685" << tva6xx_catalogue << 1;
        QTest::newRow("detached, then detected again: rebuilt")
            << L{tva6xx, report(4, "", ""), tva6xx}
            << S{"sensor_model_detected(0)", "sensor_model_not_detected(4)", "sensor_model_detected(0)"} << S{} << 0
            << "TVA6xxD_c" << "TVA6xx(D)" << "TVA685" << tva6xx_catalogue << 2;
        // A record file's samples are its first sensor's: another one ends what is decoded.
        QTest::newRow("detached, then another family: the file's sensor stays")
            << L{tva6xx, report(4, "", ""), report(0, "TVA720\n", "TVA720\t")}
            << S{"sensor_model_detected(0)", "sensor_model_not_detected(4)"} << S{} << 4 << "TVA6xxD_c"
            << "TVA6xx(D)" << "TVA685" << tva6xx_catalogue << 1;
        QTest::newRow("not initialised, then initialised: rebuilt")
            << L{report(2, tva6xx_lines, tva6xx_name), tva6xx}
            << S{"sensor_model_detected(2)", "sensor_model_detected(0)"} << S{} << 0 << "TVA6xxD_c" << "TVA6xx(D)"
            << "TVA685" << tva6xx_catalogue << 2;
        // These reports carry a complete, valid catalogue, so the status alone keeps the sensor
        // from being built. 0xFD must come out as 253, which shows that the byte is read as
        // unsigned.
        for (int status : {1, 3, 4, 7, 0xFD}) {
            QTest::addRow("status %d alone", status)
                << L{report(uint8_t(status), tva6xx_lines, tva6xx_name)}
                << S{QStringLiteral("sensor_model_not_detected(%1)").arg(status)} << S{} << status << "" << ""
                << "" << "" << 0;
        }
        QTest::newRow("status byte only, not detected")
            << L{QByteArray(1, '\x01')} << S{"sensor_model_not_detected(1)"} << S{} << 1 << "" << "" << "" << "" << 0;

        // Reports that cannot name a sensor: nothing is built, and the state says so.
        const S unusable{"sensor_model_not_detected(3)"};
        // With no status byte there is nothing to announce: no signal is emitted and the state
        // reads 5, whereas the unusable reports below end in state 3.
        QTest::newRow("empty payload") << L{QByteArray()} << S{} << S{"Sensor report without a status ignored."}
                                       << 5 << "" << "" << "" << "" << 0;
        QTest::newRow("status byte only, detected")
            << L{QByteArray(1, '\0')} << unusable << S{"Sensor report ignored: it has no catalogue block."} << 3
            << "" << "" << "" << "" << 0;
        QTest::newRow("block 1 past the end")
            << L{tva6xx.left(10)} << unusable
            << S{"Sensor report ignored: its 21-byte catalogue block runs past the end of the 10-byte payload."} << 3
            << "" << "" << "" << "" << 0;
        // 23 bytes hold the status, the first length and all 21 bytes of block 1, but not the
        // length byte of block 2. The warning still names block 1, so that following byte is
        // counted as part of what block 1 needs.
        QTest::newRow("length of block 2 missing")
            << L{tva6xx.left(23)} << unusable
            << S{"Sensor report ignored: its 21-byte catalogue block runs past the end of the 23-byte payload."} << 3
            << "" << "" << "" << "" << 0;
        // Dropping the last byte leaves 33, one short of the 10 bytes announced for block 2.
        QTest::newRow("block 2 past the end")
            << L{tva6xx.chopped(1)} << unusable
            << S{"Sensor report ignored: its 10-byte family-name block runs past the end of the 33-byte payload."}
            << 3 << "" << "" << "" << "" << 0;
        QTest::newRow("no models")
            << L{report(0, "", tva6xx_name)} << unusable
            << S{"Sensor report ignored: its catalogue holds no complete line."} << 3 << "" << "" << "" << "" << 0;
        QTest::newRow("no complete line")
            << L{report(0, "TVA685\tTVA682", tva6xx_name)} << unusable
            << S{"Sensor report ignored: its catalogue holds no complete line."} << 3 << "" << "" << "" << "" << 0;
        QTest::newRow("more names than lines")
            << L{report(0, tva6xx_lines, "TVA6xx(D)\tTVA720\t")} << unusable
            << S{"Sensor report ignored: it names more families than its 1 catalogue lines."} << 3 << "" << ""
            << "" << "" << 0;
        // An empty name block is not an error in itself; the first family is then the empty
        // string, which matches no supported family.
        QTest::newRow("no family name") << L{report(0, tva6xx_lines, "")} << unusable << S{not_supported("")} << 3
                                        << "" << "" << "" << "" << 0;
        QTest::newRow("unknown family") << L{report(0, "A\tB\n", "F\t")} << unusable << S{not_supported("F")} << 3
                                        << "" << "" << "" << "" << 0;
        QTest::newRow("family in other letter case")
            << L{report(0, "TVA642\n", "tva64x(d)\t")} << unusable << S{not_supported("tva64x(d)")} << 3 << ""
            << "" << "" << "" << 0;
        QTest::newRow("family with a trailing blank")
            << L{report(0, "TVA642\n", "TVA64x(D) \t")} << unusable << S{not_supported("TVA64x(D) ")} << 3 << ""
            << "" << "" << "" << 0;

        // A report that fails after a sensor was built leaves that object, no half of a new one.
        QTest::newRow("unusable report keeps the previous object")
            << L{report(2, tva6xx_lines, tva6xx_name), report(0, "A\n", "F\t")}
            << S{"sensor_model_detected(2)", "sensor_model_not_detected(3)"} << S{not_supported("F")} << 3
            << "TVA6xxD_c" << "TVA6xx(D)" << "TVA685" << tva6xx_catalogue << 1;
        // The failed report leaves state 3 rather than its own status 0, so the next status 0 is
        // not taken for a repeat.
        QTest::newRow("usable report after an unusable one")
            << L{report(0, tva6xx_lines, ""), tva6xx}
            << S{"sensor_model_not_detected(3)", "sensor_model_detected(0)"} << S{not_supported("")} << 0
            << "TVA6xxD_c" << "TVA6xx(D)" << "TVA685" << tva6xx_catalogue << 1;
    }

    void reports()
    {
        QFETCH(QList<QByteArray>, reports);
        QFETCH(QStringList, events);
        QFETCH(QStringList, warnings);
        QFETCH(int, state);
        QFETCH(QString, class_name);
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(QString, catalogue);
        QFETCH(int, built);

        // Each expected warning has to appear, or the test fails. These expectations are matched
        // first, so the catch-all below fails the row only on a warning that is not listed.
        for (const QString& warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        QTXB txb(1);
        Recorder recorder(txb);
        // A QPointer turns null when its object is deleted. A plain pointer could miss a rebuild
        // if the new sensor were allocated at the old one's address.
        QPointer<QSensors> last;
        int objects = 0;
        for (QByteArray payload : reports) {
            QByteArray bytes = EmuFrame::encode('S', 0xDE, payload);
            txb.parser.parse(bytes);
            // Checked after every report, so a sensor that stays in place is counted once and a
            // replacement adds one.
            if (txb.sensor && (last.isNull() || last.data() != txb.sensor)) {
                ++objects;
                last = txb.sensor;
            }
        }

        QCOMPARE(recorder.events, events);
        // Detection by itself sends nothing to the board.
        QCOMPARE(recorder.frames, QStringList());
        QCOMPARE(int(txb.sensor_state), state);
        QCOMPARE(objects, built);
        // Ignored and malformed reports count as messages too.
        QCOMPARE(txb.message_count, quint64(reports.size()));
        if (class_name.isEmpty()) {
            QVERIFY(!txb.sensor);
            // Without a sensor the view rate stays at this value; once one is built, it equals the
            // sensor's default sample rate.
            QCOMPARE(txb.view_rate, 3.906);
            return;
        }
        QVERIFY(txb.sensor);
        QCOMPARE(QString::fromLatin1(txb.sensor->metaObject()->className()), class_name);
        QCOMPARE(txb.sensor->family, family);
        QCOMPARE(txb.sensor->model, model);
        QCOMPARE(catalogue_text(txb.sensor), catalogue);
        QCOMPARE(txb.view_rate, txb.sensor->default_sample_rate);
    }

    // The board's socket takes another sensor after a detach: the live object builds it.
    void live_board_rebuilds_for_another_family()
    {
        QTXB txb(0);
        Recorder recorder(txb);
        // The same three reports as in the "another family" row for a record file, where the last
        // one is ignored. Here they arrive in one buffer.
        QByteArray bytes = EmuFrame::encode('S', 0xDE, tva6xx) + EmuFrame::encode('S', 0xDE, report(4, "", "")) +
                           EmuFrame::encode('S', 0xDE, report(0, "TVA720\n", "TVA720\t"));
        txb.parser.parse(bytes);
        // A live object need not have handled the messages when parse() returns, so the checks
        // wait for the third one.
        QTRY_COMPARE_WITH_TIMEOUT(txb.message_count, quint64(3), 30000);
        QCOMPARE(recorder.events, (QStringList{"sensor_model_detected(0)", "sensor_model_not_detected(4)",
                                               "sensor_model_detected(0)"}));
        QCOMPARE(txb.sensor->family, QStringLiteral("TVA720"));
        QCOMPARE(txb.sensor_state, Sensor_Detect_Status::Detected);
    }

    // The main window reads the sensor object and the state in its detected slot.
    void detected_signal_sees_the_new_sensor()
    {
        QTXB txb(1);
        QString seen;
        // The slot runs during the emit, so the text captures the object as it is at that moment.
        // Both the new state and the finished sensor must be in place before the signal goes out;
        // otherwise the text would show an old state or "none".
        connect(&txb, &QTXB::sensor_model_detected, &txb, [&](Sensor_Detect_Status state) {
            seen = QStringLiteral("%1 %2 %3 %4")
                       .arg(int(state))
                       .arg(int(txb.sensor_state))
                       .arg(txb.sensor ? txb.sensor->family : QStringLiteral("none"))
                       .arg(catalogue_text(txb.sensor));
        });
        QByteArray bytes = EmuFrame::encode('S', 0xDE, report(2, "TVA647\n", "TVA64x(D)\t"));
        txb.parser.parse(bytes);
        QCOMPARE(seen, QStringLiteral("2 2 TVA64x(D) TVA64x(D):TVA647"));
        QCOMPARE(txb.sensor->type, 4);
    }

    // The family object's register requests reach the board as frames, all nine of them.
    void sensor_signals_reach_the_senders()
    {
        QTXB txb(1);
        Recorder recorder(txb);
        QByteArray bytes = EmuFrame::encode('S', 0xDE, tva6xx);
        txb.parser.parse(bytes);
        // Gives register 0x31 the value 0xF0, so the merges below have known bits to start from.
        QVERIFY(txb.registry.on_register_values(std::vector<uint8_t>{2, 0, 0x31, 0xF0, 0x32, 0x00}, 8));
        QVERIFY(txb.registry.on_register_values(std::vector<uint8_t>{1, 0, 0x00, 0x01, 0x10, 0xFF}, 16));
        // Drops the detection event and anything sent so far, leaving only the frames of the nine
        // signals.
        recorder.clear();

        QSensors* s = txb.sensor;
        emit s->set_pins(0x12);
        emit s->write_reg(0x2C, 0x0A);
        // Puts 2 into bits 0 to 1: 0xF0 becomes 0xF2. The mask write after it replaces bits 2 to 3
        // with 0x04, giving 0xF6.
        emit s->write_reg_bits(0x31, 0x02, 0, 1);
        emit s->write_reg_mask(0x31, 0x04, 0x0C);
        // 16-bit addresses and values go out low byte first: 0x0100 as 00 01 reversed, that is
        // "0001", and 0x1234 as "3412".
        emit s->write_reg_16(0x0100, 0x1234);
        // Bits 4 to 5 of 0x1234 already hold 3, so the value does not change, yet the frame is
        // still sent. The next call sets bits 6 to 7 to 01, giving 0x1274.
        emit s->write_reg_bits_16(0x0100, 0x3, 4, 5);
        emit s->write_reg_mask_16(0x0100, 0x0040, 0x00C0);
        emit s->set_sample_rate(7);
        emit s->set_data_rate(3);
        using txb_test::frame_hex;
        // Each merge starts from what the write before it left in the register.
        QCOMPARE(recorder.frames, (QStringList{frame_hex('S', 'P', "12"), frame_hex('S', 'W', "2c 0a"),
                                              frame_hex('S', 'W', "31 f2"), frame_hex('S', 'W', "31 f6"),
                                              frame_hex('S', 'W', "0001 3412"), frame_hex('S', 'W', "0001 3412"),
                                              frame_hex('S', 'W', "0001 7412"), frame_hex('S', 'S', "07"),
                                              frame_hex('S', 'D', "03")}));

        // The replaced object is gone, and its successor is wired once.
        bytes = EmuFrame::encode('S', 0xDE, report(4, "", ""));
        // The detach has to come first: a second status 0 right after the first would be ignored
        // as a repeat, and no new object would be built.
        txb.parser.parse(bytes);
        bytes = EmuFrame::encode('S', 0xDE, tva6xx);
        txb.parser.parse(bytes);
        recorder.clear();
        // Reads txb.sensor again because s still points at the replaced object. A successor
        // connected twice would send this frame twice.
        emit txb.sensor->write_reg(0x2C, 0x0B);
        QCOMPARE(recorder.frames, QStringList{frame_hex('S', 'W', "2c 0b")});
    }
};

// Supplies main() with an application object, which the waiting in the live test needs to process
// events. The .moc include follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSensorDetection)
#include "tst_sensor_detection.moc"
