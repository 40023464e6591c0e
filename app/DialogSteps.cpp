#include "DialogSteps.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Dialogs.h"
#include "MessageLabel.h"
#include "UserFile.h"

namespace {

// A message box makes itself no wider than this on a screen of the width (it cuts what would
// need more), and its icon and margins take about `beside_text` of that.
int widest_box(int screen_width)
{
    return screen_width <= 1024 ? screen_width : std::min(screen_width - 480, 1000);
}
constexpr int beside_text = 120;

// A read-only view of the label's text, to stand in its place: the text as written, broken as a
// message label breaks it, at most `most_height` tall and scrolled beyond.
QTextEdit* text_view(const QLabel& label, const char* name, const QRect& screen, int most_height)
{
    auto* view = new QTextEdit(label.parentWidget());
    view->setObjectName(QLatin1String(name));
    view->setFont(label.font());
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->viewport()->setAutoFillBackground(false);  // on the box's background, as the label was
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setWordWrapMode(MessageLabel::wrap_mode);
    view->document()->setDocumentMargin(0);
    view->setPlainText(label.text());

    // Measured apart: the view lays its own document out at whatever size it has for now.
    QTextDocument measure;
    measure.setDocumentMargin(0);
    measure.setDefaultFont(view->font());
    measure.setDefaultTextOption(view->document()->defaultTextOption());
    measure.setPlainText(label.text());
    // As wide as the longest line, up to a message label's width and half the screen; a least
    // width the caller gave the label (columns that must not wrap) as far as the box can go.
    const int natural = int(std::ceil(measure.idealWidth()));
    const int limit = widest_box(screen.width()) - beside_text;
    const int preferred = view->fontMetrics().averageCharWidth() * MessageLabel::preferred_characters;
    const int wanted = std::min({preferred, screen.width() / 2, limit});
    int width = std::max(1, std::min(natural, std::max(wanted, std::min(label.minimumWidth(), limit))));
    measure.setTextWidth(width);
    int height = int(std::ceil(measure.size().height()));
    const bool scrolls = height > most_height;
    if (scrolls) {
        height = std::max(most_height, view->fontMetrics().lineSpacing());
        width += view->verticalScrollBar()->sizeHint().width();
    }
    view->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A text that scrolls takes the keys that scroll it; one that fits is read like a label.
    view->setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::NoFocus);
    view->setFixedSize(width, height);
    return view;
}

// The box's text and informative text in views of their own, in the labels' places; the labels
// keep their texts, which the box copies to the clipboard.
void show_texts_whole(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.parentWidget() ? box.parentWidget()->screen() : box.screen();
    if (!grid || !screen)
        return;
    const QRect room = screen->availableGeometry();
    // The rest of the box (buttons, margins, the window's frame) fits in the third left over.
    int height_left = room.height() * 2 / 3;
    const std::pair<const char*, const char*> parts[] = {{"qt_msgbox_label", "box_text"},
                                                         {"qt_msgbox_informativelabel", "box_informative_text"}};
    for (const auto& [label_name, view_name] : parts) {
        auto* label = box.findChild<QLabel*>(QLatin1String(label_name));
        if (!label)
            continue;
        label->setTextFormat(Qt::PlainText);
        const int index = grid->indexOf(label);
        if (label->text().isEmpty() || index < 0)
            continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        QTextEdit* view = text_view(*label, view_name, room, height_left);
        grid->addWidget(view, row, column, rows, columns);
        label->hide();
        height_left -= view->height();
    }
}

}  // namespace

QAbstractButton* DialogSteps::run(QMessageBox& box)
{
    show_texts_whole(box);
    return Dialogs::current().run(box);
}

void DialogSteps::show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    run(box);
}

namespace {

// A warning with the refusal, when there is one.
bool warned(QWidget* parent, const QString& title, const QString& refusal)
{
    if (refusal.isEmpty())
        return false;
    DialogSteps::show_box(parent, QMessageBox::Warning, title, refusal);
    return true;
}

}  // namespace

bool DialogSteps::refused_to_read(QWidget* parent, const QString& title, const QString& path)
{
    return warned(parent, title, UserFile::refusal(path));
}

bool DialogSteps::refused_to_write(QWidget* parent, const QString& title, const QString& path)
{
    return warned(parent, title, UserFile::write_refusal(path));
}

QString DialogSteps::proposed_file(const QString& file_name)
{
#ifdef Q_OS_WIN
    return QLatin1Char('/') + file_name;
#else
    return QDir::currentPath() + QLatin1Char('/') + file_name;
#endif
}

QString DialogSteps::start_folder(const QString& subfolder)
{
    return subfolder.isEmpty() ? QDir::currentPath() : QDir::currentPath() + QLatin1Char('/') + subfolder;
}

QString DialogSteps::ask_save_name(QWidget* parent, const QString& caption, const QString& proposal,
                                   const QString& suffix, const QString& filter)
{
    QString name = Dialogs::current().save_file_name(parent, caption, proposed_file(proposal), filter);
    if (!name.isEmpty() && !name.endsWith(suffix, Qt::CaseSensitive))
        name += suffix;
    return name;
}
