// The message log behind the top bar's message button, the link's packet counters and the
// About box.
#include "MainWindow.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include "DialogSteps.h"
#include "ShownText.h"
#include "ui_MainWindow.h"

namespace {

const char* const about_families =
    "\n\nSupporting:\n"
    "IMU families:\n"
    "  TVI73x:\tTVI731, TVI736\n"
    "  TVI81x:\tTVI812, TVI817\n"
    "  TVI460\n"
    "\n\n"
    "Digital Sensor families:\n"
    " Accelometers:\n"
    "  TVA64xD:\tTVA642, TVA647, TVA649\n"
    "  TVA73xD:\tTVA732, TVA735, TVA738\n"
    "  TVA69x:\tTVA692, TVA694\n"
    "  TVA76x:\tTVA764, TVA767\n"
    "  TVA78x:\tTVA782, TVA784, TVA786, TV5518\n"
    "  TVA3xx:\tTVA310, TVA314, TVA317, TVA329\n"
    "  TVA6xxD:\tTVA682, TVA685, TVA688\n"
    "  TVA80x:\tTVA803, TVA806 (both SPI and I2C versions)\n"
    "  TVA720\n"
    "  TVA749\n"
    "  TVA655\n"
    "  TVA770\n"
    "\n"
    " Angular Accelometer:\n"
    "  TVR410\n"
    "\n"
    " Gyroscope:\n"
    "  TVGxxx:\tTVG120, TVG126, TVG138\n"
    "  TVGx5x:\tTVG157, TVG252,TVG258\n"
    "\n\n"
    "Analog Sensor families:\n"
    " Accelometers:\n"
    "  TVA21x:\tTVA213, TVA215, TVA217, TVA218, TVA219\n"
    "  TVA73xA:\tTVA741, TVA743, TVA746\n"
    "  TVA6xxA:\tTVA671, TVA673, TVA676, TVA679\n"
    "  TVI208\n"
    "  TVA652\n"
    "  TVA746\n"
    "\n"
    " Gyroscope  TVG37x:\tTVG371, TVG379\n"
    "  TVG374\n"
    "  TVG376";

// The message button's icon: a warning among the entries, or notices alone.
QIcon message_icon(bool warning)
{
    return QIcon(warning ? QStringLiteral(":/files/warning.png") : QStringLiteral(":/files/information.png"));
}

} // namespace

void MainWindow::log_message(bool notice, const QString& text)
{
    message_entries.add(notice, text);
    // A board repeating a message reaches here thousands of times a second: the icon, which
    // lays the button out again, is set only when it changes.
    const bool first_warning = !notice && !has_warning;
    if (!notice)
        has_warning = true;
    if (first_warning || ui->pushButton_message->isHidden()) {
        ui->pushButton_message->setIcon(message_icon(has_warning));
    }
    ui->pushButton_message->setVisible(true);
    // The entries the box lists: a repeat counted into its entry adds none, a dropped entry
    // is gone from it.
    ui->pushButton_message->setText(QString::number(messages.size()));
}

void MainWindow::clear_messages()
{
    message_entries.clear();
    has_warning = false;
    ui->pushButton_message->hide();
}

void MainWindow::on_pushButton_message_clicked()
{
    // The one box without a parent window. What the log dropped is said above the entries, in
    // view however far they scroll; the entries open at the newest.
    QMessageBox box;
    const QString dropped = message_entries.dropped_note();
    box.setText(dropped.isEmpty() ? QStringLiteral("Messages:") : QStringLiteral("Messages:\n") + dropped);
    const ShownText entries = message_entries.shown();
    // The whole entries, which the box copies.
    box.setInformativeText(entries.original());
    QPushButton* clear = box.addButton(QStringLiteral("Ok, clear messages."), QMessageBox::AcceptRole);
    QPushButton* hold = box.addButton(QStringLiteral("hold messages."), QMessageBox::RejectRole);
    box.setEscapeButton(hold);

    // Messages keep coming while the box is open; clearing removes only what it showed.
    message_entries.mark_shown();
    if (DialogSteps::run(box, entries, true) != clear)
        return;
    message_entries.clear_shown();
    if (messages.isEmpty()) {
        clear_messages();
        return;
    }
    has_warning = message_entries.holds_warning();
    ui->pushButton_message->setIcon(message_icon(has_warning));
    ui->pushButton_message->setText(QString::number(messages.size()));
}

void MainWindow::on_pushButton_status_clicked()
{
    const QParser& parser = txb->parser;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Status"),
                    QStringLiteral("Total valid packet: ") + QString::number(uint32_t(parser.good_frames))
                        + QStringLiteral("\nTotal lost: ") + QString::number(uint32_t(parser.error_count)),
                    QMessageBox::Ok, this);
    DialogSteps::run(box);
}

void MainWindow::on_pushButton_info_clicked()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("About"),
                    QStringLiteral("Trelmo v") + QString::number(program_version, 'g', 6) + QLatin1String(about_families),
                    QMessageBox::Ok, this);
    DialogSteps::run(box);
}
