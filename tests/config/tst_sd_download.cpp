// The download of a card file: chunks one after the other are saved byte-exact, a chunk out of
// its place, a download short of its size or a failure report leaves the target as it was and no
// partial file, links planted in the folder get nothing written through them, an existing target
// is replaced only with the user's consent, replies that belong to no running download change
// nothing, and a request the board never got costs one more request at most.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SdDownload.h"

Q_DECLARE_METATYPE(SdDownload::Chunk)

namespace {

using Result = SdDownload::End;

QByteArray file_bytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A folder with the download object and the card file it receives.
struct Fixture
{
    QTemporaryDir dir;
    SdDownload download;
    QByteArray data = file_bytes(1300);

    QString target() const { return dir.path() + QStringLiteral("/REC_001.klr"); }
    QStringList folder_entries() const { return QDir(dir.path()).entryList(QDir::Files); }

    bool begin(uint32_t size, const QString& name = QStringLiteral("REC_001.klr"), bool replace = false)
    {
        download.request(dir.path(), name, replace);
        return download.start(size).outcome == SdDownload::Start::Started;
    }
    // The card file's bytes there; past its end, filler.
    SdDownload::Chunk chunk(qint64 offset, qint64 length)
    {
        QByteArray bytes = data.mid(offset, length);
        bytes += QByteArray(length - bytes.size(), 'x');
        return download.add(uint64_t(offset), reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    SdDownload::Chunk raw(uint64_t offset, const QByteArray& bytes)
    {
        return download.add(offset, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
};

}  // namespace

class TestSdDownload : public QObject
{
    Q_OBJECT

private slots:
    // Chunks given as "offset:length" pairs for the card file of 1300 bytes. A chunk that does
    // not begin where the bytes before it end, or begins at or past the size, ends the download
    // (`ends_at`: its place in the plan, -1 none): what follows is ignored, nothing is kept.
    void chunk_plans_data()
    {
        QTest::addColumn<uint32_t>("size");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<int>("ends_at");
        QTest::addColumn<SdDownload::Chunk>("ending");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<quint64>("progress");  // after the last chunk, when none ended it
        using C = SdDownload::Chunk;
        QTest::newRow("sectors in order") << 1300u << "0:512 512:512 1024:276" << -1 << C::Stored << true << quint64(100);
        QTest::newRow("out of order") << 1300u << "1024:276 0:512 512:512" << 0 << C::OutOfPlace << false << quint64(0);
        QTest::newRow("overlapping") << 1300u << "0:700 600:500 100:1200" << 1 << C::OutOfPlace << false << quint64(0);
        QTest::newRow("repeated chunk") << 1300u << "0:512 0:512 512:788" << 1 << C::OutOfPlace << false << quint64(0);
        QTest::newRow("second sector first") << 1300u << "512:512 0:512 1024:276" << 0 << C::OutOfPlace << false
                                             << quint64(0);
        QTest::newRow("hole in the middle") << 1300u << "0:512 1024:276" << 1 << C::OutOfPlace << false << quint64(0);
        QTest::newRow("last byte missing") << 1300u << "0:512 512:512 1024:275" << -1 << C::Stored << false
                                           << quint64(99);
        QTest::newRow("first byte missing") << 1300u << "1:1299" << 0 << C::OutOfPlace << false << quint64(0);
        QTest::newRow("nothing received") << 1300u << "" << -1 << C::Stored << false << quint64(0);
        QTest::newRow("one sector ahead") << 1300u << "0:512 1024:276 512:512" << 1 << C::OutOfPlace << false
                                          << quint64(0);
        // 2^31 announced: the last sector's chunk would make a partial file of 2 GiB.
        QTest::newRow("far ahead, at the last sector of 2 GiB")
            << 0x80000000u << "0:512 2147483136:512" << 1 << C::OutOfPlace << false << quint64(0);
        QTest::newRow("at the size, after the whole file")
            << 1300u << "0:512 512:512 1024:276 1300:512" << 3 << C::PastEnd << false << quint64(0);
        QTest::newRow("past the size") << 1300u << "0:512 1536:512" << 1 << C::PastEnd << false << quint64(0);
    }
    void chunk_plans()
    {
        QFETCH(uint32_t, size);
        QFETCH(QString, plan);
        QFETCH(int, ends_at);
        QFETCH(SdDownload::Chunk, ending);
        QFETCH(bool, saved);
        QFETCH(quint64, progress);
        Fixture f;
        QVERIFY(f.begin(size));
        const QStringList pieces = plan.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < pieces.size(); ++i) {
            const QStringList parts = pieces[i].split(QLatin1Char(':'));
            const SdDownload::Chunk expected =
                i < ends_at || ends_at < 0 ? SdDownload::Chunk::Stored : i == ends_at ? ending : SdDownload::Chunk::Ignored;
            QCOMPARE(f.chunk(parts[0].toLongLong(), parts[1].toLongLong()), expected);
            // Written one after the other, the partial file never holds more than was received.
            if (f.download.running())
                QCOMPARE(QFileInfo(f.download.partial_path()).size(), qint64(f.download.received()));
        }
        QCOMPARE(f.download.running(), ends_at < 0);
        if (ends_at < 0) {
            QCOMPARE(f.download.progress(), progress);
            QCOMPARE(f.download.covered(), saved);
        }
        QCOMPARE(f.download.finish(true), ends_at >= 0 ? Result::Ignored : saved ? Result::Saved : Result::Failed);
        QVERIFY(!f.download.running());
        if (saved)
            QCOMPARE(read_file(f.target()), f.data);
        QCOMPARE(f.folder_entries(), saved ? QStringList{QStringLiteral("REC_001.klr")} : QStringList{});
    }

    // A chunk that reaches past the announced size is cut there: the progress stops at 100 and
    // the file is saved at its size.
    void chunk_past_the_end()
    {
        Fixture f;
        QVERIFY(f.begin(1000));
        QCOMPARE(f.chunk(0, 512), SdDownload::Chunk::Stored);
        QCOMPARE(f.chunk(512, 512), SdDownload::Chunk::Stored);
        QCOMPARE(f.download.received(), quint64(1000));
        QCOMPARE(f.download.progress(), quint64(100));
        QCOMPARE(f.download.finish(true), Result::Saved);
        QCOMPARE(read_file(f.target()), f.data.left(1000));

        // The last sector a sector number can name, computed in 64 bits, lies past any size.
        QFile::remove(f.target());
        QVERIFY(f.begin(1000));
        QCOMPARE(f.chunk(0, 512), SdDownload::Chunk::Stored);
        QCOMPARE(f.raw(uint64_t(0xFFFFFFFFu) * 512, QByteArray(512, 'x')), SdDownload::Chunk::PastEnd);
        QCOMPARE(f.download.finish(true), Result::Ignored);
        QVERIFY(f.folder_entries().isEmpty());
    }

    // The announced size allocates nothing: 4 GiB - 1 announced and 1300 bytes sent leave a
    // partial file of 1300 bytes, and a failure.
    void oversized_announcement()
    {
        Fixture f;
        QVERIFY(f.begin(0xFFFFFFFFu));
        QCOMPARE(f.chunk(0, 1300), SdDownload::Chunk::Stored);
        QCOMPARE(f.download.progress(), quint64(0));
        QVERIFY(QFileInfo(f.download.partial_path()).size() <= 1300);
        QCOMPARE(f.download.finish(true), Result::Failed);
        QVERIFY(f.folder_entries().isEmpty());
    }

    // A file of size 0 is saved empty; chunks for it are ignored.
    void empty_file()
    {
        Fixture f;
        QVERIFY(f.begin(0));
        QCOMPARE(f.chunk(0, 512), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Saved);
        QCOMPARE(read_file(f.target()), QByteArray());
    }

    // A failed download leaves an earlier file of the same name as it was; a complete one
    // replaces it when the user agreed at the request or, asked at the end, agrees then.
    void existing_target_data()
    {
        QTest::addColumn<bool>("agreed_at_request");
        QTest::addColumn<QString>("answer_at_end");  // "" when not asked
        QTest::addColumn<bool>("replaced");
        QTest::newRow("agreed at the request") << true << "" << true;
        QTest::newRow("came during the download, Yes") << false << "yes" << true;
        QTest::newRow("came during the download, No") << false << "no" << false;
        QTest::newRow("nobody to ask") << false << "" << false;
    }
    void existing_target()
    {
        QFETCH(bool, agreed_at_request);
        QFETCH(QString, answer_at_end);
        QFETCH(bool, replaced);
        Fixture f;
        QFile old(f.target());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier download");
        old.close();

        QVERIFY(f.begin(1300, QStringLiteral("REC_001.klr"), agreed_at_request));
        f.chunk(0, 1300);
        QCOMPARE(f.download.finish(false), Result::Failed);
        QCOMPARE(read_file(f.target()), QByteArray("earlier download"));
        QCOMPARE(f.folder_entries(), QStringList{QStringLiteral("REC_001.klr")});

        QVERIFY(f.begin(1300, QStringLiteral("REC_001.klr"), agreed_at_request));
        f.chunk(0, 1300);
        int asked = 0;
        const auto ask = [&] {
            ++asked;
            return answer_at_end == QStringLiteral("yes");
        };
        const Result result = f.download.finish(true, answer_at_end.isEmpty() ? std::function<bool()>() : ask);
        QCOMPARE(result, replaced ? Result::Saved : Result::NotReplaced);
        QCOMPARE(asked, answer_at_end.isEmpty() ? 0 : 1);
        QCOMPARE(read_file(f.target()), replaced ? f.data : QByteArray("earlier download"));
        QCOMPARE(f.folder_entries(), QStringList{QStringLiteral("REC_001.klr")});
    }

    // Links planted in the folder, to a file outside it or to a name not there yet: at the name
    // the partial file had ("<NAME>.klr.part"), or at the target's, which is asked about as
    // taken. The card's data never goes through a link, what a link leads to stays as it was,
    // and a saved target is a regular file.
    void planted_links_data()
    {
        QTest::addColumn<QString>("link_name");
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("agreed");  // the user's answer for a taken target
        QTest::newRow("partial name, to a file") << "REC_001.klr.part" << false << false;
        QTest::newRow("partial name, to nothing") << "REC_001.klr.part" << true << false;
        QTest::newRow("target, to a file, replaced") << "REC_001.klr" << false << true;
        QTest::newRow("target, to nothing, replaced") << "REC_001.klr" << true << true;
        QTest::newRow("target, to nothing, kept") << "REC_001.klr" << true << false;
    }
    void planted_links()
    {
        QFETCH(QString, link_name);
        QFETCH(bool, dangling);
        QFETCH(bool, agreed);
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim"));
        if (!dangling) {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not yours");
        }
        Fixture f;
        const QString link = f.dir.filePath(link_name);
        QVERIFY(QFile::link(victim, link));
        const bool at_target = link == f.target();

        QVERIFY(f.begin(1300, QStringLiteral("REC_001.klr"), at_target && agreed));
        f.chunk(0, 700);
        f.chunk(700, 600);
        const bool saved = !at_target || agreed;
        QCOMPARE(f.download.finish(true), saved ? Result::Saved : Result::NotReplaced);

        if (dangling)
            QVERIFY(!QFileInfo::exists(victim) && !QFileInfo(victim).isSymLink());
        else
            QCOMPARE(read_file(victim), QByteArray("not yours"));
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 dangling ? QStringList{} : QStringList{QStringLiteral("victim")});
        const QFileInfo target(f.target());
        QCOMPARE(target.isSymLink(), !saved);
        if (saved) {
            QVERIFY(target.isFile());
            QCOMPARE(read_file(f.target()), f.data);
        }
        // A link at another name is left alone; nothing else is left behind.
        QStringList expected{QStringLiteral("REC_001.klr")};
        if (!at_target)
            expected << link_name;
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), expected);
        if (!at_target)
            QCOMPARE(QFileInfo(link).symLinkTarget(), victim);
    }

    // Chunks and end reports with no running download, before the first or after the end,
    // change nothing; so do they after a "not done" size reply.
    void replies_without_a_download()
    {
        Fixture f;
        QCOMPARE(f.chunk(0, 512), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);
        QCOMPARE(f.download.start(1300).outcome, SdDownload::Start::NoRequest);

        f.download.request(f.dir.path(), QStringLiteral("REC_001.klr"));
        f.download.refuse();
        QCOMPARE(f.chunk(0, 1300), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);
        QCOMPARE(f.download.start(1300).outcome, SdDownload::Start::NoRequest);
        QVERIFY(f.folder_entries().isEmpty());

        QVERIFY(f.begin(1300));
        f.chunk(0, 1300);
        QCOMPARE(f.download.finish(true), Result::Saved);
        QCOMPARE(f.raw(0, QByteArray(1300, 'z')), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);
        QCOMPARE(read_file(f.target()), f.data);
    }

    // Each size reply answers the oldest open request. A second announcement while a download
    // runs ends the first (its partial file goes) and the second keeps its own name and size; a
    // refused request in between leaves the running one alone.
    void second_size_reply_during_a_download()
    {
        Fixture f;
        f.download.request(f.dir.path(), QStringLiteral("A.klr"));
        f.download.request(f.dir.path(), QStringLiteral("B.klr"));
        f.download.request(f.dir.path(), QStringLiteral("C.klr"));
        QCOMPARE(f.download.start(1300).outcome, SdDownload::Start::Started);
        QCOMPARE(f.download.file_name(), QStringLiteral("A.klr"));
        f.chunk(0, 512);
        f.download.refuse();  // B
        QCOMPARE(f.download.file_name(), QStringLiteral("A.klr"));
        QCOMPARE(f.chunk(512, 512), SdDownload::Chunk::Stored);

        QCOMPARE(f.download.start(600).outcome, SdDownload::Start::Started);  // C
        QCOMPARE(f.folder_entries(), QStringList{QFileInfo(f.download.partial_path()).fileName()});
        QVERIFY(f.download.partial_path().startsWith(f.dir.filePath(QStringLiteral("C.klr."))));
        f.chunk(0, 1300);
        QCOMPARE(f.download.finish(true), Result::Saved);
        QCOMPARE(f.folder_entries(), QStringList{QStringLiteral("C.klr")});
        QCOMPARE(read_file(f.dir.path() + QStringLiteral("/C.klr")), f.data.left(600));
    }

    // Requests given up for a newer one still take their replies in their turn, so that the
    // newer one gets its own: the running download goes at once with its partial file, a
    // refusal of a given-up request is nobody's, and the last request starts on its own reply.
    void given_up_requests_keep_their_turn()
    {
        Fixture f;
        QVERIFY(f.begin(1300, QStringLiteral("A.klr")));
        f.chunk(0, 512);
        f.download.request(f.dir.path(), QStringLiteral("B.klr"));
        f.download.request(f.dir.path(), QStringLiteral("C.klr"));
        QCOMPARE(f.download.give_up(), QStringLiteral("C.klr"));
        QVERIFY(!f.download.running());
        QVERIFY(f.folder_entries().isEmpty());
        QCOMPARE(f.download.awaited_name(), QString());
        f.download.request(f.dir.path(), QStringLiteral("D.klr"));
        QCOMPARE(f.download.awaited_name(), QStringLiteral("D.klr"));

        const SdDownload::StartResult late = f.download.start(1300);  // B's
        QCOMPARE(late.outcome, SdDownload::Start::GivenUp);
        QCOMPARE(late.given_up, QStringLiteral("B.klr"));
        QCOMPARE(f.chunk(0, 1300), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);
        QVERIFY(!f.download.refuse());  // C's
        QCOMPARE(f.download.awaited_name(), QStringLiteral("D.klr"));
        QCOMPARE(f.download.start(600).outcome, SdDownload::Start::Started);
        QCOMPARE(f.download.file_name(), QStringLiteral("D.klr"));
        QCOMPARE(f.download.awaited_name(), QString());
        f.chunk(0, 600);
        QCOMPARE(f.download.finish(true), Result::Saved);
        QCOMPARE(f.folder_entries(), QStringList{QStringLiteral("D.klr")});
        QCOMPARE(read_file(f.dir.filePath(QStringLiteral("D.klr"))), f.data.left(600));
        QCOMPARE(f.download.give_up(), QString());
    }

    // A size reply that answers no request while a download runs ends that download: the
    // chunks after it cannot be told from the running one's. The name ended is told.
    void size_reply_of_no_request_ends_the_running_download()
    {
        Fixture f;
        QVERIFY(f.begin(1300, QStringLiteral("A.klr")));
        f.chunk(0, 512);
        const SdDownload::StartResult stray = f.download.start(1300);
        QCOMPARE(stray.outcome, SdDownload::Start::NoRequest);
        QCOMPARE(stray.interrupted, QStringLiteral("A.klr"));
        QVERIFY(!f.download.running());
        QVERIFY(f.folder_entries().isEmpty());
        QCOMPARE(f.raw(0, QByteArray(1300, 'z')), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);
        QVERIFY(f.folder_entries().isEmpty());

        f.download.request(f.dir.path(), QStringLiteral("B.klr"));
        const SdDownload::StartResult next = f.download.start(1300);
        QCOMPARE(next.outcome, SdDownload::Start::Started);
        QCOMPARE(next.interrupted, QString());
    }

    // The board's silence: a running download is given up as stalled (its partial file goes,
    // the rest of its reply is ignored); an awaited request as unanswered, keeping its turn,
    // so that its late reply is dropped and the next request's is that one's. With nothing
    // owed, silence means nothing.
    void silence_gives_up_and_keeps_the_turn()
    {
        Fixture f;
        const SdDownload::SilenceResult nothing = f.download.silent();
        QCOMPARE(nothing.meaning, SdDownload::Silence::None);
        QCOMPARE(nothing.name, QString());

        QVERIFY(f.begin(1300, QStringLiteral("A.klr")));
        f.chunk(0, 512);
        QCOMPARE(f.download.silence_ms(), SdDownload::chunk_gap_ms);
        const SdDownload::SilenceResult stalled = f.download.silent();
        QCOMPARE(stalled.meaning, SdDownload::Silence::Stalled);
        QCOMPARE(stalled.name, QStringLiteral("A.klr"));
        QVERIFY(!f.download.waiting());
        QVERIFY(f.folder_entries().isEmpty());
        QCOMPARE(f.chunk(512, 788), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);

        f.download.request(f.dir.path(), QStringLiteral("B.klr"));
        QVERIFY(f.download.waiting());
        QCOMPARE(f.download.silence_ms(), SdDownload::answer_time_ms);
        const SdDownload::SilenceResult unanswered = f.download.silent();
        QCOMPARE(unanswered.meaning, SdDownload::Silence::Unanswered);
        QCOMPARE(unanswered.name, QStringLiteral("B.klr"));
        QVERIFY(!f.download.waiting());
        f.download.request(f.dir.path(), QStringLiteral("C.klr"));
        const SdDownload::StartResult late = f.download.start(1300);
        QCOMPARE(late.outcome, SdDownload::Start::GivenUp);
        QCOMPARE(late.given_up, QStringLiteral("B.klr"));
        QCOMPARE(f.download.start(600).outcome, SdDownload::Start::Started);
        QCOMPARE(f.download.file_name(), QStringLiteral("C.klr"));
        f.chunk(0, 600);
        QCOMPARE(f.download.finish(true), Result::Saved);
        QCOMPARE(f.folder_entries(), QStringList{QStringLiteral("C.klr")});
        QCOMPARE(read_file(f.dir.filePath(QStringLiteral("C.klr"))), f.data.left(600));

        // Requests given up were reported already: the board going away reports nothing more.
        f.download.request(f.dir.path(), QStringLiteral("D.klr"));
        f.download.silent();
        QVERIFY(!f.download.reset());
    }

    // The user's requests and the board's replies in the order they come: a letter asks for
    // that file (giving up what runs or is awaited, as the window does), "r" is a size reply
    // "done", "n" one "not done", "." the board's silence. `got` tells what each reply and
    // silence did. A request that never reached the board costs the next one at most: once a
    // reply was dropped as a given-up request's and the next one goes unanswered too, the
    // requests start afresh, and every later reply is its own request's.
    void lost_requests_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("got");
        QTest::newRow("lost; asked again after the silence")
            << "A . B r . C r D r" << "unanswered A, dropped A, afresh B, started C, started D";
        QTest::newRow("lost; asked again at once") << "A B r . C r" << "dropped A, afresh B, started C";
        QTest::newRow("lost; the next refused") << "A . B n . C r" << "unanswered A, refused given up, afresh B, started C";
        QTest::newRow("two lost in a row")
            << "A . B . C r . D r" << "unanswered A, unanswered B, dropped A, afresh C, started D";
        // A late reply dropped, then one answered as its own: a later silence is a plain one,
        // and that request's late reply is dropped in its turn, until one is lost.
        QTest::newRow("late, answered, late, lost")
            << "A . r B r C . r D . E r"
            << "unanswered A, dropped A, started B, unanswered C, dropped C, afresh D, started E";
        QTest::newRow("late reply before the next request, that one lost")
            << "A . r B . C r" << "unanswered A, dropped A, afresh B, started C";
    }
    void lost_requests()
    {
        QFETCH(QString, events);
        QFETCH(QString, got);
        Fixture f;
        QStringList said;
        for (const QString& event : events.split(QLatin1Char(' '))) {
            if (event == QStringLiteral(".")) {
                const SdDownload::SilenceResult silence = f.download.silent();
                const char* meaning[] = {"none", "unanswered", "afresh", "stalled"};
                said << QString::fromLatin1(meaning[int(silence.meaning)]) + QLatin1Char(' ') + silence.name;
            } else if (event == QStringLiteral("r")) {
                const SdDownload::StartResult started = f.download.start(600);
                if (started.outcome == SdDownload::Start::GivenUp)
                    said << QStringLiteral("dropped ") + started.given_up;
                else if (started.outcome == SdDownload::Start::Started)
                    said << QStringLiteral("started ") + f.download.file_name();
                else
                    said << QStringLiteral("no request");
            } else if (event == QStringLiteral("n")) {
                said << (f.download.refuse() ? QStringLiteral("refused") : QStringLiteral("refused given up"));
            } else {
                f.download.give_up();
                f.download.request(f.dir.path(), event);
            }
        }
        QCOMPARE(said.join(QStringLiteral(", ")), got);
        // Only the last request started is saved, under its own name.
        const QString last = got.section(QStringLiteral("started "), -1);
        QCOMPARE(f.chunk(0, 600), SdDownload::Chunk::Stored);
        QCOMPARE(f.download.finish(true), Result::Saved);
        QCOMPARE(f.folder_entries(), QStringList{last});
    }

    // A folder that cannot be written fails at the start, with nothing left behind.
    void unwritable_folder()
    {
        Fixture f;
        f.download.request(f.dir.path() + QStringLiteral("/missing"), QStringLiteral("REC_001.klr"));
        QCOMPARE(f.download.start(1300).outcome, SdDownload::Start::OpenFailed);
        QFile same(f.download.partial_path());
        QVERIFY(!same.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        QCOMPARE(f.download.error(), same.errorString());
        QVERIFY(!f.download.running());
        QCOMPARE(f.chunk(0, 1300), SdDownload::Chunk::Ignored);
    }

    // A reset (the board disconnected) ends the download and forgets the open requests.
    void reset_forgets_everything()
    {
        Fixture f;
        QVERIFY(f.begin(1300));
        f.download.request(f.dir.path(), QStringLiteral("B.klr"));
        f.download.reset();
        QVERIFY(!f.download.running());
        QCOMPARE(f.download.start(1300).outcome, SdDownload::Start::NoRequest);
        QCOMPARE(f.chunk(0, 1300), SdDownload::Chunk::Ignored);
        QVERIFY(f.folder_entries().isEmpty());
    }

    // Abandoning (the window closing mid-download) removes the partial file.
    void abandon_removes_the_partial_file()
    {
        Fixture f;
        {
            SdDownload download;
            download.request(f.dir.path(), QStringLiteral("REC_001.klr"));
            QCOMPARE(download.start(1300).outcome, SdDownload::Start::Started);
            QVERIFY(QFile::exists(download.partial_path()));
        }
        QVERIFY(f.folder_entries().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSdDownload)
#include "tst_sd_download.moc"
