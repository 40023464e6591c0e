#include "DialogSteps.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Dialogs.h"
#include "MessageLabel.h"
#include "ShownTextView.h"
#include "UserFile.h"

namespace {

// A message box makes itself no wider than this on a screen of the width (it cuts what would
// need more), and its icon and margins take about `beside_text` of that.
int widest_box(int screen_width)
{
    return screen_width <= 1024 ? screen_width : std::min(screen_width - 480, 1000);
}
constexpr int beside_text = 120;

// The widest line of the document unbroken, up to `most` pixels: only lines are laid out that
// may be narrower (a line of more characters than `most` is at least that wide).
int natural_width(const QTextDocument& document, const QFont& font, int most)
{
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    qreal widest = 0;
    for (QTextBlock block = document.begin(); block.isValid() && widest < most; block = block.next()) {
        const QString text = block.text();
        if (text.size() > most)
            return most;
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(1e6);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
    }
    return std::min(most, int(std::ceil(widest)));
}

// The document's height laid out `width` wide, line by line as a plain text view lays it out,
// up to the first line beyond `most`.
qreal text_height(const QTextDocument& document, const QFont& font, int width, int most)
{
    qreal height = 0;
    for (QTextBlock block = document.begin(); block.isValid() && height <= most; block = block.next()) {
        QTextLayout layout(block.text(), font);
        layout.setTextOption(document.defaultTextOption());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && height <= most; line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
    }
    return height;
}

// In the label's place: a read-only view of what the box shows of the label's text, broken as a
// message label breaks it, at most `most_height` tall and scrolled beyond. Only what is needed
// to size it is laid out, and the view lays out only what is in view.
ShownTextView* text_view(const QLabel& label, const ShownText& shown, const char* name, const QRect& screen,
                         int most_height, bool at_end)
{
    auto* view = new ShownTextView(label.parentWidget());
    view->setObjectName(QLatin1String(name));
    view->setFont(label.font());
    view->setFrameShape(QFrame::NoFrame);
    view->viewport()->setAutoFillBackground(false);  // on the box's background, as the label was
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setWordWrapMode(MessageLabel::wrap_mode);
    view->document()->setDocumentMargin(0);
    view->set_shown(shown);

    // As wide as the longest line, up to a message label's width and half the screen; a least
    // width the caller gave the label (columns that must not wrap) as far as the box can go.
    const int limit = widest_box(screen.width()) - beside_text;
    const int preferred = view->fontMetrics().averageCharWidth() * MessageLabel::preferred_characters;
    const int wanted = std::max(std::min({preferred, screen.width() / 2, limit}), std::min(label.minimumWidth(), limit));
    int width = std::max(1, natural_width(*view->document(), view->font(), wanted));
    const qreal height = text_height(*view->document(), view->font(), width, most_height);
    const bool scrolls = height > most_height;
    if (scrolls)
        width += view->verticalScrollBar()->sizeHint().width();
    view->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A text that scrolls takes the keys that scroll it; one that fits is read like a label.
    view->setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::NoFocus);
    // A plain text view scrolls unless a pixel is left below its last line.
    view->setFixedSize(width, scrolls ? std::max(most_height, view->fontMetrics().lineSpacing())
                                      : int(std::ceil(height)) + 1);
    if (at_end)
        view->open_at_end();
    return view;
}

// The box's text and informative text in views of their own, in the labels' places; the labels
// keep their whole texts, which the box copies to the clipboard. The informative text is shown
// as `informative` shows it when one is given.
void show_texts_whole(QMessageBox& box, const ShownText* informative, bool at_end)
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
        const bool given = informative && view_name == parts[1].second;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        ShownTextView* view = text_view(*label, given ? *informative : ShownText(label->text(), ShownText::box_characters),
                                        view_name, room, height_left, given && at_end);
        grid->addWidget(view, row, column, rows, columns);
        label->hide();
        height_left -= view->height();
    }
}

}  // namespace

QAbstractButton* DialogSteps::run(QMessageBox& box)
{
    show_texts_whole(box, nullptr, false);
    return Dialogs::current().run(box);
}

QAbstractButton* DialogSteps::run(QMessageBox& box, const ShownText& informative, bool opened_at_end)
{
    show_texts_whole(box, &informative, opened_at_end);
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
