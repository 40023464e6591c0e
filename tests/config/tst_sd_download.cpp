// The download of a card file: chunks in any order and overlap are saved byte-exact, a download
// with a hole or a failure report leaves the target as it was and no partial file, links planted
// in the folder get nothing written through them, an existing target is replaced only with the
// user's consent, and replies that belong to no running download change nothing.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SdDownload.h"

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
        return download.start(size) == SdDownload::Start::Started;
    }
    SdDownload::Chunk chunk(qint64 offset, qint64 length)
    {
        const QByteArray bytes = data.mid(offset, length);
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
    // Chunks given as "offset:length" pairs for a file of 1300 bytes announced as 1300.
    void chunk_plans_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<quint64>("progress");  // after the last chunk
        QTest::newRow("sectors in order") << "0:512 512:512 1024:276" << true << quint64(100);
        QTest::newRow("out of order") << "1024:276 0:512 512:512" << true << quint64(78);
        QTest::newRow("overlapping") << "0:700 600:500 100:1200" << true << quint64(100);
        QTest::newRow("repeated chunk") << "0:512 0:512 512:788" << true << quint64(100);
        QTest::newRow("touching ranges merged") << "512:512 0:512 1024:276" << true << quint64(100);
        QTest::newRow("hole in the middle") << "0:512 1024:276" << false << quint64(100);
        QTest::newRow("last byte missing") << "0:512 512:512 1024:275" << false << quint64(99);
        QTest::newRow("first byte missing") << "1:1299" << false << quint64(100);
        QTest::newRow("nothing received") << "" << false << quint64(0);
    }
    void chunk_plans()
    {
        QFETCH(QString, plan);
        QFETCH(bool, saved);
        QFETCH(quint64, progress);
        Fixture f;
        QVERIFY(f.begin(uint32_t(f.data.size())));
        for (const QString& piece : plan.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList parts = piece.split(QLatin1Char(':'));
            QCOMPARE(f.chunk(parts[0].toLongLong(), parts[1].toLongLong()), SdDownload::Chunk::Stored);
        }
        QCOMPARE(f.download.progress(), progress);
        QCOMPARE(f.download.covered(), saved);
        QCOMPARE(f.download.finish(true), saved ? Result::Saved : Result::Failed);
        QVERIFY(!f.download.running());
        if (saved)
            QCOMPARE(read_file(f.target()), f.data);
        QCOMPARE(f.folder_entries(), saved ? QStringList{QStringLiteral("REC_001.klr")} : QStringList{});
    }

    // Bytes at and past the announced size are dropped; the progress text may pass 100.
    void chunk_past_the_end()
    {
        Fixture f;
        QVERIFY(f.begin(1000));
        QCOMPARE(f.chunk(0, 512), SdDownload::Chunk::Stored);
        QCOMPARE(f.chunk(512, 512), SdDownload::Chunk::Stored);
        QCOMPARE(f.download.progress(), quint64(102));
        QCOMPARE(f.raw(uint64_t(0xFFFFFFFFu) * 512, QByteArray(512, 'x')), SdDownload::Chunk::Stored);
        QCOMPARE(f.download.finish(true), Result::Saved);
        QCOMPARE(read_file(f.target()), f.data.left(1000));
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
        QCOMPARE(f.download.start(1300), SdDownload::Start::NoRequest);

        f.download.request(f.dir.path(), QStringLiteral("REC_001.klr"));
        f.download.refuse();
        QCOMPARE(f.chunk(0, 1300), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);
        QCOMPARE(f.download.start(1300), SdDownload::Start::NoRequest);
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
        QCOMPARE(f.download.start(1300), SdDownload::Start::Started);
        QCOMPARE(f.download.file_name(), QStringLiteral("A.klr"));
        f.chunk(0, 512);
        f.download.refuse();  // B
        QCOMPARE(f.download.file_name(), QStringLiteral("A.klr"));
        QCOMPARE(f.chunk(512, 512), SdDownload::Chunk::Stored);

        QCOMPARE(f.download.start(600), SdDownload::Start::Started);  // C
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

        QCOMPARE(f.download.start(1300), SdDownload::Start::GivenUp);  // B's
        QCOMPARE(f.download.dropped_name(), QStringLiteral("B.klr"));
        QCOMPARE(f.chunk(0, 1300), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);
        QVERIFY(!f.download.refuse());  // C's
        QCOMPARE(f.download.awaited_name(), QStringLiteral("D.klr"));
        QCOMPARE(f.download.start(600), SdDownload::Start::Started);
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
        QCOMPARE(f.download.start(1300), SdDownload::Start::NoRequest);
        QCOMPARE(f.download.interrupted_name(), QStringLiteral("A.klr"));
        QVERIFY(!f.download.running());
        QVERIFY(f.folder_entries().isEmpty());
        QCOMPARE(f.raw(0, QByteArray(1300, 'z')), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);
        QVERIFY(f.folder_entries().isEmpty());

        QVERIFY(f.begin(1300, QStringLiteral("B.klr")));
        QCOMPARE(f.download.interrupted_name(), QString());
    }

    // The board's silence: a running download is given up as stalled (its partial file goes,
    // the rest of its reply is ignored); an awaited request as unanswered, keeping its turn,
    // so that its late reply is dropped and the next request's is that one's. With nothing
    // owed, silence means nothing.
    void silence_gives_up_and_keeps_the_turn()
    {
        Fixture f;
        QString name = QStringLiteral("unchanged");
        QCOMPARE(f.download.silent(&name), SdDownload::Silence::None);
        QCOMPARE(name, QStringLiteral("unchanged"));

        QVERIFY(f.begin(1300, QStringLiteral("A.klr")));
        f.chunk(0, 512);
        QCOMPARE(f.download.silence_ms(), SdDownload::chunk_gap_ms);
        QCOMPARE(f.download.silent(&name), SdDownload::Silence::Stalled);
        QCOMPARE(name, QStringLiteral("A.klr"));
        QVERIFY(!f.download.waiting());
        QVERIFY(f.folder_entries().isEmpty());
        QCOMPARE(f.chunk(512, 788), SdDownload::Chunk::Ignored);
        QCOMPARE(f.download.finish(true), Result::Ignored);

        f.download.request(f.dir.path(), QStringLiteral("B.klr"));
        QVERIFY(f.download.waiting());
        QCOMPARE(f.download.silence_ms(), SdDownload::answer_time_ms);
        QCOMPARE(f.download.silent(&name), SdDownload::Silence::Unanswered);
        QCOMPARE(name, QStringLiteral("B.klr"));
        QVERIFY(!f.download.waiting());
        f.download.request(f.dir.path(), QStringLiteral("C.klr"));
        QCOMPARE(f.download.start(1300), SdDownload::Start::GivenUp);
        QCOMPARE(f.download.dropped_name(), QStringLiteral("B.klr"));
        QCOMPARE(f.download.start(600), SdDownload::Start::Started);
        QCOMPARE(f.download.file_name(), QStringLiteral("C.klr"));
        f.chunk(0, 600);
        QCOMPARE(f.download.finish(true), Result::Saved);
        QCOMPARE(f.folder_entries(), QStringList{QStringLiteral("C.klr")});
        QCOMPARE(read_file(f.dir.filePath(QStringLiteral("C.klr"))), f.data.left(600));

        // Requests given up were reported already: the board going away reports nothing more.
        f.download.request(f.dir.path(), QStringLiteral("D.klr"));
        f.download.silent(&name);
        QVERIFY(!f.download.reset());
    }

    // A folder that cannot be written fails at the start, with nothing left behind.
    void unwritable_folder()
    {
        Fixture f;
        f.download.request(f.dir.path() + QStringLiteral("/missing"), QStringLiteral("REC_001.klr"));
        QCOMPARE(f.download.start(1300), SdDownload::Start::OpenFailed);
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
        QCOMPARE(f.download.start(1300), SdDownload::Start::NoRequest);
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
            QCOMPARE(download.start(1300), SdDownload::Start::Started);
            QVERIFY(QFile::exists(download.partial_path()));
        }
        QVERIFY(f.folder_entries().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSdDownload)
#include "tst_sd_download.moc"
