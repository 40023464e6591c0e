// Writes the main window's form, app/MainWindow.ui, from the tables in MainForm.
//   trelmo_formgen <path/to/MainWindow.ui>          write the form
//   trelmo_formgen --check <path/to/MainWindow.ui>  fail when the committed form is not what the tables give
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include "FormNode.h"
#include "FormXmlWriter.h"
#include "MainForm.h"

static void countObjects(const FormNode& node, int& named, int& spacers)
{
    // Adds to the caller's counters without resetting them. A node counts once, and its layout is
    // a node of its own: a widget whose layout holds two plain widgets and one spacer adds 4 named
    // objects and 1 spacer.
    if (node.kind() == FormNode::Kind::Spacer)
        ++spacers;
    else
        ++named;
    if (node.layout())
        countObjects(*node.layout(), named, spacers);
    for (const auto& child : node.children())
        countObjects(*child.node, named, spacers);
}

// Exit code 0 means written or up to date, 1 a form that is stale, unreadable or unwritable, 2
// wrong arguments.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    QStringList arguments = application.arguments().mid(1);
    // The option counts only in first place; after the path it leaves two arguments and ends in
    // the usage message.
    const bool check = !arguments.isEmpty() && arguments.first() == QLatin1String("--check");
    if (check)
        arguments.removeFirst();
    if (arguments.size() != 1) {
        err << "usage: trelmo_formgen [--check] <MainWindow.ui>\n";
        return 2;
    }
    const QString path = arguments.first();

    const auto window = MainForm::build();
    const QByteArray form = FormXmlWriter::write(*window);

    if (check) {
        QFile committed(path);
        if (!committed.open(QIODevice::ReadOnly)) {
            err << "cannot read " << path << ": " << committed.errorString() << "\n";
            return 1;
        }
        // The file is opened without QIODevice::Text, so bytes are compared exactly and different
        // line endings alone make the form stale.
        if (committed.readAll() != form) {
            err << path << " is stale: the form tables changed. Regenerate it with\n"
                << "  trelmo_formgen " << path << "\n";
            return 1;
        }
        err << path << " is up to date\n";
        return 0;
    }

    QFile out(path);
    // QFile buffers its writes, so a full disk may show only at flush(). Opening has already
    // truncated the old form, which a failed write does not bring back.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(form) != form.size() || !out.flush()) {
        err << "cannot write " << path << ": " << out.errorString() << "\n";
        return 1;
    }
    int named = 0;
    int spacers = 0;
    // The window itself is not one of the form's objects.
    for (const auto& child : window->children())
        countObjects(*child.node, named, spacers);
    err << "wrote " << path << ": " << named << " named objects, " << spacers << " spacers\n";
    return 0;
}
