// Draws the pictures of the ":/files/" collection into resources/files/ and writes the collection
// file resources/files.qrc.
//   trelmo_artgen <resources folder>          draw and write everything
//   trelmo_artgen --check <resources folder>  fail when a committed picture is not what the drawings give
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include "ArtCatalogue.h"
#include "ArtEncoding.h"

// Gives empty bytes when the file cannot be opened, with ok telling that case from a file that is
// really empty.
static QByteArray readFile(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

// Replaces the whole content. A short write counts as failure, and the flush brings out errors
// that buffering would otherwise hide until the file closes, when nobody looks at the result.
static bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

int main(int argc, char* argv[])
{
    // Pictures only: no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is constructed, so the environment variable
    // has to be set before it.
    QGuiApplication application(argc, argv);
    QTextStream err(stderr);
    QStringList arguments = application.arguments().mid(1);
    const bool check = !arguments.isEmpty() && arguments.first() == QLatin1String("--check");
    if (check)
        arguments.removeFirst();
    if (arguments.size() != 1) {
        err << "usage: trelmo_artgen [--check] <resources folder>\n";
        // Wrong usage exits with 2, while failed writing and stale files exit with 1, so a calling
        // script can tell them apart.
        return 2;
    }
    const QDir resources(arguments.first());
    const QDir files(resources.filePath(QStringLiteral("files")));

    // The drawn pictures followed by the hand-written files. This one list makes the collection
    // file and later decides which files on disk belong there.
    QStringList names;
    for (const ArtCatalogue::Entry& entry : ArtCatalogue::entries())
        names.append(entry.name);
    names += ArtCatalogue::handWritten();
    const QByteArray collection = ArtEncoding::collection(names);
    const QString collectionPath = resources.filePath(QStringLiteral("files.qrc"));

    if (!check) {
        // Creates missing parent folders too, and succeeds when the folder already exists.
        if (!resources.mkpath(QStringLiteral("files"))) {
            err << "cannot create " << files.path() << "\n";
            return 1;
        }
        for (const ArtCatalogue::Entry& entry : ArtCatalogue::entries()) {
            const QByteArray bytes = ArtEncoding::encode(entry, ArtCatalogue::render(entry));
            // Empty bytes mean there is no picture to store, so they stop the run before the
            // existing file is truncated. Pictures written earlier in the loop stay on disk.
            if (bytes.isEmpty() || !writeFile(files.filePath(entry.name), bytes)) {
                err << "cannot write " << files.filePath(entry.name) << "\n";
                return 1;
            }
        }
        // Written last, so a run that fails on a picture leaves the old collection file as it was.
        if (!writeFile(collectionPath, collection)) {
            err << "cannot write " << collectionPath << "\n";
            return 1;
        }
        err << "wrote " << ArtCatalogue::entries().size() << " pictures and " << collectionPath << "\n";
        return 0;
    }

    QStringList stale;
    bool ok = false;
    // A collection file that cannot be read arrives as empty bytes and is reported through the
    // same comparison.
    if (readFile(collectionPath, &ok) != collection)
        stale << collectionPath;
    for (const ArtCatalogue::Entry& entry : ArtCatalogue::entries()) {
        const QString path = files.filePath(entry.name);
        const QList<QImage> committed = ArtEncoding::decode(entry.format, readFile(path, &ok));
        // The fresh drawing goes through encoding and decoding as well, so both sides have been
        // through the same format before their images are compared.
        const QList<QImage> drawn =
            ArtEncoding::decode(entry.format, ArtEncoding::encode(entry, ArtCatalogue::render(entry)));
        // Without the test for an empty list, a drawing that gave no images would match an
        // unreadable file that gave none either. The equal sizes also keep the index below within
        // both lists.
        bool same = !drawn.isEmpty() && committed.size() == drawn.size();
        for (int i = 0; same && i < drawn.size(); ++i)
            same = ArtEncoding::sameDrawing(committed[i], drawn[i]);
        if (!same)
            stale << path;
    }
    // Nothing here can redraw these files, so only their presence is checked, not their content.
    for (const QString& name : ArtCatalogue::handWritten()) {
        if (!files.exists(name))
            stale << files.filePath(name) + QStringLiteral(" (missing)");
    }
    // The opposite direction: a file left in the folder after its entry was removed or renamed is
    // stale too. Subfolders are not looked at.
    for (const QString& name : files.entryList(QDir::Files)) {
        if (!names.contains(name))
            stale << files.filePath(name) + QStringLiteral(" (not in the collection)");
    }
    if (!stale.isEmpty()) {
        err << "stale resource files; redraw them with  trelmo_artgen " << resources.path() << "\n";
        for (const QString& path : stale)
            err << "  " << path << "\n";
        return 1;
    }
    err << names.size() << " files of the collection are up to date\n";
    return 0;
}
